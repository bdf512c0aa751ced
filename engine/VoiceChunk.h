#pragma once

#include "FilterCore.h"
#include "Voice.h"

// The unit of work between a voice's dry signal and the joint filter pass.
namespace slg4::chunk
{
inline constexpr int kChunk = 64;
inline constexpr int kMaxStretches = kChunk / kControlInterval + 1;
inline constexpr int kGroup = 8; // voices rendered side by side at most

// One voice's dry chunk: the sums before the filter, the envelope gain per sample, and
// per stretch between control ticks the filter coefficients and pan gains. Left and
// right lie side by side, and the gain twice, as the lane filters read them; past
// `count` (the voice ended) both are zero.
struct Dry
{
    int count = 0;
    int stretches = 0;
    int end[kMaxStretches] {};
    filt::Coeffs coeffs[kMaxStretches];
    float panL[kMaxStretches] {};
    float panR[kMaxStretches] {};
    alignas (32) float lr[2 * kChunk];
    alignas (32) float amp[2 * kChunk];
};

// Filters and mixes the dry chunks of `count` (2..kGroup) voices into L and R, four
// voices per AVX register (its AVX-512VL instance at that level); false (nothing done)
// where the level in use is below AVX or the filter type is not one of the lane kernels'.
bool wetAvx (int filterType, Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept;
} // namespace slg4::chunk
