#include "InstructionSets.h"
#include "OscillatorKernels.h"

// The oscillator's vector kernel: eight samples of one unison voice per step, table
// reads by AVX2 gathers. Only the phase is advanced sample by sample (each sum depends
// on the one before); everything after it does the portable kernel's operations lane by
// lane, so both kernels give the same bits. The bend and fold warps, whose power and
// sine are long chains of dependent steps, run the blocks of two unison voices side by
// side so that the chains overlap. Compiled for AVX2 (the region below) and chosen at
// run time, so the engine still runs on processors without it.
//
// Unlike the filter pass and the master chain, this kernel is not a lane formula compiled
// again: it restates the portable kernel in intrinsics (the phase sums and their wrap,
// the warps, the table read and blend, the band-limit level, the step limit, the unison
// gains). Each function below names its portable twin; change both together. The
// oscillator kernel tests and VoiceReferenceTest compare the two at every level.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

SLG4_BEGIN_AVX2_FUNCTIONS

#include "Transpose8.h"

namespace slg4::osc
{
namespace
{
constexpr int kLanes = 8;

// The wrap of phases in [0, 2): p - 1 where p >= 1 (exact there), else p. The sums of
// all unison voices wait on it sample after sample, so its latency is what counts: the
// sign of p - 1 picks, which spares a comparison on the way. Portable twin:
// dsp::wrapPhase (DspMath.h), as unisonVoice (Oscillator.cpp) applies it.
inline __m256 wrapByBlend (__m256 p) noexcept
{
    const __m256 q = _mm256_sub_ps (p, _mm256_set1_ps (1.0f));
    return _mm256_blendv_ps (q, p, q);
}

// The same in one instruction of AVX-512DQ/VL: p - floor(p) (vreduceps, rounding down,
// no fraction bits kept, precision exception suppressed), exact for p in [0, 2). Written
// in assembly so that the kernel around it stays an AVX2 kernel; used only where the
// processor has it.
inline __m256 wrapByReduceInstruction (__m256 p) noexcept
{
    __m256 r;
    asm("vreduceps $0x09, %1, %0" : "=x"(r) : "x"(p));
    return r;
}

// The wrap of phases in [0, 2) in the form of the level in use.
inline __m256 wrapPhases (__m256 p) noexcept
{
    return cpu::active() >= cpu::Level::avx512 ? wrapByReduceInstruction (p) : wrapByBlend (p);
}

// Portable twin: dsp::floorSmall (DspMath.h).
inline __m256 floorSmall8 (__m256 x) noexcept
{
    const __m256 t = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x));
    return _mm256_sub_ps (t, _mm256_and_ps (_mm256_cmp_ps (t, x, _CMP_GT_OQ), _mm256_set1_ps (1.0f)));
}

// a + b x on four doubles: the terms of warpmath::series9 and powUnit (WarpMath.h).
inline __m256d term (double a, double b, __m256d x) noexcept
{
    return _mm256_add_pd (_mm256_set1_pd (a), _mm256_mul_pd (_mm256_set1_pd (b), x));
}

// The table at eight read phases: frame fa and the frame after it, each read between
// two neighbouring samples, then the two frames blended with weights wa and wb. With
// LaneFrames (a glide that crosses band-limit levels) each lane has its own frames:
// offs holds them as offsets from fa. Portable twin: the read and blend from j to
// a x wa + b x wb in unisonVoice (Oscillator.cpp).
template <bool LaneFrames>
inline __m256 readFramePair8 (const float* fa, const int32_t* offs, __m256 phase, __m256 wa, __m256 wb) noexcept
{
    const float* fb = fa + kFrameSize;
    const __m256i mask = _mm256_set1_epi32 (kFrameSize - 1);
    const __m256 j = _mm256_mul_ps (phase, _mm256_set1_ps (static_cast<float> (kFrameSize)));
    const __m256i ji = _mm256_cvttps_epi32 (j);
    const __m256 r = _mm256_sub_ps (j, _mm256_cvtepi32_ps (ji));
    __m256i i0 = _mm256_and_si256 (ji, mask);
    __m256i i1 = _mm256_and_si256 (_mm256_add_epi32 (ji, _mm256_set1_epi32 (1)), mask);
    if constexpr (LaneFrames)
    {
        const __m256i o = _mm256_load_si256 (reinterpret_cast<const __m256i*> (offs));
        i0 = _mm256_add_epi32 (i0, o);
        i1 = _mm256_add_epi32 (i1, o);
    }
    else
        (void) offs;
    const __m256 a0 = _mm256_i32gather_ps (fa, i0, 4);
    const __m256 a1 = _mm256_i32gather_ps (fa, i1, 4);
    const __m256 b0 = _mm256_i32gather_ps (fb, i0, 4);
    const __m256 b1 = _mm256_i32gather_ps (fb, i1, 4);
    const __m256 a = _mm256_add_ps (a0, _mm256_mul_ps (_mm256_sub_ps (a1, a0), r));
    const __m256 b = _mm256_add_ps (b0, _mm256_mul_ps (_mm256_sub_ps (b1, b0), r));
    return _mm256_add_ps (_mm256_mul_ps (a, wa), _mm256_mul_ps (b, wb));
}

