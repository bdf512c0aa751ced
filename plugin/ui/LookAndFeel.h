#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "FontOptions.h"
#include "Palette.h"

// The editor's look and feel: the palette mapped onto JUCE's colour identifiers, and
// the drawing of text buttons, combo boxes, pop-up menus and rotary dials. Every text
// of the editor is drawn in one typeface, DejaVu Sans, so the window looks the same on
// every Linux desktop. The content owns one as its member `lnf`.
class SlgLnF : public juce::LookAndFeel_V4
{
public:
    // The one typeface of the editor.
    static constexpr const char* kTypefaceName = "DejaVu Sans";

    SlgLnF();
    ~SlgLnF() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool buttonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // The default sans-serif face resolves to DejaVu Sans, in the requested style.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // The geometry of a dial drawn into (x, y, width, height), in the units of the
    // drawing; exposed so tests can probe the drawn knob at chosen points.
    struct DialGeometry
    {
        juce::Point<float> centre;
        float size = 0.0f;       // side of the knob square
        float thickness = 0.0f;  // track and value-arc stroke
        float radius = 0.0f;     // radius of both arcs (stroke centre)
        float body = 0.0f;       // diameter of the knob body
    };
    static DialGeometry dialGeometry (int x, int y, int width, int height) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlgLnF)
};
