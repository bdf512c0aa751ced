#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Caption.h"

// A button drawn as a die showing `face` (1..6), with an optional caption beside the
// die ("ALLT" on the header's dice). The owner's onClick rolls the face.
class DiceButton
    : public juce::Button
    , public CaptionSource
{
public:
    // The tooltip arrives translated where the owner wants it so.
    DiceButton (const juce::String& tooltip, const juce::String& caption);
    ~DiceButton() override;

    void paintButton (juce::Graphics& g, bool over, bool down) override;

    // The caption right of the die; none without one.
    std::vector<Caption> captions() override;

    // Draws a die of `face` pips as the largest square centred in `area`.
    static void drawDie (juce::Graphics& g, juce::Rectangle<float> area, int face, juce::Colour body);

    // Rolls a face from 1 to 6 with the system random generator.
    void roll();

    int face = 5;
    juce::String caption; // untranslated; painted through sprak::tr

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceButton)
};
