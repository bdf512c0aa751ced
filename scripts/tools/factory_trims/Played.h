#pragma once

#include <map>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Patch.h"

// What the instrument plays of a factory sound: the trims applied as applying a sound
// applies them, then every value moved to what its parameter can hold.
namespace trims
{
// Every parameter's range and snapping, read once from the instrument's own layout.
// Read-only afterwards, so the measuring threads share it.
class ParameterRanges
{
public:
    ParameterRanges();

    // The legal value nearest to v, as setting the parameter makes it.
    float legal (const juce::String& id, float v) const;

private:
    std::map<juce::String, juce::NormalisableRange<float>> ranges;
};

// The patch written into the parameters and read back, as the instrument reads them.
slg4::Patch asParametersHoldIt (const slg4::Patch& p, const ParameterRanges& ranges);
slg4::Patch trimmed (const slg4::Patch& generated, float levelMul, int toneStep, const ParameterRanges& ranges);
} // namespace trims
