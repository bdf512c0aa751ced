#include "OscillatorKernels.h"

// The oscillator's vector kernel: eight samples of one unison voice per step, table
// reads by AVX2 gathers. Only the phase is advanced sample by sample (each sum depends
// on the one before); everything after it is the portable kernel's arithmetic lane by
// lane, so both kernels give the same bits. Compiled for AVX2 function by function and
// chosen at run time, so the engine still runs on processors without it.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#define SLG4_AVX2 __attribute__ ((target ("avx2")))

namespace slg4::osc
{
namespace
{
constexpr int kLanes = 8;

bool detectAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

// Decided once, before main, so that the audio thread never waits on it.
const bool haveAvx2 = detectAvx2();

SLG4_AVX2 inline __m256 floorSmall8 (__m256 x) noexcept
{
    const __m256 t = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x));
    return _mm256_sub_ps (t, _mm256_and_ps (_mm256_cmp_ps (t, x, _CMP_GT_OQ), _mm256_set1_ps (1.0f)));
}

// Lanes a warp cannot do in vector form (a power, a sine) go through the scalar code.
template <int M>
SLG4_AVX2 inline __m256 readPhase8 (__m256 p, const Tick& tick, const float* fm) noexcept
{
    if constexpr (M == bend)
    {
        alignas (32) float t[kLanes];
        _mm256_store_ps (t, p);
        for (float& x : t)
            x = readPhase<bend> (x, tick, 0.0f);
        return _mm256_load_ps (t);
    }
    else if constexpr (M == hardSync)
    {
        const __m256 x = _mm256_mul_ps (p, _mm256_set1_ps (tick.syncMul));
        return _mm256_sub_ps (x, floorSmall8 (x));
    }
    else if constexpr (M == mirror)
    {
        const __m256 two = _mm256_set1_ps (2.0f);
        const __m256 rising = _mm256_mul_ps (two, p);
        const __m256 falling = _mm256_sub_ps (two, rising);
        const __m256 t = _mm256_blendv_ps (falling, rising, _mm256_cmp_ps (p, _mm256_set1_ps (0.5f), _CMP_LT_OQ));
        return _mm256_add_ps (_mm256_mul_ps (t, _mm256_set1_ps (tick.mirrorScale)), _mm256_set1_ps (tick.mirrorOffset));
    }
    else if constexpr (M == phaseMod)
    {
        const __m256 x = _mm256_add_ps (p, _mm256_mul_ps (_mm256_set1_ps (tick.fmDepth), _mm256_loadu_ps (fm)));
        return _mm256_sub_ps (x, floorSmall8 (x));
    }
    else
    {
        (void) tick;
        (void) fm;
        return p;
    }
}

template <int M>
SLG4_AVX2 inline __m256 warpSample8 (__m256 y, const Tick& tick) noexcept
{
    if constexpr (M == fold)
    {
        alignas (32) float t[kLanes];
        _mm256_store_ps (t, y);
        for (float& x : t)
            x = warpSample<fold> (x, tick);
        return _mm256_load_ps (t);
    }
    else if constexpr (M == crush)
    {
        // roundHalfAway lane by lane: the magnitude's integer part, one more from a
        // fraction of a half, the sign back only for values below zero.
        const __m256 q = _mm256_set1_ps (tick.crushSteps);
        const __m256 x = _mm256_mul_ps (y, q);
        const __m256 negative = _mm256_cmp_ps (x, _mm256_setzero_ps(), _CMP_LT_OQ);
        const __m256 signBit = _mm256_set1_ps (-0.0f);
        const __m256 a = _mm256_blendv_ps (x, _mm256_xor_ps (x, signBit), negative);
        const __m256 t = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (a));
        const __m256 up = _mm256_cmp_ps (_mm256_sub_ps (a, t), _mm256_set1_ps (0.5f), _CMP_GE_OQ);
        const __m256 r = _mm256_blendv_ps (t, _mm256_add_ps (t, _mm256_set1_ps (1.0f)), up);
        return _mm256_div_ps (_mm256_blendv_ps (r, _mm256_xor_ps (r, signBit), negative), q);
    }
    else
    {
        (void) tick;
        return y;
    }
}

