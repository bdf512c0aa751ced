/*
 * Renders one stretch of one oscillator with AVX2. renderBlockVector drops silent ticks and empty
 * stretches. renderVector then prepares zeroed, padded scratch sums and a padded copy of the FM
 * source, and picks the warp's template instance. allVoices8 runs unisonVoice8 for each unison
 * voice at one standing frequency hz0. Each voice lays out its phases for the stretch, then for
 * each group of eight lanes warps the phase, interpolates frames F and F+1 of its band-limit
 * level, warps the sample and adds it with its blend and pan gains. The sums are scaled by
 * tick.gain into outL/outR, and phases[u] carries each voice's phase to the next call.
 */
#include "OscillatorKernels.h"

// The oscillator's vector kernel: eight samples of one unison voice per step, table
// reads by AVX2 gathers. Only the phase is advanced sample by sample (each sum depends
// on the one before); everything after it is the portable kernel's arithmetic lane by
// lane, so both kernels give the same bits. Compiled for AVX2 function by function and
// chosen at run time, so the engine still runs on processors without it.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// Only functions marked this way are compiled with AVX2 instructions, so they may run only where
// vectorKernelAvailable returns true.
#define SLG4_AVX2 __attribute__ ((target ("avx2")))

namespace slg4::osc
{
namespace
{
constexpr int kLanes = 8;

// __builtin_cpu_init has to run first because this runs during static initialisation, before the
// CPU model data is otherwise set up.
bool detectAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

// Decided once, before main, so that the audio thread never waits on it.
const bool haveAvx2 = detectAvx2();

// Truncation rounds toward zero, so a negative non-integer comes out one too high and loses 1: x =
// -0.25 truncates to 0, which is above x, giving -1; x = 1.75 gives 1. Only for values whose
// truncation fits an int32.
SLG4_AVX2 inline __m256 floorSmall8 (__m256 x) noexcept
{
    const __m256 t = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x));
    return _mm256_sub_ps (t, _mm256_and_ps (_mm256_cmp_ps (t, x, _CMP_GT_OQ), _mm256_set1_ps (1.0f)));
}

// a + b x on four doubles.
SLG4_AVX2 inline __m256d term (double a, double b, __m256d x) noexcept
{
    return _mm256_add_pd (_mm256_set1_pd (a), _mm256_mul_pd (_mm256_set1_pd (b), x));
}

// warpmath::powUnit on eight lanes, four doubles at a time, operation for operation.
SLG4_AVX2 inline __m128 powUnit4 (__m128 mantissa, __m128i exponent, double e) noexcept
{
    using namespace warpmath;
    __m256d m = _mm256_cvtps_pd (mantissa);
    __m256d k = _mm256_cvtepi32_pd (exponent);
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d big = _mm256_cmp_pd (m, _mm256_set1_pd (kSqrt2), _CMP_GT_OQ);
    m = _mm256_blendv_pd (m, _mm256_mul_pd (m, _mm256_set1_pd (0.5)), big);
    k = _mm256_blendv_pd (k, _mm256_add_pd (k, one), big);
    const __m256d t = _mm256_div_pd (_mm256_sub_pd (m, one), _mm256_add_pd (m, one));
    const __m256d u = _mm256_mul_pd (t, t);
    const __m256d u2 = _mm256_mul_pd (u, u);
    const __m256d s01 = term (kLog2Series[0], kLog2Series[1], u);
    const __m256d s23 = term (kLog2Series[2], kLog2Series[3], u);
    const __m256d s = _mm256_add_pd (s01, _mm256_mul_pd (u2, _mm256_add_pd (s23, _mm256_mul_pd (u2, _mm256_set1_pd (kLog2Series[4])))));
    const __m256d y = _mm256_mul_pd (_mm256_set1_pd (e), _mm256_add_pd (k, _mm256_mul_pd (t, s)));
    // y is split into its nearest integer n (halves round up) and a remainder f in [-0.5, 0.5];
    // the polynomial gives 2^f and the exponent bits give 2^n.
    const __m256d n = _mm256_floor_pd (_mm256_add_pd (y, _mm256_set1_pd (0.5)));
    const __m256d f = _mm256_sub_pd (y, n);
    const __m256d f2 = _mm256_mul_pd (f, f);
    const __m256d f4 = _mm256_mul_pd (f2, f2);
    const __m256d p01 = term (kExp2Series[0], kExp2Series[1], f);
    const __m256d p23 = term (kExp2Series[2], kExp2Series[3], f);
    const __m256d p45 = term (kExp2Series[4], kExp2Series[5], f);
    const __m256d p67 = term (kExp2Series[6], kExp2Series[7], f);
    const __m256d p = _mm256_add_pd (
        _mm256_add_pd (p01, _mm256_mul_pd (f2, p23)),
        _mm256_mul_pd (f4, _mm256_add_pd (_mm256_add_pd (p45, _mm256_mul_pd (f2, p67)),
                                          _mm256_mul_pd (f4, _mm256_set1_pd (kExp2Series[8])))));
    // 2^n from its exponent bits; lanes below -150 are zero anyway (and n may be junk there).
    const __m256d tooSmall = _mm256_cmp_pd (y, _mm256_set1_pd (-150.0), _CMP_LT_OQ);
    const __m256d nSafe = _mm256_blendv_pd (n, _mm256_setzero_pd(), tooSmall);
    // n goes through int32 and is widened so the bias add and shift work on 64-bit lanes: n = -3
    // gives (1020 << 52), the bit pattern of 2^-3.
    const __m256i n64 = _mm256_cvtepi32_epi64 (_mm256_cvtpd_epi32 (nSafe));
    const __m256d scale = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_add_epi64 (n64, _mm256_set1_epi64x (1023)), 52));
    const __m256d r = _mm256_blendv_pd (_mm256_mul_pd (p, scale), _mm256_setzero_pd(), tooSmall);
    return _mm256_cvtpd_ps (r);
}

