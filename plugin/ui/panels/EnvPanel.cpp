#include "panels/EnvPanel.h"

EnvPanel::EnvPanel (SlingrevContent& c) : Panel (c, "ENV", -1), attackKnob (processor, -1), decayKnob (processor, -1), sustainKnob (processor, -1), releaseKnob (processor, -1), envView (processor, 0) {}
void EnvPanel::select (int) {}
EnvPanel::~EnvPanel() = default;
void EnvPanel::resized() {}
void EnvPanel::refresh() {}
