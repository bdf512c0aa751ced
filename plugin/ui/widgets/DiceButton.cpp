/*
 * A die-faced button with an optional caption. With a caption, paintButton draws a rounded body
 * and the caption, then the die in a square at the body's left; without one, the die alone fills
 * the body. captions gives the caption's place, and drawDie lays out the pips for a face.
 */
#include "DiceButton.h"

#include "FontOptions.h"
#include "Language.h"
#include "Palette.h"

DiceButton::DiceButton (const juce::String& tooltip, const juce::String& captionText)
    : juce::Button ("dice"),
      caption (captionText)
{
    setTooltip (tooltip);
}

DiceButton::~DiceButton() = default;

// nextInt (6) gives 0..5, so the face is 1..6.
void DiceButton::roll() { face = juce::Random::getSystemRandom().nextInt (6) + 1; }

void DiceButton::drawDie (juce::Graphics& g, juce::Rectangle<float> area, int pips, juce::Colour body)
{
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    if (s <= 0.0f)
        return;

    const auto square = juce::Rectangle<float> (s, s).withCentre (area.getCentre());
    g.setColour (body);
    g.fillRoundedRectangle (square, 0.22f * s);

    // Pip centres as fractions of the die's side.
    constexpr float lo = 0.27f, mid = 0.5f, hi = 0.73f;
    juce::Point<float> at[7];
    int n = 0;
    // Pips build up in layers: odd faces get the centre, 2 and up the main diagonal, 4 and up the
    // other diagonal, and 6 the side middles. So 5 is the centre plus four corners, and a face of
    // 0 or below draws no pips.
    if (pips % 2 == 1)
        at[n++] = { mid, mid };
    if (pips >= 2)
    {
        at[n++] = { lo, lo };
        at[n++] = { hi, hi };
    }
    if (pips >= 4)
    {
        at[n++] = { hi, lo };
        at[n++] = { lo, hi };
    }
    if (pips == 6)
    {
        at[n++] = { lo, mid };
        at[n++] = { hi, mid };
    }

    // Each pip has a radius of 0.09 of the side and is punched out in the ground colour.
    const float r = 0.09f * s;
    g.setColour (SlgColours::ground);
    for (int i = 0; i < n; ++i)
        g.fillEllipse (square.getX() + at[i].x * s - r, square.getY() + at[i].y * s - r, 2.0f * r, 2.0f * r);
}

namespace
{
// The button's body inside a one-unit margin.
juce::Rectangle<float> bodyOf (const juce::Component& c)
{
    return { 1.0f, 1.0f, juce::jmax (0.0f, (float) c.getWidth() - 2.0f),
             juce::jmax (0.0f, (float) c.getHeight() - 2.0f) };
}
} // namespace

std::vector<Caption> DiceButton::captions()
{
    if (caption.isEmpty())
        return {};

    // The die takes a square at the body's left; the caption is centred in the rest.
    const auto body = bodyOf (*this);
    const float bh = body.getHeight();
    // The text area begins after a square as wide as the body is high, matching the die square
    // that paintButton uses.
    const auto textArea = juce::Rectangle<float> (1.0f + bh, 1.0f, juce::jmax (body.getWidth() - bh, 0.0f), bh);
    return { Caption::fitted (sprak::tr (caption), juce::FontOptions (12.5f, juce::Font::bold), textArea,
                              juce::Justification::centred) };
}

void DiceButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto body = bodyOf (*this);
    const float bh = body.getHeight();
    auto dieArea = body;

    if (caption.isNotEmpty())
    {
        const auto bodyColour = down   ? SlgColours::raised.brighter (0.15f)
                                : over ? SlgColours::raised.brighter (0.06f)
                                       : SlgColours::raised;
        g.setColour (bodyColour);
        g.fillRoundedRectangle (body, 4.0f);
        g.setColour (over ? SlgColours::sodium : SlgColours::line2);
        g.drawRoundedRectangle (body, 4.0f, 1.0f);

        // The die sits in that left square, 4 units in from its edges.
        dieArea = juce::Rectangle<float> (1.0f, 1.0f, bh, bh).reduced (4.0f);
        g.setColour (SlgColours::text);
        for (const auto& line : captions())
            line.draw (g);
    }

    const auto dieColour = down ? SlgColours::sodium.brighter (0.2f) : over ? SlgColours::sodium : SlgColours::sodiumDk;
    drawDie (g, dieArea, face, dieColour);
}
