#pragma once

#include "Synth.h"

// The master chain runs stage by stage over stretches of up to kChunk samples. The
// reverb's damping filters are its only loop that wants vector registers across the
// lines; the rest are plain loops across samples.
namespace slg4::fxkernel
{
inline constexpr int kChunk = 64;

// One value per reverb line and sample, each line's samples contiguous.
using LineBlock = float[kReverbLines][kChunk];

// The reverb's damping filters for samples from..from+n-1, in sample order, for each
// line k: damp[k] = 0.4 damp[k] + 0.6 taps[k][i]; out[k][i] = damp[k] gain[k].
void dampPortable (float* damp, const float* gain, const LineBlock& taps, LineBlock& out, int from, int n) noexcept;

// The same with the eight lines in one AVX register; the same operations in the same
// order for each line, so the same bits. Call only where avxAvailable().
void dampAvx (float* damp, const float* gain, const LineBlock& taps, LineBlock& out, int n) noexcept;
bool avxAvailable() noexcept;

enum class DampPath
{
    portable,
    avx,
};

// Chosen once at start-up (AVX where the processor has it). Tests switch it to compare
// the paths; the engine only reads it.
DampPath dampPath() noexcept;
void useDampPath (DampPath path) noexcept;

// Samples 0..n-1 through the path in use.
void damp (float* damp, const float* gain, const LineBlock& taps, LineBlock& out, int n) noexcept;
} // namespace slg4::fxkernel
