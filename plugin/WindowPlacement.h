#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the standalone window opens. Its stored place may come from a screen that is gone
// or from a larger one; JUCE clamps only the window's top-left corner, with the size the
// window had before its frame and editor settled, so the frame or the resize corner could
// open off screen.
namespace slg4
{
// The window moved as little as it takes to lie whole within the area, its size kept.
// Along an axis where it is larger than the area it starts at the area's edge, so that
// the title bar stays in reach.
juce::Rectangle<int> fitWithin (juce::Rectangle<int> window, juce::Rectangle<int> area);

// Where a window with these bounds (frame and title bar included) opens, given the user
// areas of the displays, the primary display's first. A window that lies whole on the
// displays stays; one partly on them is fitted within the display it overlaps most; one
// on none of them (its screen gone) is fitted within the primary display's. Without any
// display the window stays.
juce::Rectangle<int> placeWindow (juce::Rectangle<int> window, const juce::Array<juce::Rectangle<int>>& userAreas);
} // namespace slg4
