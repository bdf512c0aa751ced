#pragma once

#include <juce_core/juce_core.h>

// Texts of the float parameters: what hosts and the editor's knobs show, and how a
// typed text becomes a value again.
namespace slg4
{
// How a float parameter's value is written; each parameter keeps its own code.
enum class U
{
    percent = 0,
    hertz = 1,
    millis = 2,
    semitones = 3,
    cents = 4,
    integer = 5,
    signedInt = 6,
    decimal = 7,
    signedPercent = 8
};

// The plain value as text. Texts are never shortened for a host's length limit.
juce::String formatValue (U unit, float value);

// The first decimal number in the text, in the parameter's plain unit: units and
// signs other than '-' are dropped, nothing is scaled; no number gives 0.
float parseValue (const juce::String& text);
} // namespace slg4
