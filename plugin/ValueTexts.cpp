/*
 * Turns a float parameter's plain value into the text shown for its unit, and reads typed text
 * back as a plain value. For each unit, formatValue picks a scale, a rounding or a number of
 * decimals, a sign and a suffix.
 */
#include "ValueTexts.h"

namespace slg4
{
namespace
{
// Nearest integer with ties to even, as the framework's roundToInt does.
juce::String whole (float x) { return juce::String (juce::roundToInt ((double) x)); }

juce::String decimals (float x, int places) { return juce::String ((double) x, places); }

// "+" for any value above zero, even one that rounds to 0; negatives carry their own "-".
juce::String sign (float x) { return x > 0.0f ? "+" : ""; }
} // namespace

juce::String formatValue (U unit, float value)
{
    switch (unit)
    {
        case U::percent:
        {
            // The value is a fraction: 0.256 becomes 25.6 and shows as "26 %".
            const float scaled = value * 100.0f;
            return whole (scaled) + " %";
        }
        case U::hertz:
            // Worked cases: 1500 shows as "1.5 kHz", 4.5 as "4.50 Hz" and 440 as "440 Hz".
            if (value >= 1000.0f)
            {
                const float khz = value / 1000.0f;
                return decimals (khz, 1) + " kHz";
            }
            if (value < 10.0f)
                return decimals (value, 2) + " Hz";
            return whole (value) + " Hz";
        case U::millis:
            // For example, 2500 shows as "2.50 s".
            if (value >= 1000.0f)
            {
                const float seconds = value / 1000.0f;
                return decimals (seconds, 2) + " s";
            }
            return whole (value) + " ms";
        case U::semitones: return sign (value) + whole (value) + " st";
        case U::cents: return sign (value) + whole (value) + " c";
        case U::integer: return whole (value);
        case U::signedInt: return sign (value) + whole (value);
        case U::decimal: return decimals (value, 2);
        case U::signedPercent:
        {
            const float scaled = value * 100.0f;
            return sign (value) + whole (scaled) + " %";
        }
    }
    // Reached only by a code outside the enum's named values.
    return whole (value);
}

// For example, "-12.5 st" reads as -12.5, and "25 %" reads as 25, not 0.25.
float parseValue (const juce::String& text) { return (float) text.retainCharacters ("-0123456789.").getDoubleValue(); }
} // namespace slg4
