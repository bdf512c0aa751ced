#pragma once

#include <juce_graphics/juce_graphics.h>

#include "Patch.h"

// The editor's palette: thirteen named colours, the few fixed colours that stand
// beside them, and the one rule that gives every modulation source its colour.
// Every drawing of the editor takes its colours from here or from SlgLnF's table.
namespace SlgColours
{
// Greys, from the darkest ground to the outlines.
const juce::Colour ground { 0xff121314 }; // window and view backgrounds, marks on accents
const juce::Colour panel { 0xff1a1c1e };  // panel bodies, the About card, menus and lists
const juce::Colour raised { 0xff232527 }; // button faces, box and knob bodies, bar backgrounds
const juce::Colour line { 0xff2c2f32 };   // panel and view outlines, a knob's track arc
const juce::Colour line2 { 0xff34383b };  // outlines of buttons, boxes, knob bodies and bars
const juce::Colour text { 0xffd9d6cf };   // titles, values, button and box texts
const juce::Colour muted { 0xff8b8e91 };  // captions, subtitles, a slot without a source

// Accents.
const juce::Colour sodium { 0xffff8a1f };   // main accent: oscillator A, LFO sources, toggled-on buttons
const juce::Colour sodiumDk { 0xffc96a16 }; // the die at rest, the face of the kick button
const juce::Colour cold { 0xff4fd1e0 };     // oscillator B, envelope sources, the drop-hover ring
const juce::Colour coldDk { 0xff2ea7b5 };   // kept with the palette; nothing draws with it
const juce::Colour concrete { 0xffb9b6ae }; // velocity, key and mod-wheel sources; neutral knobs
const juce::Colour rytm { 0xffe0c14f };     // rhythm sources, lane hits, the variation knob

// Fixed colours of single controls, outside the palette.
const juce::Colour macro { 0xffe56b5c };      // the macro knobs' arcs and the macro sources
const juce::Colour random { 0xffb58cf0 };     // the random source
const juce::Colour pointer { 0xfff2efe8 };    // every dial's pointer; the output level knob's arc
const juce::Colour currentHit { 0xffffffff }; // the current step of a rhythm lane when it is a hit

// The colour of modulation source s, numbered as the slots' source choices number it
// (1..18 in the order of slg4::srcNames, 0 = no source). A source tile of engine
// index i shows source i + 1. Numbers past either end take the colour of that end.
inline juce::Colour sourceColour (int s) noexcept
{
    if (s <= 0)
        return muted;
    if (s <= slg4::srcLfo4 + 1)
        return sodium; // LFO 1..4
    if (s <= slg4::srcEnv3 + 1)
        return cold; // the three envelopes
    if (s <= slg4::srcModWheel + 1)
        return concrete; // velocity, key, mod wheel
    if (s <= slg4::srcMacro4 + 1)
        return macro; // macros 1..4
    if (s == slg4::srcRandom + 1)
        return random;
    return rytm; // rhythm 1..3
}
} // namespace SlgColours
