#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

// One line of text as the editor draws it: the text, the font it is drawn in (with the
// horizontal scale the drawing uses), the room it has to fit and where it sits in that
// room. Every painter of the editor builds its lines with Caption::fitted, draws them
// with draw() and lists the same lines through CaptionSource (or SlgLnF, for the
// framework's widgets), so a check of the lines measures what is drawn.
struct Caption
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> room;
    juce::Justification justification { juce::Justification::centredLeft };

    // The narrowest rendering a caption may take, as a part of its font's own width:
    // the framework's fitted text stops at the same part.
    static constexpr float kMinScale = 0.7f;

    // `text` in `font`, narrowed just as far as it takes to fit the width of `room`,
    // never below `minScale` of the font's own horizontal scale.
    static Caption fitted (const juce::String& text, const juce::Font& font, juce::Rectangle<float> room,
                           juce::Justification justification, float minScale = kMinScale);

    // The text's width in its font, as the glyphs are laid out.
    float width() const;

    // Whether the whole text fits its room.
    bool whole() const;

    // Draws the text in the graphics' colour. A text that does not fit even at the
    // narrowest scale ends in an ellipsis, as the framework's drawText cuts it.
    void draw (juce::Graphics& g) const;
};

// A component that paints captions of its own: the lines its painting draws, in the
// component's coordinates.
class CaptionSource
{
public:
    virtual ~CaptionSource() = default;
    virtual std::vector<Caption> captions() = 0;
};
