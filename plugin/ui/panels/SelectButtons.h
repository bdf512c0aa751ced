#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The row of radio buttons with which the LFO and envelope panels choose the one LFO or
// envelope they show.
namespace selectbuttons
{
// Adds one button per caption to `panel`, all in `radioGroup`; a click on button i
// calls onSelect (i). Button i gets the component id `idStem` followed by i + 1.
void add (juce::Component& panel, juce::OwnedArray<juce::TextButton>& buttons, const juce::StringArray& captions,
          int radioGroup, const juce::String& idStem, const std::function<void (int)>& onSelect);

// Lights button `index` alone, without notifying anyone.
void show (juce::OwnedArray<juce::TextButton>& buttons, int index);

// Places the buttons in a row: the first at (x, y), each next `step` further right.
void place (juce::OwnedArray<juce::TextButton>& buttons, int x, int step, int y, int w, int h);
} // namespace selectbuttons
