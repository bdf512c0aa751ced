#include "panels/LfoPanel.h"

LfoPanel::LfoPanel (SlingrevContent& c) : Panel (c, "LFO", 5), rateKnob (processor, -1), smoothKnob (processor, -1), hitsKnob (processor, -1), stepsKnob (processor, -1), lfoView (processor, 0), lfoTile (0) {}
void LfoPanel::select (int) {}
LfoPanel::~LfoPanel() = default;
void LfoPanel::resized() {}
void LfoPanel::refresh() {}