// One unison voice over a stretch of at most kControlInterval samples. fm, first, sl
// and sr hold kControlInterval floats each; lanes past ns compute on padding.
template <int M>
SLG4_AVX2 void unisonVoice8 (const Plan& plan, const Tick& tick, int u, float& phase, float hz0, float sampleRate,
                             const float* fm, float* first, float* sl, float* sr, int ns) noexcept
{
    const float fu = hz0 * tick.pitchFactor * plan.ratio[u];
    const float inc = dsp::limitPhaseStep (fu / sampleRate);
    const float* fa = framesFor (plan, tick, fu);
    const float* fb = fa + kFrameSize;

    alignas (32) float ph[kControlInterval]; // padding lanes read phase 0
    _mm256_store_ps (ph, _mm256_setzero_ps());
    _mm256_store_ps (ph + kLanes, _mm256_setzero_ps());
    // The phase only rises between wraps: run the sums, and only when the last one
    // reached 1 run them again with the wrap in place.
    float p = phase;
#pragma GCC unroll 8
    for (int i = 0; i < ns; ++i)
        ph[i] = p = p + inc;
    if (__builtin_expect (p >= 1.0f, 0))
    {
        p = phase;
        for (int i = 0; i < ns; ++i)
        {
            p += inc;
            if (p >= 1.0f)
                p = dsp::wrapPhase (p);
            ph[i] = p;
        }
    }
    phase = p;

    const __m256 wa = _mm256_set1_ps (tick.oneMinusW);
    const __m256 wb = _mm256_set1_ps (tick.w);
    const __m256 gb = _mm256_set1_ps (plan.blend[u]);
    const __m256 gl = _mm256_set1_ps (plan.gainL[u]);
    const __m256 gr = _mm256_set1_ps (plan.gainR[u]);
    const __m256i mask = _mm256_set1_epi32 (kFrameSize - 1);
    const __m256i one = _mm256_set1_epi32 (1);
    for (int i = 0; i < ns; i += kLanes)
    {
        const __m256 j = _mm256_mul_ps (readPhase8<M> (_mm256_load_ps (ph + i), tick, fm + i), _mm256_set1_ps (1024.0f));
        const __m256i ji = _mm256_cvttps_epi32 (j);
        const __m256 r = _mm256_sub_ps (j, _mm256_cvtepi32_ps (ji));
        const __m256i i0 = _mm256_and_si256 (ji, mask);
        const __m256i i1 = _mm256_and_si256 (_mm256_add_epi32 (ji, one), mask);
        const __m256 a0 = _mm256_i32gather_ps (fa, i0, 4);
        const __m256 a1 = _mm256_i32gather_ps (fa, i1, 4);
        const __m256 b0 = _mm256_i32gather_ps (fb, i0, 4);
        const __m256 b1 = _mm256_i32gather_ps (fb, i1, 4);
        const __m256 a = _mm256_add_ps (a0, _mm256_mul_ps (_mm256_sub_ps (a1, a0), r));
        const __m256 b = _mm256_add_ps (b0, _mm256_mul_ps (_mm256_sub_ps (b1, b0), r));
        __m256 y = warpSample8<M> (_mm256_add_ps (_mm256_mul_ps (a, wa), _mm256_mul_ps (b, wb)), tick);
        if (first != nullptr)
            _mm256_storeu_ps (first + i, y);
        y = _mm256_mul_ps (y, gb);
        _mm256_storeu_ps (sl + i, _mm256_add_ps (_mm256_loadu_ps (sl + i), _mm256_mul_ps (y, gl)));
        _mm256_storeu_ps (sr + i, _mm256_add_ps (_mm256_loadu_ps (sr + i), _mm256_mul_ps (y, gr)));
    }
}

