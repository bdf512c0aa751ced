#pragma once

#include <algorithm>
#include <cmath>

#include "DspMath.h"
#include "OscillatorCore.h"
#include "WarpMath.h"

// Per-sample pieces of the oscillator shared by its portable and vector kernels.
namespace slg4::osc
{
// The band-limit levels count octaves of fu x k above this frequency: level 0 holds
// every harmonic, each level up half of them.
inline constexpr float kBandLimitBaseHz = 20.0f;

// Band-limit level m: floor(log2(max(fu x k / kBandLimitBaseHz, 1))) limited to 0..9;
// frame F there.
inline const float* framesFor (const Plan& plan, const Tick& tick, float fu) noexcept
{
    const int level = std::min (dsp::floorLog2AtLeastOne (std::max (fu * tick.band / kBandLimitBaseHz, 1.0f)),
                                kTableLevels - 1);
    return plan.table + level * kLevelSize + tick.frame * kFrameSize;
}

template <int M>
inline float readPhase (float p, const Tick& tick, float fmSource) noexcept
{
    if constexpr (M == bend)
        return p < 0.5f ? 0.5f * warpmath::powUnit (2.0f * p, tick.bendExp)
                        : 1.0f - 0.5f * warpmath::powUnit (2.0f - 2.0f * p, tick.bendExp);
    else if constexpr (M == hardSync)
    {
        const float x = p * tick.syncMul;
        return x - dsp::floorSmall (x);
    }
    else if constexpr (M == mirror)
    {
        const float t = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
        return t * tick.mirrorScale + tick.mirrorOffset;
    }
    else if constexpr (M == phaseMod)
    {
        const float x = p + tick.fmDepth * fmSource;
        return x - dsp::floorSmall (x);
    }
    else
    {
        (void) tick;
        (void) fmSource;
        return p;
    }
}

// The fold's sine argument per unit of sample at no warp amount: about a quarter turn,
// so that a full-scale sample just reaches the sine's crest.
inline constexpr float kFoldQuarterTurn = 1.57f;

template <int M>
inline float warpSample (float y, const Tick& tick) noexcept
{
    if constexpr (M == fold)
        return warpmath::sinSmall (y * tick.foldMul * kFoldQuarterTurn);
    else if constexpr (M == crush)
        return dsp::roundHalfAway (y * tick.crushSteps) / tick.crushSteps;
    else
    {
        (void) tick;
        return y;
    }
}

} // namespace slg4::osc