// Portable twins: warpmath::series9 and series7 (WarpMath.h), operation for operation.
inline __m256d series9 (const double* c, __m256d x, __m256d x2, __m256d x4) noexcept
{
    const __m256d p01 = term (c[0], c[1], x);
    const __m256d p23 = term (c[2], c[3], x);
    const __m256d p45 = term (c[4], c[5], x);
    const __m256d p67 = term (c[6], c[7], x);
    return _mm256_add_pd (_mm256_add_pd (p01, _mm256_mul_pd (x2, p23)),
                          _mm256_mul_pd (x4, _mm256_add_pd (_mm256_add_pd (p45, _mm256_mul_pd (x2, p67)),
                                                            _mm256_mul_pd (x4, _mm256_set1_pd (c[8])))));
}
inline __m256d series7 (const double* c, __m256d x, __m256d x2, __m256d x4) noexcept
{
    const __m256d p01 = term (c[0], c[1], x);
    const __m256d p23 = term (c[2], c[3], x);
    const __m256d p45 = term (c[4], c[5], x);
    return _mm256_add_pd (_mm256_add_pd (p01, _mm256_mul_pd (x2, p23)),
                          _mm256_mul_pd (x4, _mm256_add_pd (p45, _mm256_mul_pd (x2, _mm256_set1_pd (c[6])))));
}

// The power and the sine below run on H groups of four doubles at once, each step for
// every group before the next step: their long chains of dependent operations then
// overlap, where one group after another would wait out each chain's latency.
#define SLG4_EACH(h, H) _Pragma ("GCC unroll 8") for (int h = 0; h < H; ++h)

// Portable twin: warpmath::powUnit (WarpMath.h) on 4H lanes, operation for operation:
// the mantissa comes already halved where it lies above sqrt 2, and the exponent raised
// to match.
template <int H>
inline void powUnitGroups (const __m128* mantissa, const __m128i* exponent, double e, __m128* out) noexcept
{
    using namespace warpmath;
    const __m256d one = _mm256_set1_pd (1.0);
    __m256d m[H], k[H], t[H], u[H], u2[H], s[H], y[H], biased[H], f[H], f2[H], f4[H], p[H];
    SLG4_EACH (h, H)
    {
        m[h] = _mm256_cvtps_pd (mantissa[h]);
        k[h] = _mm256_cvtepi32_pd (exponent[h]);
    }
    SLG4_EACH (h, H)
    t[h] = _mm256_div_pd (_mm256_sub_pd (m[h], one), _mm256_add_pd (m[h], one));
    SLG4_EACH (h, H)
    u[h] = _mm256_mul_pd (t[h], t[h]);
    SLG4_EACH (h, H)
    u2[h] = _mm256_mul_pd (u[h], u[h]);
    SLG4_EACH (h, H)
    s[h] = _mm256_add_pd (term (kLog2Fit[0], kLog2Fit[1], u[h]),
                          _mm256_mul_pd (u2[h], term (kLog2Fit[2], kLog2Fit[3], u[h])));
    SLG4_EACH (h, H)
    y[h] = _mm256_mul_pd (_mm256_set1_pd (e), _mm256_add_pd (k[h], _mm256_mul_pd (t[h], s[h])));
    SLG4_EACH (h, H)
    {
        biased[h] = _mm256_add_pd (y[h], _mm256_set1_pd (kRoundBias));
        f[h] = _mm256_sub_pd (y[h], _mm256_sub_pd (biased[h], _mm256_set1_pd (kRoundBias)));
    }
    SLG4_EACH (h, H)
    {
        f2[h] = _mm256_mul_pd (f[h], f[h]);
        f4[h] = _mm256_mul_pd (f2[h], f2[h]);
    }
    SLG4_EACH (h, H)
    p[h] = series7 (kExp2Fit, f[h], f2[h], f4[h]);
    // 2^n from the exponent bits in biased. Lanes below -150 are zero anyway (and their
    // scale may be junk).
    SLG4_EACH (h, H)
    {
        const __m256d tooSmall = _mm256_cmp_pd (y[h], _mm256_set1_pd (-150.0), _CMP_LT_OQ);
        const __m256d scale = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (biased[h]), 52));
        const __m256d r = _mm256_blendv_pd (_mm256_mul_pd (p[h], scale), _mm256_setzero_pd(), tooSmall);
        out[h] = _mm256_cvtpd_ps (r);
    }
}

// Portable twin: warpmath::powUnit (WarpMath.h) on the 8B lanes of x.
template <int B>
inline void powUnitBlocks (__m256* x, float e) noexcept
{
    __m128 mantissa[2 * B], out[2 * B];
    __m128i exponent[2 * B];
    SLG4_EACH (b, B)
    {
        // Mantissa m in [1, 2) and exponent k, and where m is above sqrt 2 (from 0x3504f4
        // on in the mantissa bits) m / 2 and k + 1 instead: both exact, on the bits.
        const __m256i bits = _mm256_castps_si256 (x[b]);
        const __m256i fraction = _mm256_and_si256 (bits, _mm256_set1_epi32 (0x7fffff));
        const __m256i big = _mm256_cmpgt_epi32 (fraction, _mm256_set1_epi32 (0x3504f3));
        const __m256i ex = _mm256_sub_epi32 (
            _mm256_sub_epi32 (_mm256_and_si256 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (0xff)), big),
            _mm256_set1_epi32 (127));
        const __m256i top =
            _mm256_sub_epi32 (_mm256_set1_epi32 (0x3f800000), _mm256_and_si256 (big, _mm256_set1_epi32 (0x800000)));
        const __m256 mant = _mm256_castsi256_ps (_mm256_or_si256 (fraction, top));
        mantissa[2 * b] = _mm256_castps256_ps128 (mant);
        mantissa[2 * b + 1] = _mm256_extractf128_ps (mant, 1);
        exponent[2 * b] = _mm256_castsi256_si128 (ex);
        exponent[2 * b + 1] = _mm256_extracti128_si256 (ex, 1);
    }
    powUnitGroups<2 * B> (mantissa, exponent, e, out);
    SLG4_EACH (b, B)
    {
        const __m256 r = _mm256_insertf128_ps (_mm256_castps128_ps256 (out[2 * b]), out[2 * b + 1], 1);
        // Below the smallest normal float (or NaN): 0, as in the scalar version.
        x[b] = _mm256_and_ps (r, _mm256_cmp_ps (x[b], _mm256_set1_ps (1.17549435e-38f), _CMP_GE_OQ));
    }
}

