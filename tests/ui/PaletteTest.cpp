/*
 * Checks the palette colours and the mapping from modulation source number to colour against ARGB
 * literals typed from the design. Each table row carries a name that is streamed into the failure
 * message, so a mismatch says which entry differs.
 */
#include <gtest/gtest.h>

#include "Palette.h"

// The palette and the source colour rule, typed from the design's tables.
namespace
{
// One row of the palette table: the name shown on failure, the colour under test, and the expected
// 32-bit ARGB word.
struct Named
{
    const char* name;
    juce::Colour colour;
    juce::uint32 argb;
};

TEST (Palette, NamedColoursHaveTheDesignValues)
{
    const Named table[] = {
        { "ground", SlgColours::ground, 0xff121314 },
        { "panel", SlgColours::panel, 0xff1a1c1e },
        { "raised", SlgColours::raised, 0xff232527 },
        { "line", SlgColours::line, 0xff2c2f32 },
        { "line2", SlgColours::line2, 0xff34383b },
        { "text", SlgColours::text, 0xffd9d6cf },
        { "muted", SlgColours::muted, 0xff8b8e91 },
        { "sodium", SlgColours::sodium, 0xffff8a1f },
        { "sodiumDk", SlgColours::sodiumDk, 0xffc96a16 },
        { "cold", SlgColours::cold, 0xff4fd1e0 },
        { "coldDk", SlgColours::coldDk, 0xff2ea7b5 },
        { "concrete", SlgColours::concrete, 0xffb9b6ae },
        { "rytm", SlgColours::rytm, 0xffe0c14f },
        // fixed colours beside the palette
        { "macro", SlgColours::macro, 0xffe56b5c },
        { "random", SlgColours::random, 0xffb58cf0 },
        { "pointer", SlgColours::pointer, 0xfff2efe8 },
        { "currentHit", SlgColours::currentHit, 0xffffffff },
    };

    // Compares whole ARGB words, so alpha counts as well as RGB, and EXPECT_EQ lets the loop check
    // every row even after one fails.
    for (const auto& c : table)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;
}

TEST (Palette, EverySourceNumberGetsTheColourOfItsGroup)
{
    // Source numbers as the slots' source choices count them: 0 none, 1..18 the sources.
    struct Case
    {
        int source;
        juce::uint32 argb;
    };
    // The table also pins the edges. Negative numbers fall into the muted no-source group like 0.
    // Numbers 19 and 1000, past the last source, still get the rhythm colour, so sourceColour must
    // handle values outside 1..18.
    const Case table[] = {
        { -5, 0xff8b8e91 }, { -1, 0xff8b8e91 },   { 0, 0xff8b8e91 },                      // no source: muted
        { 1, 0xffff8a1f },  { 2, 0xffff8a1f },    { 3, 0xffff8a1f },  { 4, 0xffff8a1f },  // LFO 1..4: sodium
        { 5, 0xff4fd1e0 },  { 6, 0xff4fd1e0 },    { 7, 0xff4fd1e0 },                      // envelopes: cold
        { 8, 0xffb9b6ae },  { 9, 0xffb9b6ae },    { 10, 0xffb9b6ae },                     // velocity, key, wheel
        { 11, 0xffe56b5c }, { 12, 0xffe56b5c },   { 13, 0xffe56b5c }, { 14, 0xffe56b5c }, // macros
        { 15, 0xffb58cf0 },                                                               // random
        { 16, 0xffe0c14f }, { 17, 0xffe0c14f },   { 18, 0xffe0c14f },                     // rhythm 1..3
        { 19, 0xffe0c14f }, { 1000, 0xffe0c14f },                                         // past the end
    };

    for (const auto& c : table)
        EXPECT_EQ (SlgColours::sourceColour (c.source).getARGB(), c.argb) << "source " << c.source;
}
} // namespace
