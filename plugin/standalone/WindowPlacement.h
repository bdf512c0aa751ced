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

// The farthest from the origin, along either axis, that a stored place ("windowX",
// "windowY" in the window's settings) is taken: beyond every screen (X places windows
// within -32768 to 32767), and so near the origin that no sum of it with a size a window
// or display can have (below 2^30) passes the limits of an int in JUCE's rectangles.
constexpr int kFarthestStoredPlace = 1 << 20;

// The stored place brought within kFarthestStoredPlace along each axis, each coordinate
// as JUCE's window reads it (PropertySet::getIntValue), before that window or any display
// lookup sees it: a place near the integer limits (a damaged or hand-edited file) would
// overflow JUCE's rectangle arithmetic. A place beyond every screen stays beyond them
// and so still opens whole on a screen (placeWindow). A coordinate within reach, or none
// stored, is left as it is: an ordinary file is not written.
void bringStoredPlaceWithinReach (juce::PropertySet& settings);

// Where a window with these bounds (frame and title bar included) opens, given the user
// areas of the displays, the primary display's first. A window that lies whole on the
// displays stays; one partly on them is fitted within the display it overlaps most; one
// on none of them (its screen gone) is fitted within the primary display's. Without any
// display the window stays.
juce::Rectangle<int> placeWindow (juce::Rectangle<int> window, const juce::Array<juce::Rectangle<int>>& userAreas);
} // namespace slg4