// Portable twin: warpmath::sinSmall (WarpMath.h) on 4H lanes, operation for operation.
template <int H>
inline void sinSmallGroups (const __m128* x, __m128* out) noexcept
{
    using namespace warpmath;
    __m256d q[H], r[H], w[H], w2[H], w4[H], s[H];
    SLG4_EACH (h, H)
    {
        const __m256d xd = _mm256_cvtps_pd (x[h]);
        q[h] = _mm256_floor_pd (_mm256_add_pd (_mm256_mul_pd (xd, _mm256_set1_pd (kOneOverPi)), _mm256_set1_pd (0.5)));
        r[h] = _mm256_sub_pd (_mm256_sub_pd (xd, _mm256_mul_pd (q[h], _mm256_set1_pd (kPiHi))),
                              _mm256_mul_pd (q[h], _mm256_set1_pd (kPiLo)));
    }
    SLG4_EACH (h, H)
    {
        w[h] = _mm256_mul_pd (r[h], r[h]);
        w2[h] = _mm256_mul_pd (w[h], w[h]);
        w4[h] = _mm256_mul_pd (w2[h], w2[h]);
    }
    SLG4_EACH (h, H)
    s[h] = _mm256_mul_pd (r[h], series9 (kSinSeries, w[h], w2[h], w4[h]));
    // An odd quotient flips the sign.
    SLG4_EACH (h, H)
    {
        const __m256i one = _mm256_set1_epi64x (1);
        const __m256i quotient = _mm256_cvtepi32_epi64 (_mm256_cvtpd_epi32 (q[h]));
        const __m256d odd = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (quotient, one), one));
        out[h] = _mm256_cvtpd_ps (_mm256_blendv_pd (s[h], _mm256_sub_pd (_mm256_setzero_pd(), s[h]), odd));
    }
}

// Portable twin: warpmath::sinSmall (WarpMath.h) on the 8B lanes of x.
template <int B>
inline void sinSmallBlocks (__m256* x) noexcept
{
    // Arguments beyond the limit (never from the fold) go through the scalar version.
    __m256 within = _mm256_castsi256_ps (_mm256_set1_epi32 (-1));
    SLG4_EACH (b, B)
    {
        const __m256 magnitude = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x[b]);
        within = _mm256_and_ps (within, _mm256_cmp_ps (magnitude, _mm256_set1_ps (warpmath::kSinLimit), _CMP_LE_OQ));
    }
    if (_mm256_movemask_ps (within) != 0xff)
    {
        alignas (32) float t[kLanes];
        SLG4_EACH (b, B)
        {
            _mm256_store_ps (t, x[b]);
            for (float& v : t)
                v = warpmath::sinSmall (v);
            x[b] = _mm256_load_ps (t);
        }
        return;
    }
    __m128 halves[2 * B], out[2 * B];
    SLG4_EACH (b, B)
    {
        halves[2 * b] = _mm256_castps256_ps128 (x[b]);
        halves[2 * b + 1] = _mm256_extractf128_ps (x[b], 1);
    }
    sinSmallGroups<2 * B> (halves, out);
    SLG4_EACH (b, B)
    x[b] = _mm256_insertf128_ps (_mm256_castps128_ps256 (out[2 * b]), out[2 * b + 1], 1);
}

// The read phase of eight lanes for the sync, mirror and FM warps. Portable twin:
// readPhase<M> (OscillatorKernels.h).
template <int M>
inline __m256 readPhase8 (__m256 p, const Tick& tick, const float* fm) noexcept
{
    if constexpr (M == hardSync)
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
        // The warps that leave the phase alone (the bend's phases are readPhases' own).
        static_assert (M == plain || M == fold || M == crush, "the read phase of every warp");
        (void) tick;
        (void) fm;
        return p;
    }
}

// The read phases of 8B lanes, in place; the bend's powers of all blocks together.
// Portable twin: readPhase<M> (OscillatorKernels.h).
template <int M, int B>
inline void readPhases (__m256* p, const Tick& tick, const float* fm) noexcept
{
    if constexpr (M == bend)
    {
        const __m256 half = _mm256_set1_ps (0.5f);
        const __m256 two = _mm256_set1_ps (2.0f);
        __m256 low[B], w[B];
        SLG4_EACH (b, B)
        {
            low[b] = _mm256_cmp_ps (p[b], half, _CMP_LT_OQ);
            const __m256 rising = _mm256_mul_ps (two, p[b]);
            w[b] = _mm256_blendv_ps (_mm256_sub_ps (two, rising), rising, low[b]);
        }
        powUnitBlocks<B> (w, tick.bendExp);
        SLG4_EACH (b, B)
        {
            const __m256 v = _mm256_mul_ps (half, w[b]);
            p[b] = _mm256_blendv_ps (_mm256_sub_ps (_mm256_set1_ps (1.0f), v), v, low[b]);
        }
    }
    else
    {
        SLG4_EACH (b, B)
        p[b] = readPhase8<M> (p[b], tick, fm + b * kLanes);
    }
}

