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
inline constexpr int32_t decay = 2; // decay and sustain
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
        default: break;
    }
}

// Steps an envelope over up to ns samples, writing each new level to out (when not
// null). Stops after the sample that makes it idle when stopWhenIdle is set; returns
// the number of samples stepped. The same steps as `step`, sample by sample, with one
// loop per stage. A held decay that no longer moves (the level has reached the sustain
// level, or the nearest float to it) is not stepped: every step would give that level.
inline int run (float& level, int32_t& stage, const Coeffs& c, bool gate, int ns, float* out,
                bool stopWhenIdle) noexcept
{
    // Locals: `out` could alias the level or the coefficients as far as the compiler knows.
    float lv = level;
    const float sustain = c.sustain;
    int i = 0;
    while (i < ns)
    {
        if (stage == decay && gate)
        {
            const float mul = c.decayMul;
            if (sustain + (lv - sustain) * mul == lv)
            {
                if (out != nullptr)
                    std::fill (out + i, out + ns, lv);
                break;
            }
            if (out != nullptr)
                for (; i < ns; ++i)
                    out[i] = lv = sustain + (lv - sustain) * mul;
            else
                for (; i < ns; ++i)
                    lv = sustain + (lv - sustain) * mul;
            break;
        }
        if (stage == release)
        {
            const float mul = c.releaseMul;
            for (; i < ns; ++i)
            {
                lv *= mul;
                if (lv < 0.00001f)
                    break;
                if (out != nullptr)
                    out[i] = lv;
            }
            if (i == ns)
                break;
            lv = 0.0f; // below the floor: the envelope ends with this sample
            stage = idle;
            if (out != nullptr)
                out[i] = lv;
            ++i;
            if (stopWhenIdle)
                break;
            continue;
        }
        if (stage == idle)
        {
            if (out != nullptr)
                std::fill (out + i, out + ns, lv);
            break;
        }
        // Attack, or the last decay step before the release: one sample at a time.
        step (lv, stage, c, gate);
        if (out != nullptr)
            out[i] = lv;
        ++i;
    }
    level = lv;
    return stopWhenIdle && stage == idle ? i : ns;
}
// Whether a held decay still moves: a step would change the level.
inline bool decayMoves (float level, int32_t stage, const Coeffs& c, bool gate) noexcept
{
    return stage == decay && gate && c.sustain + (level - c.sustain) * c.decayMul != level;
}

// The three envelopes over ns samples, as run would step them one after another (the
// first writing out and possibly ending the voice). Where all three, or the second and
// third, are in a held decay that still moves (a sustained note), their steps run in one
// loop: each level's chain of dependent steps then overlaps the others. Returns the
// number of samples stepped.
inline int runThree (float* level, int32_t* stage, const Coeffs* c, bool gate, int ns, float* out) noexcept
{
    if (decayMoves (level[0], stage[0], c[0], gate) && decayMoves (level[1], stage[1], c[1], gate)
        && decayMoves (level[2], stage[2], c[2], gate))
    {
        float a = level[0], b = level[1], d = level[2];
        const float sa = c[0].sustain, sb = c[1].sustain, sd = c[2].sustain;
        const float ma = c[0].decayMul, mb = c[1].decayMul, md = c[2].decayMul;
        for (int i = 0; i < ns; ++i)
        {
            out[i] = a = sa + (a - sa) * ma;
            b = sb + (b - sb) * mb;
            d = sd + (d - sd) * md;
        }
        level[0] = a;
        level[1] = b;
        level[2] = d;
        return ns;
    }
    ns = run (level[0], stage[0], c[0], gate, ns, out, true);
    if (decayMoves (level[1], stage[1], c[1], gate) && decayMoves (level[2], stage[2], c[2], gate))
    {
        // The other two alone (the first has reached its sustain level or another stage).
        float b = level[1], d = level[2];
        const float sb = c[1].sustain, sd = c[2].sustain;
        const float mb = c[1].decayMul, md = c[2].decayMul;
        for (int i = 0; i < ns; ++i)
        {
            b = sb + (b - sb) * mb;
            d = sd + (d - sd) * md;
        }
        level[1] = b;
        level[2] = d;
        return ns;
    }
    run (level[1], stage[1], c[1], gate, ns, nullptr, false);
    run (level[2], stage[2], c[2], gate, ns, nullptr, false);
    return ns;
}
} // namespace slg4::env
