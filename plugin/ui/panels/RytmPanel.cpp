#include "panels/RytmPanel.h"

RytmPanel::RytmPanel (SlingrevContent& c) : Panel (c, "FILTERRYTM", 4), magiKnob (processor, -1), magiDice ({}, {}) {}
void RytmPanel::paintOverChildren (juce::Graphics&) {}
void RytmPanel::rollMagi() {}
RytmPanel::~RytmPanel() = default;
void RytmPanel::resized() {}
void RytmPanel::refresh() {}
