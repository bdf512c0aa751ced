#pragma once

#include "FilterCore.h"
#include "InstructionSets.h"
#include "Patch.h"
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

// The joint filter pass: filters and mixes the dry chunks of `count` (1..kGroup) voices
// playing patch p into L and R, voice by voice within each sample, in the form of the
// level in use (InstructionSets.h). Filter.cpp.
void filterPass (const Patch& p, Voice* const* voices, Dry* dry, int count, float* L, float* R, int len) noexcept;

#if SLG4_X86
// The pass's lane forms, for 2..kGroup voices, each at its level and above: two voices
// per SSE register (FilterSse.cpp), four per AVX register (FilterAvx.cpp), the same
// compiled for AVX-512VL (FilterAvx512.cpp). `type` is a character or filt::none.
void filterLanesSse (int type, Voice* const* voices, Dry* dry, int count, float level, float* L, float* R,
                     int len) noexcept;
void filterLanesAvx (int type, Voice* const* voices, Dry* dry, int count, float level, float* L, float* R,
                     int len) noexcept;
void filterLanesAvx512 (int type, Voice* const* voices, Dry* dry, int count, float level, float* L, float* R,
                        int len) noexcept;
#endif
} // namespace slg4::chunk