SLG4_AVX2 inline __m256 powUnit8 (__m256 x, float e) noexcept
{
    // The exponent field minus 127 and the mantissa bits under 1.0's exponent split x into 2^k x
    // m: 0.75 gives k = -1, m = 1.5. Zero and subnormal inputs give a meaningless split here,
    // which the final mask discards.
    const __m256i bits = _mm256_castps_si256 (x);
    const __m256i exponent = _mm256_sub_epi32 (_mm256_and_si256 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (0xff)),
                                               _mm256_set1_epi32 (127));
    const __m256 mantissa = _mm256_castsi256_ps (_mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x7fffff)),
                                                                  _mm256_set1_epi32 (0x3f800000)));
    const __m128 lo = powUnit4 (_mm256_castps256_ps128 (mantissa), _mm256_castsi256_si128 (exponent), e);
    const __m128 hi = powUnit4 (_mm256_extractf128_ps (mantissa, 1), _mm256_extracti128_si256 (exponent, 1), e);
    const __m256 r = _mm256_insertf128_ps (_mm256_castps128_ps256 (lo), hi, 1);
    // Below the smallest normal float (or NaN): 0, as in the scalar version.
    return _mm256_and_ps (r, _mm256_cmp_ps (x, _mm256_set1_ps (1.17549435e-38f), _CMP_GE_OQ));
}

// warpmath::sinSmall on eight lanes, four doubles at a time, operation for operation.
SLG4_AVX2 inline __m128 sinSmall4 (__m128 x) noexcept
{
    using namespace warpmath;
    // Reduces by the nearest multiple of pi: q = floor(x / pi + 0.5), r = x - q pi with pi in high
    // and low parts so r keeps its precision, and sin x = (-1)^q sin r. Example x = 4: q = 1, r =
    // 0.858, result -sin 0.858 = -0.757.
    const __m256d xd = _mm256_cvtps_pd (x);
    const __m256d q = _mm256_floor_pd (_mm256_add_pd (_mm256_mul_pd (xd, _mm256_set1_pd (kOneOverPi)), _mm256_set1_pd (0.5)));
    const __m256d r = _mm256_sub_pd (_mm256_sub_pd (xd, _mm256_mul_pd (q, _mm256_set1_pd (kPiHi))),
                                     _mm256_mul_pd (q, _mm256_set1_pd (kPiLo)));
    const __m256d w = _mm256_mul_pd (r, r);
    const __m256d w2 = _mm256_mul_pd (w, w);
    const __m256d w4 = _mm256_mul_pd (w2, w2);
    const __m256d a = term (kSinSeries[0], kSinSeries[1], w);
    const __m256d b = term (kSinSeries[2], kSinSeries[3], w);
    const __m256d c = term (kSinSeries[4], kSinSeries[5], w);
    const __m256d d = term (kSinSeries[6], kSinSeries[7], w);
    const __m256d s = _mm256_mul_pd (
        r, _mm256_add_pd (_mm256_add_pd (a, _mm256_mul_pd (w2, b)),
                          _mm256_mul_pd (w4, _mm256_add_pd (_mm256_add_pd (c, _mm256_mul_pd (w2, d)),
                                                            _mm256_mul_pd (w4, _mm256_set1_pd (kSinSeries[8]))))));
    // An odd quotient flips the sign.
    const __m256i one = _mm256_set1_epi64x (1);
    const __m256i quotient = _mm256_cvtepi32_epi64 (_mm256_cvtpd_epi32 (q));
    const __m256d odd = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (quotient, one), one));
    return _mm256_cvtpd_ps (_mm256_blendv_pd (s, _mm256_sub_pd (_mm256_setzero_pd(), s), odd));
}

