/*
 * Binds a slider to a parameter and sets its double-click default.
 */
#include "SliderBinding.h"

void bindSlider (juce::Slider& slider,
                 std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                 juce::AudioProcessorValueTreeState& apvts, const juce::String& paramID)
{
    // The old attachment goes first, so two never drive one slider.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, paramID, slider);

    if (auto* p = apvts.getParameter (paramID))
        slider.setDoubleClickReturnValue (true, p->convertFrom0to1 (p->getDefaultValue()));
}
