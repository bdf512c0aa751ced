/*
 * A labelled horizontal bar slider. attach binds the slider and sets the caption; resized puts the
 * slider to the right of the caption column; paint draws the caption that captions returns.
 */
#include "BarField.h"

#include "FontOptions.h"
#include "Language.h"
#include "Palette.h"
#include "SliderBinding.h"

BarField::BarField()
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    // A click on the value text would open an editor and swallow the double-click
    // that resets the bar; the value is set by dragging, as on every dial.
    slider.setTextBoxIsEditable (false);
    slider.setColour (juce::Slider::trackColourId, SlgColours::sodium.withAlpha ((juce::uint8) 0x59));
    slider.setColour (juce::Slider::backgroundColourId, SlgColours::raised);
    slider.setColour (juce::Slider::textBoxOutlineColourId, SlgColours::line2);
    slider.setColour (juce::Slider::textBoxTextColourId, SlgColours::text);
    addAndMakeVisible (slider);
}

BarField::~BarField() = default;

void BarField::attach (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramID,
                       const juce::String& caption)
{
    label = caption;
    bindSlider (slider, attachment, apvts, paramID);
    // Repaints because the caption text may have changed.
    repaint();
}

std::vector<Caption> BarField::captions()
{
    // A labelWidth below 1 means there is no column, so nothing is drawn left of the bar.
    if (labelWidth < 1)
        return {};

    const auto column =
        juce::Rectangle<float> (0.0f, 0.0f, (float) juce::jmin (getWidth(), labelWidth - 4), (float) getHeight());
    return { Caption::fitted (sprak::tr (label), juce::FontOptions (10.5f, juce::Font::plain), column,
                              juce::Justification::centredRight) };
}

void BarField::paint (juce::Graphics& g)
{
    g.setColour (SlgColours::muted);
    for (const auto& caption : captions())
        caption.draw (g);
}

void BarField::resized() { slider.setBounds (labelWidth, 0, juce::jmax (getWidth() - labelWidth, 0), getHeight()); }
