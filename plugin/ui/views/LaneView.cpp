#include "views/LaneView.h"

namespace lanes
{
Pattern patternForBar (float, float, float, float, int, int64_t) noexcept { return {}; }
bool isHit (const Pattern&, int64_t) noexcept { return false; }
Position positionAt (double, double, bool) noexcept { return {}; }
int cellOf (int64_t, int) noexcept { return 0; }
} // namespace lanes

void laneHits (SlingrevProcessor&, int, int64_t, int& steps, int& hits, int& rot) { steps = 1; hits = 0; rot = 0; }

LaneView::LaneView (SlingrevProcessor* p, int i) : processor (p), index (i) {}
LaneView::~LaneView() = default;
void LaneView::paint (juce::Graphics&) {}
void LaneView::update() {}
LaneView::State LaneView::currentState() const { return {}; }
juce::Rectangle<float> LaneView::cellBounds (int, int, float, float) noexcept { return {}; }
void LaneView::repaintCell (int, int) {}
