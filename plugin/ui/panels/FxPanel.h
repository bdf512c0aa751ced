#pragma once

#include "panels/Panel.h"
#include "widgets/ModKnob.h"

class SlingrevProcessor;

// The master effects: distortion, chorus, echo mix, feedback and time, room mix and
// size, and the output level (the panel's one modulation target).
class FxPanel : public Panel
{
public:
    explicit FxPanel (SlingrevProcessor& processor);
    ~FxPanel() override;

    void resized() override;

    ModKnob distKnob, chorusKnob, delayMixKnob, delayFbKnob, revMixKnob, revSizeKnob, levelKnob;
    juce::ComboBox delayTimeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> delayTimeAttachment;
};