// The crush warp on eight samples. Portable twin: warpSample<crush> (OscillatorKernels.h)
// with dsp::roundHalfAway (DspMath.h).
template <int M>
inline __m256 warpSample8 (__m256 y, const Tick& tick) noexcept
{
    if constexpr (M == crush)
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
        // The warps that leave the sample alone (the fold's sines are warpSamples' own).
        static_assert (M == plain || M == bend || M == hardSync || M == mirror || M == phaseMod,
                       "the sample warp of every warp");
        (void) tick;
        return y;
    }
}

// The sample warps of 8B lanes, in place; the fold's sines of all blocks together.
// Portable twin: warpSample<M> (OscillatorKernels.h).
template <int M, int B>
inline void warpSamples (__m256* y, const Tick& tick) noexcept
{
    if constexpr (M == fold)
    {
        SLG4_EACH (b, B)
        y[b] = _mm256_mul_ps (_mm256_mul_ps (y[b], _mm256_set1_ps (tick.foldMul)), _mm256_set1_ps (kFoldQuarterTurn));
        sinSmallBlocks<B> (y);
    }
    else
    {
        SLG4_EACH (b, B)
        y[b] = warpSample8<M> (y[b], tick);
    }
}

// The stretch's left and right sums over the unison voices, samples 0..7 and 8..15: held
// in registers from the first unison voice to the last.
struct Sums
{
    __m256 l[2];
    __m256 r[2];
};

// acc += y x blend x gain on both sides, for unison voice u's block h. Portable twin:
// the unison gains at the end of unisonVoice's loop (Oscillator.cpp).
__attribute__ ((always_inline)) inline void addVoice (const Plan& plan, int u, int h, __m256 y, Sums& acc) noexcept
{
    y = _mm256_mul_ps (y, _mm256_set1_ps (plan.blend[u]));
    acc.l[h] = _mm256_add_ps (acc.l[h], _mm256_mul_ps (y, _mm256_set1_ps (plan.gainL[u])));
    acc.r[h] = _mm256_add_ps (acc.r[h], _mm256_mul_ps (y, _mm256_set1_ps (plan.gainR[u])));
}

// Eight lanes of one unison voice: its frames and its first sample within the stretch
// (with frames per lane: their offsets from frames).
struct Block
{
    int u = 0;
    int at = 0;
    const float* frames = nullptr;
    const int32_t* offs = nullptr;
    const float* phases = nullptr; // the block's eight phases
};

// The samples of B blocks from their phases, added into the sums block by block (and
// the first unison voice's into first). Portable twin: unisonVoice's loop after the
// phase sum (Oscillator.cpp).
template <int M, bool LaneFrames, int B>
__attribute__ ((always_inline)) inline void readBlocks (const Plan& plan, const Tick& tick, const Block* blocks,
                                                        const float* fm, float* first, Sums& acc) noexcept
{
    const __m256 wa = _mm256_set1_ps (tick.oneMinusW);
    const __m256 wb = _mm256_set1_ps (tick.w);
    __m256 v[B];
    SLG4_EACH (b, B)
    v[b] = _mm256_load_ps (blocks[b].phases);
    readPhases<M, B> (v, tick, fm + blocks[0].at);
    SLG4_EACH (b, B)
    v[b] = readFramePair8<LaneFrames> (blocks[b].frames, blocks[b].offs, v[b], wa, wb);
    warpSamples<M, B> (v, tick);
    SLG4_EACH (b, B)
    {
        const int u = blocks[b].u;
        const int i = blocks[b].at;
        if (first != nullptr && u == 0)
            _mm256_storeu_ps (first + i, v[b]);
        addVoice (plan, u, i / kLanes, v[b], acc);
    }
}

// The frames of the band-limit level for frequencies fu, lane by lane, as offsets from
// the table's start. Portable twin: framesFor (OscillatorKernels.h).
inline __m256i frameOffsets (__m256 fu, const Tick& tick) noexcept
{
    static_assert (kLevelSize == 1 << 15, "levels are 2^15 samples apart");
    const __m256 x =
        _mm256_max_ps (_mm256_set1_ps (1.0f), _mm256_div_ps (_mm256_mul_ps (fu, _mm256_set1_ps (tick.band)),
                                                             _mm256_set1_ps (kBandLimitBaseHz)));
    const __m256i level = _mm256_min_epi32 (
        _mm256_sub_epi32 (_mm256_and_si256 (_mm256_srli_epi32 (_mm256_castps_si256 (x), 23), _mm256_set1_epi32 (0xff)),
                          _mm256_set1_epi32 (127)),
        _mm256_set1_epi32 (kTableLevels - 1));
    return _mm256_add_epi32 (_mm256_slli_epi32 (level, 15), _mm256_set1_epi32 (tick.frame * kFrameSize));
}

// Whether a stretch's sixteen frame offsets are all the same.
inline bool sameThroughout (const int32_t* offs) noexcept
{
    const __m256i first = _mm256_set1_epi32 (offs[0]);
    const __m256i a = _mm256_cmpeq_epi32 (_mm256_load_si256 (reinterpret_cast<const __m256i*> (offs)), first);
    const __m256i b = _mm256_cmpeq_epi32 (_mm256_load_si256 (reinterpret_cast<const __m256i*> (offs + kLanes)), first);
    return _mm256_movemask_epi8 (_mm256_and_si256 (a, b)) == -1;
}