template <int M>
SLG4_AVX2 void allVoices8 (const Plan& plan, const Tick& tick, float* phases, float hz0, float sampleRate,
                           const float* fm, float* first, float* sl, float* sr, int ns) noexcept
{
    for (int u = 0; u < plan.uni; ++u)
        unisonVoice8<M> (plan, tick, u, phases[u], hz0, sampleRate, fm, u == 0 ? first : nullptr, sl, sr, ns);
}

SLG4_AVX2 void renderVector (const Plan& plan, const Tick& tick, float* phases, float hz0, float sampleRate,
                             const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept
{
    alignas (32) float sl[kControlInterval];
    alignas (32) float sr[kControlInterval];
    alignas (32) float fm[kControlInterval];
    alignas (32) float first[kControlInterval];
    _mm256_store_ps (sl, _mm256_setzero_ps());
    _mm256_store_ps (sl + kLanes, _mm256_setzero_ps());
    _mm256_store_ps (sr, _mm256_setzero_ps());
    _mm256_store_ps (sr + kLanes, _mm256_setzero_ps());
    if (plan.mode == phaseMod)
    {
        std::fill (fm + ns, fm + kControlInterval, 0.0f);
        std::copy (fmSource, fmSource + ns, fm);
    }
    float* firstLanes = firstOut != nullptr ? first : nullptr;

    switch (plan.mode)
    {
        case bend:     allVoices8<bend> (plan, tick, phases, hz0, sampleRate, fm, firstLanes, sl, sr, ns); break;
        case hardSync: allVoices8<hardSync> (plan, tick, phases, hz0, sampleRate, fm, firstLanes, sl, sr, ns); break;
        case mirror:   allVoices8<mirror> (plan, tick, phases, hz0, sampleRate, fm, firstLanes, sl, sr, ns); break;
        case phaseMod: allVoices8<phaseMod> (plan, tick, phases, hz0, sampleRate, fm, firstLanes, sl, sr, ns); break;
        case fold:     allVoices8<fold> (plan, tick, phases, hz0, sampleRate, fm, firstLanes, sl, sr, ns); break;
        case crush:    allVoices8<crush> (plan, tick, phases, hz0, sampleRate, fm, firstLanes, sl, sr, ns); break;
        default:       allVoices8<plain> (plan, tick, phases, hz0, sampleRate, fm, firstLanes, sl, sr, ns); break;
    }

    if (firstOut != nullptr)
        std::copy (first, first + ns, firstOut);
    const __m256 g = _mm256_set1_ps (tick.gain);
    for (int i = 0; i < ns; i += kLanes)
    {
        _mm256_storeu_ps (outL + i, _mm256_add_ps (_mm256_loadu_ps (outL + i), _mm256_mul_ps (_mm256_load_ps (sl + i), g)));
        _mm256_storeu_ps (outR + i, _mm256_add_ps (_mm256_loadu_ps (outR + i), _mm256_mul_ps (_mm256_load_ps (sr + i), g)));
    }
}
} // namespace

bool vectorKernelAvailable() noexcept { return haveAvx2; }

void renderBlockVector (const Plan& plan, const Tick& tick, float* phases, float hz0, float sampleRate,
                        const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept
{
    if (! tick.sounding || ns < 1)
        return;
    renderVector (plan, tick, phases, hz0, sampleRate, fmSource, firstOut, outL, outR, ns);
}
} // namespace slg4::osc

#else

namespace slg4::osc
{
bool vectorKernelAvailable() noexcept { return false; }

void renderBlockVector (const Plan& plan, const Tick& tick, float* phases, float hz0, float sampleRate,
                        const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept
{
    renderBlockPortable (plan, tick, phases, &hz0, false, sampleRate, fmSource, firstOut, outL, outR, ns);
}
} // namespace slg4::osc

#endif
