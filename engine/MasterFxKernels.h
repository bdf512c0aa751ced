#pragma once

#include <cstdint>

#include "Synth.h"

// The master chain runs stage by stage over stretches of up to kChunk samples. The
// stages whose work is the same for every sample (distortion, the chorus taps) and the
// reverb's damping filters (the same for every line) have an AVX form beside the
// portable one; both do the same operations in the same order, so they give the same bits.
namespace slg4::fxkernel
{
inline constexpr int kChunk = 64;

// One value per reverb line and sample, each line's samples contiguous.
using LineBlock = float[kReverbLines][kChunk];
// Where each line's run of taps starts.
using LineTaps = const float* [kReverbLines];

inline float saturate (float v, float gain, float makeup) noexcept
{
    // std::clamp (v * gain, -4, 4) as two selects; NaN passes through both.
    float c = v * gain;
    c = c < -4.0f ? -4.0f : c;
    c = 4.0f < c ? 4.0f : c;
    return c * (27.0f + c * c) / (27.0f + 9.0f * c * c) / makeup;
}

// Linear read of a chorus line of `length`, `delaySeconds` behind the write position.
inline float chorusTap (const float* line, int32_t length, int32_t writePos, float delaySeconds, float sr) noexcept
{
    float pos = (float) writePos - delaySeconds * sr;
    while (pos < 0.0f)
        pos += (float) length;
    const auto p0 = (int32_t) pos;
    const float fr = pos - (float) p0;
    // p0 lies in 0..length (length when rounding lands on it): wrap without dividing.
    const int32_t i0 = p0 >= length ? p0 - length : p0;
    const int32_t i1 = i0 + 1 >= length ? i0 + 1 - length : i0 + 1;
    return line[i0] * (1.0f - fr) + line[i1] * fr;
}

// The chorus's two taps for `n` samples from write position `pos` on (the samples already
// in the line), added to L and R: the left tap sweeps with +sweep, the right with -sweep.
struct ChorusTaps
{
    const float* line;
    int32_t length, pos;
    float sr, depth;
};

// Distortion of n samples in place.
void saturatePortable (float* v, int n, float gain, float makeup) noexcept;
void saturateAvx (float* v, int n, float gain, float makeup) noexcept;

void chorusTapsPortable (const ChorusTaps& c, const float* m, const float* sweep, float* L, float* R, int n) noexcept;
void chorusTapsAvx (const ChorusTaps& c, const float* m, const float* sweep, float* L, float* R, int n) noexcept;

// The reverb's damping filters for samples from..from+n-1, in sample order, for each
// line k: damp[k] = 0.4 damp[k] + 0.6 taps[k][i]; out[k][i] = damp[k] gain[k].
void dampPortable (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int from, int n) noexcept;
void dampAvx (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int n) noexcept;

// The AVX forms may run only where this is true.
bool avxAvailable() noexcept;

enum class Path
{
    portable,
    avx,
};

// Chosen once at start-up (AVX where the processor has it). Tests switch it to compare
// the paths; the engine only reads it.
Path path() noexcept;
void usePath (Path p) noexcept;
} // namespace slg4::fxkernel
