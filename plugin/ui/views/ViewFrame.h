#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the envelope and LFO views share: their ground and outline, and the rule that
// repaints them only when what they show has changed.
namespace viewframe
{
// The view's rounded ground, outlined in the line colour, in a view of width w and height h.
void paint (juce::Graphics& g, float w, float h, float corner);

// Whether a view that last asked to show `shown` must repaint for `now` (always when
// forced); when it must, `now` becomes what it shows.
template <typename Inputs>
bool takeIfChanged (Inputs& shown, const Inputs& now, bool force)
{
    if (! force && now == shown)
        return false;
    shown = now;
    return true;
}
} // namespace viewframe