// The increment of a standing pitch: the same at every sample of the stretch.
struct StandingStep
{
    float inc;
    float operator[] (int) const noexcept { return inc; }
};

// Advances one unison voice's phase over ns samples by inc[i] at sample i (a StandingStep,
// or a stretch of increments while the pitch glides), writing each new phase to ph
// (lanes past ns read 0). The phase only rises between wraps: the sums run plainly, and
// only when the last one reached 1 they run again with the wrap in place. Taken by
// reference, a stretch of increments stays an array that the compiler keeps in registers.
// Portable twin: the phase sum and wrap in unisonVoice (Oscillator.cpp).
template <class Steps>
inline void sumPhases (float& phase, const Steps& inc, float* ph, int ns) noexcept
{
    _mm256_store_ps (ph, _mm256_setzero_ps());
    _mm256_store_ps (ph + kLanes, _mm256_setzero_ps());
    float p = phase;
    if (ns == kControlInterval) // the usual full stretch, unrolled
    {
#pragma GCC unroll 16
        for (int i = 0; i < kControlInterval; ++i)
            ph[i] = p = p + inc[i];
    }
    else
    {
        for (int i = 0; i < ns; ++i)
            ph[i] = p = p + inc[i];
    }
    if (__builtin_expect (p >= 1.0f, 0))
    {
        p = phase;
        for (int i = 0; i < ns; ++i)
        {
            p += inc[i];
            if (p >= 1.0f)
                p = dsp::wrapPhase (p);
            ph[i] = p;
        }
    }
    phase = p;
}

// Advances unison voice u's phase over ns samples at the standing frequency hz0, writing
// each new phase to ph (lanes past ns read 0); returns the frames its band-limit level reads.
// Portable twin: unisonVoice's frequency, step and frames before its loop (Oscillator.cpp).
inline const float* runPhases (const Plan& plan, const Tick& tick, int u, float& phase, float hz0, float sampleRate,
                               float* ph, int ns) noexcept
{
    const bool made = tick.hasStepsFor (hz0, sampleRate);
    const float fu = hz0 * tick.pitchFactor * plan.ratio[u];
    const float inc = made ? tick.step[u] : dsp::limitPhaseStep (fu / sampleRate);
    sumPhases (phase, StandingStep { inc }, ph, ns);
    return made ? plan.table + tick.frameOffset[u] : framesFor (plan, tick, fu);
}

// Phase steps for the frequencies fu, limited (min_ps returns its second operand, the
// limit, for NaN). Portable twin: dsp::limitPhaseStep (DspMath.h) of fu / sampleRate.
inline __m256 phaseSteps (__m256 fu, float sampleRate) noexcept
{
    return _mm256_min_ps (_mm256_div_ps (fu, _mm256_set1_ps (sampleRate)), _mm256_set1_ps (dsp::kMaxPhaseStep));
}

// The same for a gliding stretch: hz holds kControlInterval frequencies (those past ns
// repeat the last), and every sample has its own increment and band-limit level. offs
// receives each lane's frames as offsets from the table's start; the table is returned.
// Portable twin: the Glide branch of unisonVoice's loop (Oscillator.cpp).
inline const float* runGlidingPhases (const Plan& plan, const Tick& tick, int u, float& phase, const float* hz,
                                      float sampleRate, float* ph, int32_t* offs, int ns) noexcept
{
    alignas (32) float inc[kControlInterval];
    const __m256 factor = _mm256_set1_ps (tick.pitchFactor);
    const __m256 ratio = _mm256_set1_ps (plan.ratio[u]);
    for (int i = 0; i < kControlInterval; i += kLanes)
    {
        // fu, its limited increment and its level, lane by lane as framesFor does.
        const __m256 fu = _mm256_mul_ps (_mm256_mul_ps (_mm256_load_ps (hz + i), factor), ratio);
        _mm256_store_ps (inc + i, phaseSteps (fu, sampleRate));
        _mm256_store_si256 (reinterpret_cast<__m256i*> (offs + i), frameOffsets (fu, tick));
    }
    sumPhases (phase, inc, ph, ns);
    return plan.table;
}

// Block h (samples 8h .. 8h + 7) of unison voice u in the other modes. Portable twin:
// unisonVoice's loop after the phase sum (Oscillator.cpp).
template <int M, bool LaneFrames>
__attribute__ ((always_inline)) inline void plainBlock (const Plan& plan, const Tick& tick, int u, int h,
                                                        const float* fa, const int32_t* offs, const float* ph,
                                                        const float* fm, float* first, Sums& acc) noexcept
{
    const int i = h * kLanes;
    const __m256 wa = _mm256_set1_ps (tick.oneMinusW);
    const __m256 wb = _mm256_set1_ps (tick.w);
    const __m256 y = warpSample8<M> (
        readFramePair8<LaneFrames> (fa, offs + i, readPhase8<M> (_mm256_load_ps (ph + i), tick, fm + i), wa, wb), tick);
    if (first != nullptr && u == 0)
        _mm256_storeu_ps (first + i, y);
    addVoice (plan, u, h, y, acc);
}

// Each unison voice's phase step and frames (as an offset from the table's start) at the
// standing frequency hz0, one lane per voice, as runPhases and framesFor make them.
// Portable twin: unisonVoice's frequency, step and frames before its loop (Oscillator.cpp).
inline void unisonSteps (const Plan& plan, const Tick& tick, float hz0, float sampleRate, __m256& inc,
                         __m256i& offsets) noexcept
{
    const __m256 fu = _mm256_mul_ps (_mm256_set1_ps (hz0 * tick.pitchFactor), _mm256_loadu_ps (plan.ratio));
    inc = phaseSteps (fu, sampleRate);
    offsets = frameOffsets (fu, tick);
}

