#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Caption.h"
#include "Sections.h"
#include "widgets/DiceButton.h"

class SlingrevProcessor;

// The frame of one of the editor's eight sections: body, outline, title and optional
// subtitle, and the section's dice when the panel is given a section to randomise. A click
// on the dice rolls its face, repaints the panel's parent (the content) and randomises
// the section through the processor. The content's poll calls refresh(); subclasses lay
// out their children.
class Panel
    : public juce::Component
    , public CaptionSource
{
public:
    // A panel without a die.
    Panel (SlingrevProcessor& processor, const juce::String& title);
    // A panel whose die randomises `section`.
    Panel (SlingrevProcessor& processor, const juce::String& title, slg4::Section section);
    ~Panel() override;

    void paint (juce::Graphics& g) override;

    // The title at the left of the title row, up to the first control in that row; the
    // subtitle at its right end. Empty texts give empty captions.
    Caption titleCaption();
    Caption subtitleCaption();
    // The title and subtitle shown; panels that paint more add theirs.
    std::vector<Caption> captions() override;

    // Called by the content's 33 ms poll; cheap: reads parameters, sets states, repaints.
    virtual void refresh() {}
    // Which LFO or envelope the panel shows (0-based), for its dice.
    virtual int shownIndex() const { return 0; }

    SlingrevProcessor* processor; // not owned
    juce::String title;           // untranslated; painted through sprak::tr
    juce::String subtitle;
    DiceButton dice;

protected:
    // Puts the dice at the right end of the title row.
    void placeDice();
    // The working area: from `top` down to `bottomFree` units above the bottom edge,
    // inside the side margins; empty rather than negative on a small panel.
    juce::Rectangle<int> workArea (int top, int bottomFree = 0) const;

private:
    void rollDice (slg4::Section section);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
