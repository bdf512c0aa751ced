/*
 * A rotary dial that draws its own caption and value text in a band beneath it. attach binds the
 * dial, and any change of value repaints the text.
 */
#include "Knob.h"

#include "FontOptions.h"
#include "Language.h"
#include "Palette.h"
#include "SliderBinding.h"

Knob::Knob()
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The dial sweeps from 1.25π to 2.75π, a travel of 1.5π, and stops at both ends.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    // The value text is ours, so every change of the value, wherever it comes from,
    // repaints the whole knob.
    slider.onValueChange = [this] { repaint(); };
    // No default is known until attach, where bindSlider sets one.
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

namespace
{
constexpr float kCaptionH = 12.0f; // the caption line at the top of the text band
} // namespace

Caption Knob::nameCaption()
{
    const float h = (float) getHeight();
    const float band = juce::jmin (h, (float) kTextBand);
    return Caption::fitted (sprak::tr (label), juce::FontOptions (9.5f, juce::Font::plain),
                            { 0.0f, h - band, (float) getWidth(), juce::jmin (h, kCaptionH) },
                            juce::Justification::centred);
}

Caption Knob::valueCaption()
{
    const float h = (float) getHeight();
    const float band = juce::jmin (h, (float) kTextBand);
    // With h = 80 the band is 26 high: the name takes y 54..66 and the value the remaining 14
    // units down to 80.
    const float captionH = juce::jmin (h, kCaptionH);
    return Caption::fitted (slider.getTextFromValue (slider.getValue()), juce::FontOptions (11.0f, juce::Font::bold),
                            { 0.0f, h - band + captionH, (float) getWidth(), band - captionH },
                            juce::Justification::centred);
}

std::vector<Caption> Knob::captions() { return { nameCaption(), valueCaption() }; }

void Knob::paint (juce::Graphics& g)
{
    g.setColour (SlgColours::muted);
    nameCaption().draw (g);

    g.setColour (SlgColours::text);
    valueCaption().draw (g);
}

// The dial takes what is left above the band, and its height drops to zero when the knob is 26 or
// shorter.
void Knob::resized() { slider.setBounds (0, 0, getWidth(), juce::jmax (getHeight(), kTextBand) - kTextBand); }