// frames[u]: the table at unison voice u's offset, lane u of offsets.
inline void framesAt (const Plan& plan, __m256i offsets, const float** frames) noexcept
{
    alignas (32) int32_t offset[kLanes];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (offset), offsets);
    for (int u = 0; u < plan.uni; ++u)
        frames[u] = plan.table + offset[u];
}

// Lanes whose value lies in [0, 1).
inline __m256 inUnitRange (__m256 v) noexcept
{
    return _mm256_and_ps (_mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_GE_OQ),
                          _mm256_cmp_ps (v, _mm256_set1_ps (1.0f), _CMP_LT_OQ));
}

// The increments of a standing pitch, one lane per unison voice: the same at every sample.
struct StandingLanes
{
    __m256 inc;
    __m256 at (int, int) const noexcept { return inc; }
    void halfDone (const Plan&, int) const noexcept {}
};

// The increments of a gliding stretch (hz: kControlInterval frequencies), one lane per
// unison voice, made sample by sample as runGlidingPhases makes them. Whether every one
// lies in [0, 1) gathers in within; with laneFrames each sample's frames, as offsets
// from the table's start, go to offs[u] for voice u, half by half.
struct GlidingLanes
{
    // within starts with the test of the phases.
    GlidingLanes (const Tick& t, const float* frequencies, __m256 ratios, float rate, bool frames,
                  int32_t (*offsets)[kControlInterval], __m256 phases) noexcept
        : tick (t),
          hz (frequencies),
          ratio (ratios),
          sampleRate (rate),
          laneFrames (frames),
          offs (offsets),
          within (inUnitRange (phases))
    {
    }

    const Tick& tick;
    const float* hz;
    const __m256 ratio;
    const float sampleRate;
    const bool laneFrames;
    int32_t (*const offs)[kControlInterval];
    __m256 within;
    __m256 rows[kLanes]; // the half's frame offsets, a row per sample

    // The increments of sample i of half h.
    __m256 at (int h, int i) noexcept
    {
        const __m256 fu = _mm256_mul_ps (_mm256_set1_ps (hz[h * kLanes + i] * tick.pitchFactor), ratio);
        const __m256 inc = phaseSteps (fu, sampleRate);
        within = _mm256_and_ps (within, inUnitRange (inc));
        if (laneFrames)
            rows[i] = _mm256_castsi256_ps (frameOffsets (fu, tick));
        return inc;
    }

    // Half h's frame offsets, a row per voice.
    void halfDone (const Plan& plan, int h) noexcept
    {
        if (! laneFrames)
            return;
        simd::transpose8 (rows);
        for (int u = 0; u < plan.uni; ++u)
            _mm256_store_ps (reinterpret_cast<float*> (offs[u] + h * kLanes), rows[u]);
    }
};

// The phase sums of every unison voice at once, one lane per voice, from the phases p by
// the increments steps.at (h, i) gives for sample i of half h (a StandingLanes or a
// GlidingLanes, told by halfDone when a half is summed): the sixteen dependent sums then
// cost as much for eight voices as for one. Each sum wraps as wrapPhase would where every
// phase and increment lies in [0, 1) (a phase that reaches 1 is then below 2, and p - 1
// is exact there). ph[u] receives voice u's phases (those past ns run on, up to the end
// of their eight). Portable twin: the phase sum and wrap in unisonVoice (Oscillator.cpp).
template <class Steps>
inline void sumAllPhases (const Plan& plan, __m256 p, Steps& steps, float (*ph)[kControlInterval], int ns) noexcept
{
    static_assert (kMaxUnison == kLanes, "one lane per unison voice");
    __m256 rows[2][kLanes];
    // Half by half: the first half's reads can start while the second half's sums run.
    const int halves = ns > kLanes ? 2 : 1;
    for (int h = 0; h < halves; ++h)
    {
        SLG4_EACH (i, kLanes)
        rows[h][i] = p = wrapPhases (_mm256_add_ps (p, steps.at (h, i)));
        simd::transpose8 (rows[h]);
        for (int u = 0; u < plan.uni; ++u)
            _mm256_store_ps (ph[u] + h * kLanes, rows[h][u]);
        steps.halfDone (plan, h);
    }
}

// Every unison voice's phases over the stretch at once (sumAllPhases), at the standing
// frequency hz0. Taken when every phase and every increment lies in [0, 1); false, with
// nothing done, otherwise. ph[u] receives voice u's phases, frames[u] its frames.
inline bool runAllPhases (const Plan& plan, const Tick& tick, float* phases, float hz0, float sampleRate,
                          float (*ph)[kControlInterval], const float** frames, int ns) noexcept
{
    // Increments and band-limit levels, made ahead or here (lanes past the unison count
    // compute on whatever they hold).
    __m256 inc;
    __m256i offsets;
    if (tick.hasStepsFor (hz0, sampleRate))
    {
        inc = _mm256_load_ps (tick.step);
        offsets = _mm256_load_si256 (reinterpret_cast<const __m256i*> (tick.frameOffset));
    }
    else
        unisonSteps (plan, tick, hz0, sampleRate, inc, offsets);
    __m256 p = _mm256_loadu_ps (phases);
    const int within = _mm256_movemask_ps (_mm256_and_ps (inUnitRange (inc), inUnitRange (p)));
    const int voices = (1 << plan.uni) - 1;
    if ((within & voices) != voices)
        return false;
    framesAt (plan, offsets, frames);

    StandingLanes steps { inc };
    sumAllPhases (plan, p, steps, ph, ns);
    for (int u = 0; u < plan.uni; ++u)
        phases[u] = ph[u][ns - 1];
    return true;
}

