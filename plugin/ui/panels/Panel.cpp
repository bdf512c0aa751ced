#include "Panel.h"

#include "FontOptions.h"
#include "Language.h"
#include "Palette.h"
#include "PluginProcessor.h"

#include <algorithm>

namespace
{
// Design units relative to the panel.
constexpr int kDiceFromRight = 34, kDiceY = 7, kDiceSize = 22;
constexpr int kSideMargin = 12;
} // namespace

// Without a section the dice is never shown and cannot be clicked.
Panel::Panel (SlingrevProcessor& p, const juce::String& panelTitle)
    : processor (&p),
      title (panelTitle),
      dice (sprak::tr (juce::String::fromUTF8 ("Slumpa den h\xc3\xa4r delen")), {})
{
}

Panel::Panel (SlingrevProcessor& p, const juce::String& panelTitle, slg4::Section section) : Panel (p, panelTitle)
{
    addAndMakeVisible (dice);
    dice.onClick = [this, section] { rollDice (section); };
}

Panel::~Panel() = default;

void Panel::rollDice (slg4::Section section)
{
    dice.roll();
    if (auto* parent = getParentComponent())
        parent->repaint();
    processor->randomiseSection (section, shownIndex());
}

void Panel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setColour (SlgColours::panel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (SlgColours::line);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    if (title.isEmpty())
        return;

    const auto row = juce::Rectangle<float> (12.0f, 8.0f, juce::jmax (w - 24.0f, 0.0f),
                                             juce::jmin (juce::jmax (h - 16.0f, 0.0f), 16.0f));
    g.setColour (SlgColours::text);
    g.setFont (juce::FontOptions (13.0f, juce::Font::bold));
    g.drawText (sprak::tr (title), row, juce::Justification::centredLeft, true);

    if (subtitle.isNotEmpty())
    {
        g.setColour (SlgColours::muted);
        g.setFont (juce::FontOptions (10.0f, juce::Font::plain));
        g.drawText (sprak::tr (subtitle), row, juce::Justification::centredRight, true);
    }
}

void Panel::placeDice()
{
    dice.setBounds (getWidth() - kDiceFromRight, kDiceY, kDiceSize, kDiceSize);
}

juce::Rectangle<int> Panel::workArea (int top, int bottomFree) const
{
    return { kSideMargin, top, std::max (getWidth() - 2 * kSideMargin, 0), std::max (getHeight() - top - bottomFree, 0) };
}
