/*
 * Paints the shared view frame: the ground fills a rounded rectangle, then a one-unit outline is
 * drawn half a unit inside it.
 */
#include "views/ViewFrame.h"

#include <algorithm>

#include "Palette.h"

namespace viewframe
{
void paint (juce::Graphics& g, float w, float h, float corner)
{
    g.setColour (SlgColours::ground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (SlgColours::line);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), corner, 1.0f);
}
} // namespace viewframe
