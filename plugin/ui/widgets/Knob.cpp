#include "Knob.h"

#include "FontOptions.h"
#include "Language.h"
#include "Palette.h"
#include "SliderBinding.h"

Knob::Knob()
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    // The value text is ours, so every change of the value, wherever it comes from,
    // repaints the whole knob.
    slider.onValueChange = [this] { repaint(); };
    slider.setDoubleClickReturnValue (false, 0.0);
    addAndMakeVisible (slider);
}

Knob::~Knob() = default;

void Knob::attach (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramID, const juce::String& caption)
{
    label = caption;
    bindSlider (slider, attachment, apvts, paramID);
    repaint();
}

void Knob::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float band = juce::jmin (h, (float) kTextBand);
    const float captionH = juce::jmin (h, 12.0f);

    g.setColour (SlgColours::muted);
    g.setFont (juce::FontOptions (9.5f, juce::Font::plain));
    g.drawText (sprak::tr (label), juce::Rectangle<float> (0.0f, h - band, w, captionH),
                juce::Justification::centred, true);

    g.setColour (SlgColours::text);
    g.setFont (juce::FontOptions (11.0f, juce::Font::bold));
    g.drawText (slider.getTextFromValue (slider.getValue()),
                juce::Rectangle<float> (0.0f, h - band + captionH, w, band - captionH),
                juce::Justification::centred, true);
}

void Knob::resized()
{
    slider.setBounds (0, 0, getWidth(), juce::jmax (getHeight(), kTextBand) - kTextBand);
}
