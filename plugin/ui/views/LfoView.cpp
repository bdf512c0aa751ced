#include "views/LfoView.h"

namespace lfopreview
{
float heldValue (uint32_t, uint32_t) noexcept { return 0.0f; }
float shapeValue (int, float, int, int) noexcept { return 0.0f; }
std::array<float, kPoints> values (float, float, float, float) noexcept { return {}; }
} // namespace lfopreview

LfoView::LfoView (SlingrevProcessor* p, int i) : processor (p), index (i) {}
LfoView::~LfoView() = default;
void LfoView::paint (juce::Graphics&) {}
bool LfoView::isStale() const { return false; }
juce::Path LfoView::curve (const std::array<float, lfopreview::kPoints>&, float, float) { return {}; }
LfoView::Inputs LfoView::read() const { return {}; }
