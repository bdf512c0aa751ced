/*
 * Builds a caption by narrowing its font's horizontal scale until the text fits its room (down to
 * a floor), measures it in that same font, and draws it clipped with an ellipsis.
 */
#include "Caption.h"

namespace
{
// A narrowed text's width meets its room up to float rounding of the glyph layout.
constexpr float kRoundingSlack = 0.01f;
} // namespace

Caption Caption::fitted (const juce::String& text, const juce::Font& font, juce::Rectangle<float> room,
                         juce::Justification justification, float minScale)
{
    Caption c { text, font, room, justification };
    const float natural = c.width();
    const float roomW = room.getWidth();

    if (natural > roomW && natural > 0.0f)
    {
        const float own = font.getHorizontalScale();
        // Example: natural 200, room 150 gives 0.75 of the font's own scale; room 100 gives 0.5,
        // held at 0.7.
        c.font.setHorizontalScale (own * juce::jmax (minScale, roomW / natural));
    }

    return c;
}

float Caption::width() const { return font.getStringWidthFloat (text); }

bool Caption::whole() const { return width() <= room.getWidth() + kRoundingSlack; }

void Caption::draw (juce::Graphics& g) const
{
    g.setFont (font);
    g.drawText (text, room, justification, true);
}
