#pragma once

#include "Patch.h"
#include "Wavetable.h"

#include <functional>
#include <vector>

// Plays a fixed phrase with a patch through the engine and measures what comes out.
namespace trims
{
struct Measurement
{
    double loudness = 0.0;    // integrated, K-weighted and gated, in dB (LUFS)
    double brightness = 0.0;  // RMS frequency of the mid signal, Hz
};

Measurement measure (const slg4::Patch& p, const std::vector<slg4::Table>& bank);

// Measures patchOf(i) for i = 0..count-1 on a few threads; the result does not depend
// on the number of threads.
std::vector<Measurement> measureAll (int count, const std::function<slg4::Patch (int)>& patchOf,
                                     const std::vector<slg4::Table>& bank, int threads);
} // namespace trims
