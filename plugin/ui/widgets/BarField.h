#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Caption.h"

// A horizontal bar bound to one parameter, its value text over the bar, with an
// optional caption column of `labelWidth` units at its left (0: no caption). The
// rhythm lanes and the glide use it. Double-click or alt-click returns the default;
// the value text is not edited by a click.
class BarField
    : public juce::Component
    , public CaptionSource
{
public:
    BarField();
    ~BarField() override;

    // As Knob::attach; the caption may be empty. labelWidth is left as it is.
    void attach (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramID, const juce::String& label);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The caption in its column (none without a column); the value text is the slider's.
    std::vector<Caption> captions() override;

    juce::Slider slider;
    juce::String label; // untranslated; painted through sprak::tr
    int labelWidth = 0;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarField)
};
