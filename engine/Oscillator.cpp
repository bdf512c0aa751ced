/*
 * Renders one wavetable oscillator with up to kMaxUnison detuned unison voices. makePlan turns
 * patch settings into per-voice ratios, pans and blends, and makeTick turns each control tick's
 * position, warp amount, pitch and level into a Tick. renderBlock then adds a stretch of samples
 * into the outputs. The caller keeps one phase per unison voice across calls, and the portable and
 * AVX2 kernels must stay bit-identical.
 */
#include "OscillatorCore.h"

#include <algorithm>
#include <cmath>

#include "DspMath.h"
#include "OscillatorKernels.h"

namespace slg4::osc
{
void makePlan (Plan& plan, const OscP& o, const std::vector<Table>& tables, bool isB) noexcept
{
    plan.table = nullptr;
    if (! tables.empty())
    {
        // An out-of-range index is clamped to the nearest table; a table shorter than
        // kTableSamples leaves table null, and makeTick then treats the oscillator as silent.
        const int t = std::clamp (o.table, 0, static_cast<int> (tables.size()) - 1);
        if (tables[static_cast<size_t> (t)].samples.size() >= static_cast<size_t> (kTableSamples))
            plan.table = tables[static_cast<size_t> (t)].samples.data();
    }

    // Unknown warps fall back to plain, and oscillator B cannot use phase modulation, so it plays
    // plain instead.
    plan.mode = (o.warp >= 0 && o.warp < kNumWarps) ? o.warp : plain;
    if (isB && plan.mode == phaseMod)
        plan.mode = plain;
    plan.syncBand = o.warp == hardSync;

    const int n = std::min (o.uni, kMaxUnison);
    // Counts below two, including zero and negative ones, give a single voice.
    plan.uni = n < 2 ? 1 : n;
    plan.pitchBase = o.fine * 0.01f + o.semi;
    plan.octave = static_cast<float> (o.oct);
    plan.rootOfUni = std::sqrt (static_cast<float> (plan.uni));

    for (int u = 0; u < plan.uni; ++u)
    {
        // s spreads the voices evenly over [-1, 1]: with three voices s is -1, 0, 1, so the outer
        // voices sit detune / 2 semitones below and above the centre and pan by width to either
        // side.
        const float s = plan.uni >= 2 ? 2.0f * static_cast<float> (u) / static_cast<float> (plan.uni - 1) - 1.0f : 0.0f;
        plan.ratio[u] = std::exp2 (o.detune * s * 0.5f / 12.0f);
        plan.gainL[u] = 1.0f - s * o.width;
        plan.gainR[u] = 1.0f + s * o.width;
        // Voice 0 always plays at full level, the others at the blend amount.
        plan.blend[u] = u == 0 ? 1.0f : o.blend;
    }
}

void makeTick (Tick& tick, const Plan& plan, const OscP& o, float pos, float warpAmt, float pitch, float level) noexcept
{
    tick.sounding = level > 0.001f && o.on && plan.table != nullptr;
    // NaN equals no frequency, so stepsHz matches nothing until makeSteps writes it again.
    tick.stepsHz = std::numeric_limits<float>::quiet_NaN();
    if (! tick.sounding)
        return;

    const float exponent = (plan.pitchBase + pitch) / 12.0f + plan.octave;
    // exp2 is recomputed only when the exponent changes; semi 7, fine 0, pitch 0 and oct 1 give
    // 7/12 + 1 and a factor of about 3.0.
    if (exponent != tick.pitchExponent)
    {
        tick.pitchExponent = exponent;
        tick.pitchFactor = std::exp2 (exponent);
    }

    const float x = dsp::clampSafe (pos, 0.0f, 1.0f) * static_cast<float> (kFrameSteps);
    // pos 1 gives the last frame index with w 1, so the frame after it is read at full weight.
    tick.frame = std::min (static_cast<int> (x), kFrameSteps - 1);
    tick.w = x - static_cast<float> (tick.frame);
    tick.oneMinusW = 1.0f - tick.w;

    // Only the constants of the plan's own warp are read. No default: a warp without its
    // case here fails to build (-Werror=switch).
    const float a = dsp::clampSafe (warpAmt, 0.0f, 1.0f);
    tick.band = 1.0f;
    switch (static_cast<Mode> (plan.mode))
    {
        case bend: tick.bendExp = 1.0f + 2.85f * a; break;
        case hardSync: tick.syncMul = 1.0f + 7.0f * a; break;
        case mirror:
            tick.mirrorScale = 1.0f - 0.5f * a;
            tick.mirrorOffset = 0.25f * a;
            break;
        case phaseMod: tick.fmDepth = 0.3f * a; break;
        case fold: tick.foldMul = 1.0f + 4.0f * a; break;
        // crushSteps runs from 256 levels at amount 0 down to 4 at amount 1.
        case crush: tick.crushSteps = std::exp2 (8.0f - 6.0f * a); break;
        case plain: break;
    }
    // Sync multiplies the read frequency by syncMul, so the band-limit level is raised by the same
    // factor.
    if (plan.syncBand)
        tick.band = 1.0f + 7.0f * a;
    // Dividing by sqrt(uni) gives four voices half the level each.
    tick.gain = level / plan.rootOfUni;
}

void makeSteps (Tick& tick, const Plan& plan, float hz, float sampleRate) noexcept
{
    // Only the vector kernel reads them.
    if (tick.sounding && vectorKernelInUse())
        makeStepsVector (tick, plan, hz, sampleRate);
}

namespace
{
// One unison voice over the stretch, added into the per-sample sums sl and sr. The
// loop keeps the phase in a register; its only chain from sample to sample is one add.
// OscillatorAvx2.cpp restates it in intrinsics, piece by piece: change both.
template <int M, bool Glide>
void unisonVoice (const Plan& plan, const Tick& tick, int u, float& phase, const float* hz, float sampleRate,
                  const float* fmSource, float* firstOut, float* sl, float* sr, int ns) noexcept
{
    const float ratio = plan.ratio[u];
    const float gl = plan.gainL[u];
    const float gr = plan.gainR[u];
    const float gb = plan.blend[u];
    const float wa = tick.oneMinusW;
    const float wb = tick.w;

    float fu = hz[0] * tick.pitchFactor * ratio;
    float inc = dsp::limitPhaseStep (fu / sampleRate);
    const float* fa = framesFor (plan, tick, fu);
    float ph = phase;

    for (int i = 0; i < ns; ++i)
    {
        if constexpr (Glide)
        {
            fu = hz[i] * tick.pitchFactor * ratio;
            inc = dsp::limitPhaseStep (fu / sampleRate);
            fa = framesFor (plan, tick, fu);
        }
        const float* fb = fa + kFrameSize;

        ph += inc;
        if (__builtin_expect (ph >= 1.0f, 0))
            ph = dsp::wrapPhase (ph);
        // The masks wrap both indices into the frame, so the last sample interpolates towards the
        // first.
        const float j = readPhase<M> (ph, tick, M == phaseMod ? fmSource[i] : 0.0f) * static_cast<float> (kFrameSize);
        const int32_t ji = static_cast<int32_t> (j);
        const float r = j - static_cast<float> (ji);
        const int i0 = ji & (kFrameSize - 1);
        const int i1 = (ji + 1) & (kFrameSize - 1);
        const float a = fa[i0] + (fa[i1] - fa[i0]) * r;
        const float b = fb[i0] + (fb[i1] - fb[i0]) * r;
        float y = warpSample<M> (a * wa + b * wb, tick);
        // firstOut receives voice 0's warped sample before its blend and pan gains.
        if (firstOut != nullptr)
            firstOut[i] = y;
        y *= gb;
        sl[i] += y * gl;
        sr[i] += y * gr;
    }
    phase = ph;
}

template <int M>
void allVoices (const Plan& plan, const Tick& tick, float* phases, const float* hz, bool gliding, float sampleRate,
                const float* fmSource, float* firstOut, float* sl, float* sr, int ns) noexcept
{
    for (int u = 0; u < plan.uni; ++u)
    {
        float* first = u == 0 ? firstOut : nullptr;
        if (gliding)
            unisonVoice<M, true> (plan, tick, u, phases[u], hz, sampleRate, fmSource, first, sl, sr, ns);
        else
            unisonVoice<M, false> (plan, tick, u, phases[u], hz, sampleRate, fmSource, first, sl, sr, ns);
    }
}
} // namespace

void renderBlockPortable (const Plan& plan, const Tick& tick, float* phases, const float* hz, bool gliding,
                          float sampleRate, const float* fmSource, float* firstOut, float* outL, float* outR,
                          int ns) noexcept
{
    if (! tick.sounding || ns < 1)
        return;

    // The sums hold kControlInterval samples, so ns must not exceed it; the outputs are added to,
    // not overwritten.
    float sl[kControlInterval] {};
    float sr[kControlInterval] {};
    // withWarp turns the run-time mode into a template argument, so each warp gets its own loop.
    withWarp (plan.mode,
              [&] (auto warp) {
                  allVoices<decltype (warp)::value> (plan, tick, phases, hz, gliding, sampleRate, fmSource, firstOut,
                                                     sl, sr, ns);
              });

    for (int i = 0; i < ns; ++i)
    {
        outL[i] += sl[i] * tick.gain;
        outR[i] += sr[i] * tick.gain;
    }
}

void renderBlock (const Plan& plan, const Tick& tick, float* phases, const float* hz, bool gliding, float sampleRate,
                  const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept
{
    if (vectorKernelInUse())
        renderBlockVector (plan, tick, phases, hz, gliding, sampleRate, fmSource, firstOut, outL, outR, ns);
    else
        renderBlockPortable (plan, tick, phases, hz, gliding, sampleRate, fmSource, firstOut, outL, outR, ns);
}
} // namespace slg4::osc
