#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Patch.h"

// The voice's three envelopes: linear attack, exponential decay to the sustain level,
// exponential release. The per-sample factors depend on the patch and the sample rate
// only, so a render call makes them once.
namespace slg4::env
{
inline constexpr int32_t idle = 0;
inline constexpr int32_t attack = 1;
inline constexpr int32_t decay = 2;   // decay and sustain
inline constexpr int32_t release = 4;

struct Coeffs
{
    float attackStep = 0.0f;
    float decayMul = 0.0f;
    float releaseMul = 0.0f;
    float sustain = 0.0f;
};

inline Coeffs coeffsFor (const EnvP& e, float sr) noexcept
{
    Coeffs c;
    c.attackStep = 1.0f / std::max (e.A * sr, 1.0f);
    c.decayMul = std::exp (-4.6f / std::max (e.D * sr, 1.0f));
    c.releaseMul = std::exp (-4.6f / std::max (e.R * sr, 1.0f));
    c.sustain = e.S;
    return c;
}

inline void step (float& level, int32_t& stage, const Coeffs& c, bool gate) noexcept
{
    switch (stage)
    {
        case attack:
            level += c.attackStep;
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = decay;
            }
            break;
        case decay:
            level = c.sustain + (level - c.sustain) * c.decayMul;
            if (! gate)
                stage = release;
            break;
        case release:
            level *= c.releaseMul;
            if (level < 0.00001f)
            {
                level = 0.0f;
                stage = idle;
            }
            break;
        default:
            break;
    }
}

// Steps an envelope over up to ns samples, writing each new level to out (when not
// null). Stops after the sample that makes it idle when stopWhenIdle is set; returns
// the number of samples stepped. A held decay that no longer moves (the level has
// reached the sustain level, or the nearest float to it) is not stepped sample by
// sample: every further step would give the same level.
inline int run (float& level, int32_t& stage, const Coeffs& c, bool gate, int ns, float* out, bool stopWhenIdle) noexcept
{
    const bool holds = stage == idle
                       || (stage == decay && gate && c.sustain + (level - c.sustain) * c.decayMul == level);
    if (holds)
    {
        if (out != nullptr)
            std::fill (out, out + ns, level);
        return ns;
    }
    for (int i = 0; i < ns; ++i)
    {
        step (level, stage, c, gate);
        if (out != nullptr)
            out[i] = level;
        if (stopWhenIdle && stage == idle)
            return i + 1;
    }
    return ns;
}
} // namespace slg4::env
