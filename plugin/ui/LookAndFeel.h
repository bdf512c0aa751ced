#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Caption.h"
#include "FontOptions.h"
#include "Palette.h"

// The editor's look and feel: the palette mapped onto JUCE's colour identifiers, and
// the drawing of text buttons, toggle buttons, labels, combo boxes, pop-up menus and
// rotary dials. Every text of the editor is drawn in one typeface, DejaVu Sans, so the
// window looks the same on every Linux desktop; a caption too wide for its room is
// drawn narrower (Caption). The content owns one as its member `lnf`.
class SlgLnF : public juce::LookAndFeel_V4
{
public:
    // The one typeface of the editor.
    static constexpr const char* kTypefaceName = "DejaVu Sans";

    SlgLnF();
    ~SlgLnF() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool buttonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // The captions the drawing above gives a text button, a toggle button and a label
    // (the text a combo box shows is its label's), in the widget's coordinates.
    Caption textButtonCaption (juce::TextButton& button);
    Caption toggleButtonCaption (juce::ToggleButton& button);
    Caption labelCaption (juce::Label& label);

    // Every caption that `component` itself paints: those of a CaptionSource, or of a
    // framework widget drawn by an SlgLnF; none for anything else.
    static std::vector<Caption> captionsOf (juce::Component& component);

    // The default sans-serif face resolves to DejaVu Sans, in the requested style.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // The geometry of a dial drawn into (x, y, width, height), in the units of the
    // drawing; exposed so tests can probe the drawn knob at chosen points.
    struct DialGeometry
    {
        juce::Point<float> centre;
        float size = 0.0f;      // side of the knob square
        float thickness = 0.0f; // track and value-arc stroke
        float radius = 0.0f;    // radius of both arcs (stroke centre)
        float body = 0.0f;      // diameter of the knob body
    };
    static DialGeometry dialGeometry (int x, int y, int width, int height) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlgLnF)
};
