#include "views/EnvView.h"

namespace envcurve
{
Points points (float, float, float, float, float, float) noexcept { return {}; }
juce::Path path (const Points&) { return {}; }
} // namespace envcurve

EnvView::EnvView (SlingrevProcessor* p, int i) : processor (p), index (i) {}
EnvView::~EnvView() = default;
void EnvView::paint (juce::Graphics&) {}
bool EnvView::isStale() const { return false; }
EnvView::Inputs EnvView::read() const { return {}; }