// runAllPhases for a gliding stretch (hz: kControlInterval frequencies, those past ns
// repeating the last): every sample has its own increments and band-limit levels, as
// runGlidingPhases makes them. Where every voice keeps one level through the stretch,
// steady becomes true and frames[u] receives voice u's frames; otherwise offs[u]
// receives its frames per sample, as offsets from the table's start.
inline bool runAllGlidingPhases (const Plan& plan, const Tick& tick, float* phases, const float* hz, float sampleRate,
                                 float (*ph)[kControlInterval], int32_t (*offs)[kControlInterval], const float** frames,
                                 bool& steady, int ns) noexcept
{
    const __m256 ratio = _mm256_loadu_ps (plan.ratio);
    const __m256 p = _mm256_loadu_ps (phases);

    // A lane's level rises (or falls) with the frequency, so every sample's level lies
    // between those of the stretch's lowest and highest frequency. Where the two agree in
    // every lane (a glide seldom crosses a level), that is every sample's level, and the
    // division per sample and lane is spared.
    float lowest = hz[0], highest = hz[0];
    for (int i = 1; i < kControlInterval; ++i)
    {
        lowest = std::min (lowest, hz[i]);
        highest = std::max (highest, hz[i]);
    }
    const __m256i low = frameOffsets (_mm256_mul_ps (_mm256_set1_ps (lowest * tick.pitchFactor), ratio), tick);
    const __m256i high = frameOffsets (_mm256_mul_ps (_mm256_set1_ps (highest * tick.pitchFactor), ratio), tick);
    steady = _mm256_movemask_epi8 (_mm256_cmpeq_epi32 (low, high)) == -1;
    if (steady)
        framesAt (plan, low, frames);

    GlidingLanes steps (tick, hz, ratio, sampleRate, ! steady, offs, p);
    sumAllPhases (plan, p, steps, ph, ns);
    const int voices = (1 << plan.uni) - 1;
    if ((_mm256_movemask_ps (steps.within) & voices) != voices)
        return false;
    for (int u = 0; u < plan.uni; ++u)
        phases[u] = ph[u][ns - 1];
    return true;
}

// The samples of every unison voice from their phases ph, added into acc; LaneFrames:
// each lane reads the frames at its offset in offs from the table's start, else each
// voice reads frames[u].
template <int M, bool LaneFrames>
__attribute__ ((always_inline)) inline void
readVoices (const Plan& plan, const Tick& tick, const float* const* frames, const int32_t (*offs)[kControlInterval],
            const float (*ph)[kControlInterval], const float* fm, float* first, Sums& acc, int ns) noexcept
{
    int u = 0;
    if constexpr (M == bend || M == fold)
    {
        // The bend's powers and the fold's sines are long chains of dependent steps: the
        // blocks of two unison voices run together, so that their chains overlap.
        for (; u + 1 < plan.uni; u += 2)
        {
            if (ns > kLanes)
            {
                const Block blocks[4] = { { u, 0, frames[u], offs[u], ph[u] },
                                          { u, kLanes, frames[u], offs[u] + kLanes, ph[u] + kLanes },
                                          { u + 1, 0, frames[u + 1], offs[u + 1], ph[u + 1] },
                                          { u + 1, kLanes, frames[u + 1], offs[u + 1] + kLanes, ph[u + 1] + kLanes } };
                readBlocks<M, LaneFrames, 4> (plan, tick, blocks, fm, first, acc);
            }
            else
            {
                const Block blocks[2] = { { u, 0, frames[u], offs[u], ph[u] },
                                          { u + 1, 0, frames[u + 1], offs[u + 1], ph[u + 1] } };
                readBlocks<M, LaneFrames, 2> (plan, tick, blocks, fm, first, acc);
            }
        }
        for (; u < plan.uni; ++u)
        {
            const Block blocks[2] = { { u, 0, frames[u], offs[u], ph[u] },
                                      { u, kLanes, frames[u], offs[u] + kLanes, ph[u] + kLanes } };
            if (ns > kLanes)
                readBlocks<M, LaneFrames, 2> (plan, tick, blocks, fm, first, acc);
            else
                readBlocks<M, LaneFrames, 1> (plan, tick, blocks, fm, first, acc);
        }
    }
    else
    {
        // Every voice's first eight samples, then every voice's last eight: the first
        // half's reads need only the first half's phases.
        for (; u < plan.uni; ++u)
            plainBlock<M, LaneFrames> (plan, tick, u, 0, frames[u], offs[u], ph[u], fm, first, acc);
        if (ns > kLanes)
            for (u = 0; u < plan.uni; ++u)
                plainBlock<M, LaneFrames> (plan, tick, u, 1, frames[u], offs[u], ph[u], fm, first, acc);
    }
}

