/*
 * Turns a voice's control values into filter coefficients, computes the warmth coefficient, and
 * runs the filter-and-mix pass that adds every voice's dry chunk, filtered, to L and R. The pass
 * picks an SIMD lane version by processor level and voice count, or else the one-channel template
 * chosen through withType.
 */
#include "FilterCore.h"

#include <algorithm>
#include <cmath>

#include "DspMath.h"
#include "FilterLanes.h"
#include "InstructionSets.h"
#include "VoiceChunk.h"

namespace slg4::filt
{
void makeCoeffs (Coeffs& c, int filterType, float res, float drive, float g, float cutoff, float sr) noexcept
{
    // An out-of-range type becomes none, so the switch and the pass only ever see a known type.
    c.type = (filterType >= 0 && filterType < kNumFilterTypes) ? filterType : none;
    // Drive 0 gives 1 and 1; drive 1 gives 4 in and 2 out.
    c.driveIn = 1.0f + 3.0f * drive;
    c.driveOut = 1.0f + drive;

    // No default: a character without its case here fails to build (-Werror=switch).
    switch (static_cast<Type> (c.type))
    {
        case ladder:
        {
            // Resonance 1 gives k = 4 and make-up gain out = 3.
            c.k = 4.0f * res;
            c.G[0] = g / (1.0f + g);
            c.out = 1.0f + c.k / 2.0f;
            break;
        }
        case diode:
        {
            static constexpr float stageScale[4] = { 1.0f, 0.98f, 0.9f, 0.82f };
            c.k = 3.6f * res;
            for (int n = 0; n < 4; ++n)
            {
                const float ag = stageScale[n] * g;
                // With g = 1 the stages get 0.5, 0.495, 0.474 and 0.451.
                c.G[n] = ag / (1.0f + ag);
            }
            c.out = 1.0f + 0.35f * c.k;
            break;
        }
        case scream:
        case sweep:
        {
            // Damping runs from 2 at resonance 0 down to 0.04 at resonance 1.
            const float kd = 2.0f - 1.96f * res;
            c.a1 = 1.0f / (1.0f + g * (g + kd));
            c.a2 = g * c.a1;
            c.a3 = g * c.a2;
            break;
        }
        case comb:
        {
            // The control tick clamps the cutoff to 20 .. 0.45 sr (below 44.4 Hz to 0.45 sr);
            // the limits here only keep a stray value from becoming an out-of-range delay.
            const float period = sr / std::max (cutoff, 40.0f);
            // Compared as float before the cast so a huge or NaN period becomes 4096 instead of
            // overflowing; 48000 Hz at 1000 Hz gives 48.
            const int n = period < 4096.0f ? static_cast<int> (period) : 4096;
            c.delay = std::min (n, kCombSize - 1);
            if (c.delay < 3)
                c.delay = 2;
            c.combFb = 0.5f + 0.48f * res;
            break;
        }
        case none: break;
    }
}

float warmthCoeff (float warmth, float sr) noexcept
{
    // Warmth 0 gives 14000 Hz, warmth 1 about 2310 Hz; at 48 kHz the first gives a coefficient
    // near 0.16.
    const float fw = 14000.0f * std::exp2 (-2.6f * warmth);
    return std::exp (-dsp::kTwoPi * fw / sr);
}
} // namespace slg4::filt

namespace slg4::chunk
{
namespace
{
// The pass one channel at a time, the formula on float lanes. FilterType -1: the filter
// is switched off.
template <int FilterType>
void filterChannels (Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept
{
    // Each voice's current stretch index, moved on when the sample reaches that stretch's end.
    int cur[kGroup] {};
    for (int i = 0; i < len; ++i)
    {
        float outL = L[i];
        float outR = R[i];
        for (int g = 0; g < count; ++g)
        {
            Dry& d = dry[g];
            // A voice whose chunk ended before len adds nothing more.
            if (i >= d.count)
                continue;
            if (i == d.end[cur[g]])
                ++cur[g];
            const int s = cur[g];
            float l = d.lr[2 * i];
            float r = d.lr[2 * i + 1];
            // With FilterType -1 the dry sample is mixed unfiltered.
            if constexpr (FilterType >= 0)
            {
                Voice& v = *voices[g];
                filt::Channel left = filt::channelOf (v, 0);
                filt::Channel right = filt::channelOf (v, 1);
                // The Channel serves both as the filter state and as the comb line.
                l = filt::process<FilterType> (d.coeffs[s], left, left, l);
                r = filt::process<FilterType> (d.coeffs[s], right, right, r);
            }
            const float a = d.amp[2 * i];
            // Added voice by voice, in order, as the lane passes do, so both give the same bits.
            outL += l * a * d.panL[s] * level;
            outR += r * a * d.panR[s] * level;
        }
        L[i] = outL;
        R[i] = outR;
    }
}
} // namespace

void filterPass (const Patch& p, Voice* const* voices, Dry* dry, int count, float* L, float* R, int len) noexcept
{
    if (! p.filterOn)
        return filterChannels<-1> (voices, dry, count, p.level, L, R, len);

        // The lanes where they apply: one voice alone gains nothing from them, two fill an
        // SSE register.
#if SLG4_X86
    const cpu::Level level = cpu::active();
    // One voice gains nothing from lanes: AVX and AVX-512 need more than two voices, SSE more than
    // one.
    if (count > 2 && level >= cpu::Level::avx512)
        return filterLanesAvx512 (p.filter, voices, dry, count, p.level, L, R, len);
    if (count > 2 && level >= cpu::Level::avx)
        return filterLanesAvx (p.filter, voices, dry, count, p.level, L, R, len);
    if (count > 1 && level >= cpu::Level::sse)
        return filterLanesSse (p.filter, voices, dry, count, p.level, L, R, len);
#endif
    // Type none still applies the drive and the warmth low-pass.
    filt::withType (p.filter, [&] (auto type)
                    { filterChannels<decltype (type)::value> (voices, dry, count, p.level, L, R, len); });
}
} // namespace slg4::chunk
