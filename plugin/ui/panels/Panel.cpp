/*
 * Draws the frame shared by every section panel and provides its layout helpers and dice. The
 * two-argument constructor never adds the dice as a child; the three-argument one delegates to it,
 * then adds the dice and wires its click to rollDice with the section. titleRow() gives the band
 * shared by the title and subtitle, and the title is cut short before the first visible child
 * whose left edge lies inside that band.
 */
#include "Panel.h"

#include "Design.h"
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
constexpr float kTitleY = 8.0f, kTitleH = 16.0f;
constexpr float kTitleGap = 4.0f; // between the title and a control beside it
} // namespace

// Without a section the dice is never shown and cannot be clicked.
Panel::Panel (SlingrevProcessor& p, const juce::String& panelTitle)
    : processor (&p),
      title (panelTitle),
      dice (sprak::tr (design::sv ("Slumpa den h\xc3\xa4r delen")), {})
{
}

Panel::Panel (SlingrevProcessor& p, const juce::String& panelTitle, slg4::Section section)
    : Panel (p, panelTitle)
{
    addAndMakeVisible (dice);
    // The section is captured by value, so each click randomises the section this panel was built
    // with.
    dice.onClick = [this, section] { rollDice (section); };
}

Panel::~Panel() = default;

void Panel::rollDice (slg4::Section section)
{
    dice.roll();
    if (auto* parent = getParentComponent())
        parent->repaint();
    // shownIndex() lets a panel showing one of several LFOs or envelopes randomise the one on
    // screen.
    processor->randomiseSection (section, shownIndex());
}

namespace
{
juce::Rectangle<float> titleRow (const juce::Component& panel)
{
    const float w = (float) panel.getWidth();
    const float h = (float) panel.getHeight();
    // The height is at most 16 and never negative: a panel 20 high gives 20 - 16 = 4.
    return { (float) kSideMargin, kTitleY, juce::jmax (w - 2.0f * (float) kSideMargin, 0.0f),
             juce::jmin (juce::jmax (h - 2.0f * kTitleY, 0.0f), kTitleH) };
}
} // namespace

Caption Panel::titleCaption()
{
    auto row = titleRow (*this);
    for (auto* child : getChildren())
    {
        const auto b = child->getBounds().toFloat();
        // Only visible children that start right of the row's left edge and overlap it vertically
        // cut the title; jmax keeps the row from getting a negative width.
        if (child->isVisible() && b.getX() > row.getX() && b.getY() < row.getBottom() && b.getBottom() > row.getY())
            row.setRight (juce::jmax (row.getX(), juce::jmin (row.getRight(), b.getX() - kTitleGap)));
    }
    return Caption::fitted (sprak::tr (title), juce::FontOptions (13.0f, juce::Font::bold), row,
                            juce::Justification::centredLeft);
}

Caption Panel::subtitleCaption()
{
    return Caption::fitted (sprak::tr (subtitle), juce::FontOptions (10.0f, juce::Font::plain), titleRow (*this),
                            juce::Justification::centredRight);
}

std::vector<Caption> Panel::captions()
{
    std::vector<Caption> shown;
    if (title.isNotEmpty())
        shown.push_back (titleCaption());
    // A subtitle shows only together with a title.
    if (title.isNotEmpty() && subtitle.isNotEmpty())
        shown.push_back (subtitleCaption());
    return shown;
}

void Panel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setColour (SlgColours::panel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (SlgColours::line);
    // The half-unit offset and the width shrunk by one put the one-unit outline inside the panel.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    if (title.isEmpty())
        return;

    g.setColour (SlgColours::text);
    titleCaption().draw (g);

    if (subtitle.isNotEmpty())
    {
        g.setColour (SlgColours::muted);
        subtitleCaption().draw (g);
    }
}

void Panel::placeDice() { dice.setBounds (getWidth() - kDiceFromRight, kDiceY, kDiceSize, kDiceSize); }

juce::Rectangle<int> Panel::workArea (int top, int bottomFree) const
{
    // A panel 300 by 200 with top 34 gives a work area at (12, 34), 276 by 166.
    return { kSideMargin, top, std::max (getWidth() - 2 * kSideMargin, 0),
             std::max (getHeight() - top - bottomFree, 0) };
}
