#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 0..1 value that makes a parameter hold a given plain value exactly.
//
// Setting a parameter goes through its normalised form, and the parameter tree keeps
// as its raw value the plain value of the parameter's own normalised value: three
// conversions (to plain, to 0..1, to plain). On a skewed range the plain value that
// comes out can differ from the one wanted in the last digits, so a stored state would
// come back moved. This finds the normalised value whose three conversions land on the
// wanted value itself, where one exists (every raw value the tree ever held has one).
namespace slg4
{
// The raw value the parameter tree holds after setValue (normalised).
float rawAfterSetting (const juce::RangedAudioParameter& p, float normalised) noexcept;

// A normalised value for which rawAfterSetting gives `plain` exactly; when none exists,
// the parameter's own convertTo0to1 (plain).
float exactNormalised (const juce::RangedAudioParameter& p, float plain) noexcept;
} // namespace slg4