// All unison voices over a stretch of at most kControlInterval samples, their sums times
// the gain added to outL and outR (portable twin: allVoices and the gain at the end of
// renderBlockPortable, Oscillator.cpp). fm, first, outL and outR hold kControlInterval floats
// each; lanes past ns compute on padding. hz holds kControlInterval frequencies when
// gliding (those past ns repeat the last), else hz[0].
template <int M, bool Glide>
void allVoices8 (const Plan& plan, const Tick& tick, float* phases, const float* hz, float sampleRate, const float* fm,
                 float* first, float* outL, float* outR, int ns) noexcept
{
    Sums acc { { _mm256_setzero_ps(), _mm256_setzero_ps() }, { _mm256_setzero_ps(), _mm256_setzero_ps() } };
    alignas (32) float ph[kMaxUnison][kControlInterval];
    alignas (32) int32_t offs[kMaxUnison][kControlInterval];
    const float* frames[kMaxUnison];

    // The phases first, all voices together where they can be; the reads after them.
    // While the pitch glides, each sample may read its own band-limit level, unless every
    // voice keeps one through the stretch.
    bool together = false;
    bool laneFrames = false;
    if constexpr (Glide)
    {
        bool steady = false;
        together =
            plan.uni >= 3 && runAllGlidingPhases (plan, tick, phases, hz, sampleRate, ph, offs, frames, steady, ns);
        if (! together)
        {
            steady = true;
            for (int u = 0; u < plan.uni; ++u)
            {
                runGlidingPhases (plan, tick, u, phases[u], hz, sampleRate, ph[u], offs[u], ns);
                steady = steady && sameThroughout (offs[u]);
            }
            if (steady)
                for (int u = 0; u < plan.uni; ++u)
                    frames[u] = plan.table + offs[u][0];
        }
        laneFrames = ! steady;
        if (laneFrames)
            std::fill (frames, frames + kMaxUnison, plan.table);
    }
    else
    {
        together = plan.uni >= 3 && runAllPhases (plan, tick, phases, hz[0], sampleRate, ph, frames, ns);
        if (! together)
            for (int u = 0; u < plan.uni; ++u)
                frames[u] = runPhases (plan, tick, u, phases[u], hz[0], sampleRate, ph[u], ns);
    }
    if (laneFrames)
        readVoices<M, Glide> (plan, tick, frames, offs, ph, fm, first, acc, ns);
    else
        readVoices<M, false> (plan, tick, frames, offs, ph, fm, first, acc, ns);

    const __m256 g = _mm256_set1_ps (tick.gain);
    for (int h = 0; h < 2; ++h)
    {
        const int i = h * kLanes;
        _mm256_storeu_ps (outL + i, _mm256_add_ps (_mm256_loadu_ps (outL + i), _mm256_mul_ps (acc.l[h], g)));
        _mm256_storeu_ps (outR + i, _mm256_add_ps (_mm256_loadu_ps (outR + i), _mm256_mul_ps (acc.r[h], g)));
        if (ns <= kLanes)
            break;
    }
}

// Portable twin: renderBlockPortable (Oscillator.cpp).
template <bool Glide>
void renderVector (const Plan& plan, const Tick& tick, float* phases, const float* hz, float sampleRate,
                   const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept
{
    alignas (32) float fm[kControlInterval];
    alignas (32) float first[kControlInterval];
    if (plan.mode == phaseMod)
    {
        std::fill (fm + ns, fm + kControlInterval, 0.0f);
        std::copy (fmSource, fmSource + ns, fm);
    }
    float* firstLanes = firstOut != nullptr ? first : nullptr;

    withWarp (plan.mode,
              [&] (auto warp) {
                  allVoices8<decltype (warp)::value, Glide> (plan, tick, phases, hz, sampleRate, fm, firstLanes, outL,
                                                             outR, ns);
              });

    if (firstOut != nullptr)
        std::copy (first, first + ns, firstOut);
}
} // namespace

void makeStepsVector (Tick& tick, const Plan& plan, float hz, float sampleRate) noexcept
{
    __m256 inc;
    __m256i offsets;
    unisonSteps (plan, tick, hz, sampleRate, inc, offsets);
    _mm256_store_ps (tick.step, inc);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (tick.frameOffset), offsets);
    tick.stepsHz = hz;
    tick.stepsRate = sampleRate;
}

void renderBlockVector (const Plan& plan, const Tick& tick, float* phases, const float* hz, bool gliding,
                        float sampleRate, const float* fmSource, float* firstOut, float* outL, float* outR,
                        int ns) noexcept
{
    if (! tick.sounding || ns < 1)
        return;
    if (gliding)
    {
        alignas (32) float padded[kControlInterval];
        std::copy (hz, hz + ns, padded);
        std::fill (padded + ns, padded + kControlInterval, hz[ns - 1]);
        renderVector<true> (plan, tick, phases, padded, sampleRate, fmSource, firstOut, outL, outR, ns);
    }
    else
        renderVector<false> (plan, tick, phases, hz, sampleRate, fmSource, firstOut, outL, outR, ns);
}
} // namespace slg4::osc

#undef SLG4_EACH

SLG4_END_AVX2_FUNCTIONS

// Outside the AVX2 region: it runs on every processor.
bool slg4::osc::vectorKernelInUse() noexcept { return cpu::active() >= cpu::Level::avx2; }

#else

namespace slg4::osc
{
bool vectorKernelInUse() noexcept { return false; }

void renderBlockVector (const Plan& plan, const Tick& tick, float* phases, const float* hz, bool gliding,
                        float sampleRate, const float* fmSource, float* firstOut, float* outL, float* outR,
                        int ns) noexcept
{
    renderBlockPortable (plan, tick, phases, hz, gliding, sampleRate, fmSource, firstOut, outL, outR, ns);
}

void makeStepsVector (Tick&, const Plan&, float, float) noexcept {}
} // namespace slg4::osc

#endif
