#include "WindowPlacement.h"

namespace slg4
{
namespace
{
// The start along one axis at which [start, start + size) lies within [low, high), or the
// low edge when it cannot.
int fitAxis (int start, int size, int low, int high)
{
    if (size >= high - low)
        return low;
    return juce::jlimit (low, high - size, start);
}
} // namespace

void bringStoredPlaceWithinReach (juce::PropertySet& settings)
{
    for (const char* key : { "windowX", "windowY" })
    {
        const int stored = settings.getIntValue (key); // none stored reads 0
        const int withinReach = juce::jlimit (-kFarthestStoredPlace, kFarthestStoredPlace, stored);
        if (withinReach != stored)
            settings.setValue (key, withinReach);
    }
}

juce::Rectangle<int> fitWithin (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    return window.withPosition (fitAxis (window.getX(), window.getWidth(), area.getX(), area.getRight()),
                                fitAxis (window.getY(), window.getHeight(), area.getY(), area.getBottom()));
}

juce::Rectangle<int> placeWindow (juce::Rectangle<int> window, const juce::Array<juce::Rectangle<int>>& userAreas)
{
    if (userAreas.isEmpty())
        return window;

    // Whole on the displays, even across two of them side by side: nothing covers it but
    // the user areas.
    juce::RectangleList<int> uncovered (window);
    for (const auto& area : userAreas)
        uncovered.subtract (area);
    if (uncovered.isEmpty())
        return window;

    auto target = userAreas.getFirst();
    juce::int64 largestOverlap = 0;
    for (const auto& area : userAreas)
    {
        const auto overlap = area.getIntersection (window);
        const auto size = (juce::int64) overlap.getWidth() * overlap.getHeight();
        if (size > largestOverlap)
        {
            largestOverlap = size;
            target = area;
        }
    }
    return fitWithin (window, target);
}
} // namespace slg4
