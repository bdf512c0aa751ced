#pragma once

#include <algorithm>

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's small layout helpers, shared by the window, the content, the panels and
// the About card, so that each file's table and resized() read the same few words.
namespace design
{
// A rectangle in design units for a constant layout table: JUCE 7's Rectangle has no
// constexpr constructor, this aggregate does.
struct Box
{
    int x, y, w, h;
    operator juce::Rectangle<int>() const { return { x, y, w, h }; }
};

// A caption as written in the source: a whole Swedish key in UTF-8.
inline juce::String sv (const char* utf8) { return juce::String::fromUTF8 (utf8); }

// A strip `h` high off the top of `r` (`w` wide off its left or right), at most what is left.
inline juce::Rectangle<int> takeTop (juce::Rectangle<int>& r, int h)
{
    return r.removeFromTop (std::min (h, r.getHeight()));
}
inline juce::Rectangle<int> takeLeft (juce::Rectangle<int>& r, int w)
{
    return r.removeFromLeft (std::min (w, r.getWidth()));
}
inline juce::Rectangle<int> takeRight (juce::Rectangle<int>& r, int w)
{
    return r.removeFromRight (std::min (w, r.getWidth()));
}
} // namespace design