SLG4_AVX2 inline __m256 sinSmall8 (__m256 x) noexcept
{
    // Arguments beyond the limit (never from the fold) go through the scalar version.
    const __m256 magnitude = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x);
    // The vector path is taken only when all eight lane compares pass; a NaN lane fails its
    // compare and sends the group to the scalar loop.
    if (_mm256_movemask_ps (_mm256_cmp_ps (magnitude, _mm256_set1_ps (warpmath::kSinLimit), _CMP_LE_OQ)) != 0xff)
    {
        // Aligned to 32 because the store and load below require it.
        alignas (32) float t[kLanes];
        _mm256_store_ps (t, x);
        for (float& v : t)
            v = warpmath::sinSmall (v);
        return _mm256_load_ps (t);
    }
    const __m128 lo = sinSmall4 (_mm256_castps256_ps128 (x));
    const __m128 hi = sinSmall4 (_mm256_extractf128_ps (x, 1));
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (lo), hi, 1);
}

// The lane-wise twin of readPhase; both sides of each p < 0.5 choice are computed and blendv keeps
// the one its mask selects.
template <int M>
SLG4_AVX2 inline __m256 readPhase8 (__m256 p, const Tick& tick, const float* fm) noexcept
{
    if constexpr (M == bend)
    {
        const __m256 half = _mm256_set1_ps (0.5f);
        const __m256 two = _mm256_set1_ps (2.0f);
        const __m256 low = _mm256_cmp_ps (p, half, _CMP_LT_OQ);
        const __m256 rising = _mm256_mul_ps (two, p);
        // blendv takes its second operand where the mask is set: 2p below one half, 2 - 2p from
        // one half up.
        const __m256 base = _mm256_blendv_ps (_mm256_sub_ps (two, rising), rising, low);
        const __m256 w = _mm256_mul_ps (half, powUnit8 (base, tick.bendExp));
        return _mm256_blendv_ps (_mm256_sub_ps (_mm256_set1_ps (1.0f), w), w, low);
    }
    else if constexpr (M == hardSync)
    {
        // Keeps the fraction of p x syncMul: with syncMul 3.1, p = 0.3 reads 0.93 and p = 0.5
        // reads 0.55.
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
        // Reads eight FM samples at fm + i unaligned; renderVector zero-pads fm past ns, so
        // padding lanes read p itself.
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
    // 1.57f must stay equal to kFoldQuarterTurn for the kernels to agree bit for bit.
    if constexpr (M == fold)
        return sinSmall8 (_mm256_mul_ps (_mm256_mul_ps (y, _mm256_set1_ps (tick.foldMul)), _mm256_set1_ps (1.57f)));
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
        // Example x = -2.5: a = 2.5 truncates to 2, the fraction 0.5 rounds up to 3, and the sign
        // comes back as -3 before dividing by q.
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
    // The voice's frequency is fixed over the stretch, so its step and band-limit level are worked
    // out once. Example: fu = 440 at 48000 Hz is a step of about 0.00917 before
    // dsp::limitPhaseStep.
    const float fu = hz0 * tick.pitchFactor * plan.ratio[u];
    const float inc = dsp::limitPhaseStep (fu / sampleRate);
    // Frames of a level lie kFrameSize apart, so frame F + 1 starts right after frame F.
    const float* fa = framesFor (plan, tick, fu);
    const float* fb = fa + kFrameSize;

    // Zeroing the first two groups gives lanes past ns in the last group they can reach a finite
    // phase to read.
    alignas (32) float ph[kControlInterval]; // padding lanes read phase 0
    _mm256_store_ps (ph, _mm256_setzero_ps());
    _mm256_store_ps (ph + kLanes, _mm256_setzero_ps());
    // The phase only rises between wraps: run the sums, and only when the last one
    // reached 1 run them again with the wrap in place.
    float p = phase;
    if (ns == kControlInterval) // the usual full stretch, unrolled
    {
#pragma GCC unroll 16
        for (int i = 0; i < kControlInterval; ++i)
            ph[i] = p = p + inc;
    }
    else
    {
        for (int i = 0; i < ns; ++i)
            ph[i] = p = p + inc;
    }
    if (__builtin_expect (p >= 1.0f, 0))
    {
        // Reruns the same adds from the saved phase, wrapping at each crossing, so every sample
        // matches the per-sample sequence. Example: phase 0.99 and step 0.02 reach 1.01 at sample
        // 0, which is wrapped here.
        p = phase;
        for (int i = 0; i < ns; ++i)
        {
            p += inc;
            if (p >= 1.0f)
                p = dsp::wrapPhase (p);
            ph[i] = p;
        }
    }
    // The voice's phase after the last real sample carries over to the next stretch.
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
        // i1 is the next index under the kFrameSize - 1 mask, which assumes kFrameSize is a power
        // of two; at a frame's last index the interpolation reads the frame's first sample. r is
        // the fraction between the two.
        const __m256 j = _mm256_mul_ps (readPhase8<M> (_mm256_load_ps (ph + i), tick, fm + i), _mm256_set1_ps (1024.0f));
        const __m256i ji = _mm256_cvttps_epi32 (j);
        const __m256 r = _mm256_sub_ps (j, _mm256_cvtepi32_ps (ji));
        const __m256i i0 = _mm256_and_si256 (ji, mask);
        const __m256i i1 = _mm256_and_si256 (_mm256_add_epi32 (ji, one), mask);
        // Scale 4 turns each float index into a byte offset.
        const __m256 a0 = _mm256_i32gather_ps (fa, i0, 4);
        const __m256 a1 = _mm256_i32gather_ps (fa, i1, 4);
        const __m256 b0 = _mm256_i32gather_ps (fb, i0, 4);
        const __m256 b1 = _mm256_i32gather_ps (fb, i1, 4);
        // Each frame is interpolated by r, then the two frames are crossfaded by 1 - w and w.
        const __m256 a = _mm256_add_ps (a0, _mm256_mul_ps (_mm256_sub_ps (a1, a0), r));
        const __m256 b = _mm256_add_ps (b0, _mm256_mul_ps (_mm256_sub_ps (b1, b0), r));
        __m256 y = warpSample8<M> (_mm256_add_ps (_mm256_mul_ps (a, wa), _mm256_mul_ps (b, wb)), tick);
        // Only the first unison voice gets first, and it gets the sample after the warp but before
        // the blend and pan gains.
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
    // Voices add into sl/sr in index order; the order of the float sums is part of the bits both
    // kernels share.
    for (int u = 0; u < plan.uni; ++u)
        unisonVoice8<M> (plan, tick, u, phases[u], hz0, sampleRate, fm, u == 0 ? first : nullptr, sl, sr, ns);
}

SLG4_AVX2 void renderVector (const Plan& plan, const Tick& tick, float* phases, float hz0, float sampleRate,
                             const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept
{
    // first is not initialised: its lanes past ns hold junk, and only the first ns are copied out.
    alignas (32) float sl[kControlInterval];
    alignas (32) float sr[kControlInterval];
    alignas (32) float fm[kControlInterval];
    alignas (32) float first[kControlInterval];
    _mm256_store_ps (sl, _mm256_setzero_ps());
    _mm256_store_ps (sl + kLanes, _mm256_setzero_ps());
    _mm256_store_ps (sr, _mm256_setzero_ps());
    _mm256_store_ps (sr + kLanes, _mm256_setzero_ps());
    // Only the FM warp reads fm; the other modes pass it unread.
    if (plan.mode == phaseMod)
    {
        std::fill (fm + ns, fm + kControlInterval, 0.0f);
        std::copy (fmSource, fmSource + ns, fm);
    }
    float* firstLanes = firstOut != nullptr ? first : nullptr;

    // Any mode without a case here renders plainly, as withWarp does.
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
    // Whole groups are added, so entries of outL/outR past ns up to the group's end get the
    // padding lanes' sums.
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
    // A silent tick or an empty stretch leaves the outputs and phases untouched.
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
    // Passes hz0 as a one-entry frequency array, with gliding false to say it holds over the
    // stretch.
    renderBlockPortable (plan, tick, phases, &hz0, false, sampleRate, fmSource, firstOut, outL, outR, ns);
}
} // namespace slg4::osc

#endif
