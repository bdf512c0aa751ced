#pragma once

#include <cstdint>
#include <cstring>

// Small exact helpers for the voice's hot loops. Each gives the same result as the
// plain library call for the inputs the voice feeds it, without a library call.
namespace slg4::dsp
{
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

// clamp that also maps NaN to lo, so a stray NaN never reaches an index.
inline float clampSafe (float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// floor for |x| < 2^31 (exact: the integer part of a float is a float).
inline float floorSmall (float x) noexcept
{
    const float t = static_cast<float> (static_cast<int32_t> (x));
    return t > x ? t - 1.0f : t;
}

// Rounds halves away from zero, like std::round, for |x| < 2^31.
inline float roundHalfAway (float x) noexcept
{
    const float a = x < 0.0f ? -x : x;
    const float t = static_cast<float> (static_cast<int32_t> (a));
    const float r = (a - t >= 0.5f) ? t + 1.0f : t;
    return x < 0.0f ? -r : r;
}

// floor(log2(x)) for x >= 1, read from the exponent bits; NaN and infinity give 128.
inline int floorLog2AtLeastOne (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return static_cast<int> ((bits >> 23) & 0xffu) - 127;
}

// Removes the whole integer part of a phase that reached 1 or more. Phases stay
// below 2^25 because increments are limited to kMaxPhaseStep.
inline float wrapPhase (float p) noexcept { return p >= 1.0f ? p - static_cast<float> (static_cast<int32_t> (p)) : p; }

// An increment at or above 2^24 cycles per sample lands every phase on a whole
// number anyway; limiting it there keeps the phase finite and the integer part
// representable, whatever the pitch modulation does.
inline constexpr float kMaxPhaseStep = 16777216.0f;

inline float limitPhaseStep (float inc) noexcept
{
    return inc < kMaxPhaseStep ? inc : kMaxPhaseStep; // NaN fails the test: limited too
}
} // namespace slg4::dsp
