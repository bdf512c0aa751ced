#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

// Binds `slider` to `paramID` of `apvts`, dropping any earlier binding first, and makes
// a double-click (or alt-click) return the parameter to its default. Knob and BarField
// bind this way.
void bindSlider (juce::Slider& slider,
                 std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                 juce::AudioProcessorValueTreeState& apvts, const juce::String& paramID);
