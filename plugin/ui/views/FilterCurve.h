#pragma once

#include <array>

#include <juce_graphics/juce_graphics.h>

// The filter panel's response curve: an illustration of each filter character's
// magnitude response by a closed formula, not a run of the engine's filter. Kept
// apart from the panel so it can be computed and checked without a component.
namespace filtercurve
{
inline constexpr int kPoints = 121;       // 20 Hz to 20 kHz, evenly spaced in log frequency
inline constexpr float kDbRange = 70.0f;  // dB over the full height of the area
inline constexpr float kZeroDbAt = 0.35f; // 0 dB lies at this fraction of the height

struct Settings
{
    bool on = true;
    int type = 0; // a slg4::filt::Type; any other value draws as the comb
    float cutoff = 1000.0f;
    float res = 0.0f;
    float drive = 0.0f;
};

// Frequency of point i (0..120) in Hz.
float frequencyAt (int i);

// Gain in dB at `hz` for the settings; 0 when the filter is off. Finite for any input:
// a cutoff that is not above 1 Hz (or not a number) counts as 1 Hz, and a resonance or
// drive that is not a number counts as 0.
float gainDb (const Settings& s, float hz);

// The curve's 121 points inside `area`, 0 dB at 35 % of its height, kept 2 units
// inside its top and bottom edges.
std::array<juce::Point<float>, kPoints> points (const Settings& s, juce::Rectangle<float> area);

// The curve as a path through its points, and the same path closed along the bottom
// of `area` for the faint fill beneath it.
juce::Path curvePath (const std::array<juce::Point<float>, kPoints>& pts);
juce::Path fillPath (const std::array<juce::Point<float>, kPoints>& pts, juce::Rectangle<float> area);
} // namespace filtercurve
