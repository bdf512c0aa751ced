#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "DspMath.h"
#include "OscillatorCore.h"
#include "WarpMath.h"

// Per-sample pieces of the oscillator. The two kernels share withWarp, framesFor (the
// vector kernel's scalar paths) and the constants; readPhase and warpSample are the
// portable kernel's alone. The vector kernel in OscillatorAvx2.cpp is not compiled from
// this text: it restates these pieces in AVX2 intrinsics (readPhase8 and readPhases,
// warpSample8 and warpSamples, frameOffsets for framesFor), each naming its twin here,
// so a change to one is a change to both; the oscillator and voice reference tests hold
// them to the same bits at every instruction-set level.
namespace slg4::osc
{
// The band-limit levels count octaves of fu x k above this frequency: level 0 holds
// every harmonic, each level up half of them.
inline constexpr float kBandLimitBaseHz = 20.0f;

// Calls kernel with the plan's warp as a compile-time constant, a
// std::integral_constant<int, M>: the one place where a warp chooses its kernel.
// makePlan leaves only known warps in plan.mode; anything else reads plainly. Always
// inlined, so that each warp's kernel can inline into the caller, in whichever
// instruction set's region the caller and its lambda are compiled. No default: a warp
// without its case here fails to build (-Werror=switch).
template <class Kernel>
__attribute__ ((always_inline)) inline void withWarp (int mode, Kernel&& kernel)
{
    switch (static_cast<Mode> (mode))
    {
        case bend: kernel (std::integral_constant<int, bend> {}); return;
        case hardSync: kernel (std::integral_constant<int, hardSync> {}); return;
        case mirror: kernel (std::integral_constant<int, mirror> {}); return;
        case phaseMod: kernel (std::integral_constant<int, phaseMod> {}); return;
        case fold: kernel (std::integral_constant<int, fold> {}); return;
        case crush: kernel (std::integral_constant<int, crush> {}); return;
        case plain: break;
    }
    kernel (std::integral_constant<int, plain> {});
}

// Band-limit level m: floor(log2(max(fu x k / kBandLimitBaseHz, 1))) limited to 0..9;
// frame F there.
inline const float* framesFor (const Plan& plan, const Tick& tick, float fu) noexcept
{
    const int level =
        std::min (dsp::floorLog2AtLeastOne (std::max (fu * tick.band / kBandLimitBaseHz, 1.0f)), kTableLevels - 1);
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
        // The warps that leave the phase alone; a new warp says here which it is.
        static_assert (M == plain || M == fold || M == crush, "the read phase of every warp");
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
        // The warps that leave the sample alone; a new warp says here which it is.
        static_assert (M == plain || M == bend || M == hardSync || M == mirror || M == phaseMod,
                       "the sample warp of every warp");
        (void) tick;
        return y;
    }
}

} // namespace slg4::osc
