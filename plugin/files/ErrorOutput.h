#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <functional>

// What the application says to the player outside its window: one line each on the error
// output, "SLINGREV: " first. The parts that say something take a Say, so that tests can
// listen instead.
namespace slg4
{
using Say = std::function<void (const juce::String& line)>;

inline void sayOnErrorOutput (const juce::String& line)
{
    std::fprintf (stderr, "%s\n", line.toRawUTF8());
    std::fflush (stderr);
}
} // namespace slg4
