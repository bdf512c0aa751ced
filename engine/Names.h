#pragma once

#include <array>
#include <juce_core/juce_core.h>

#include "Patch.h"

// The vocabulary of every choice the instrument offers. A list's index is the value
// the patch and the parameters use. Each list is built on first use, once per process.
namespace slg4
{
const juce::StringArray& tableNames();
const juce::StringArray& warpNames();
const juce::StringArray& filterNames();
const juce::StringArray& lfoShapeNames();
const juce::StringArray& beatNames();
const juce::StringArray& euRateNames();
const juce::StringArray& srcNames(); // "-" at 0, then the 18 sources
const juce::StringArray& dstNames();
const juce::StringArray& delayNames();

// LFO cycle lengths in beats, indexed like beatNames().
const std::array<float, 9>& beatValues();
// Echo times in beats, indexed like delayNames().
const std::array<float, 6>& delayValues();
} // namespace slg4
