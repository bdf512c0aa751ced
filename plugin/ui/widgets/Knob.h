#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Caption.h"

// A rotary dial with its caption and value text beneath it, bound to one parameter.
// The dial fills the knob above a 26-unit text band (a 12-unit caption line, then the
// value). Double-click or alt-click returns the parameter to its default. The header's
// macro and tempo knobs are Knobs; panels use ModKnob, which adds modulation rings.
class Knob
    : public juce::Component
    , public CaptionSource
{
public:
    Knob();
    ~Knob() override;

    // Binds the knob to `paramID` of `apvts` with the Swedish `label` as caption.
    // May be called again to re-bind the same knob to another parameter.
    void attach (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramID, const juce::String& label);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The caption line and the value line of the text band.
    Caption nameCaption();
    Caption valueCaption();
    std::vector<Caption> captions() override;

    juce::Slider slider;
    juce::String label; // untranslated; painted through sprak::tr
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    // Height of the text band below the dial.
    static constexpr int kTextBand = 26;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
