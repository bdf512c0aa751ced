#pragma once

#include <cstdint>

// The engine's two sources of deterministic randomness.
namespace slg4
{
// Stateless 32-bit integer mix shared by the random wavetable spectra, the rhythm
// variation and the editor's rhythm lanes.
constexpr uint32_t hashMix (uint32_t x) noexcept
{
    const uint32_t h = (x ^ (x >> 15)) * 0x2c1b3c6du;
    return h ^ (h >> 12);
}

// One xorshift32 step (shifts 13, 17, 5); returns the new state.
constexpr uint32_t xorshiftStep (uint32_t& state) noexcept
{
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

// The unit value of a state: its low 24 bits times 2^-24, in [0, 1), exact in float.
constexpr float unitFromState (uint32_t state) noexcept
{
    return static_cast<float> (state & 0xffffffu) * (1.0f / 16777216.0f);
}
} // namespace slg4
