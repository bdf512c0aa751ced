// The master chain's AVX forms: distortion, chorus taps and returns eight samples to a
// register, the reverb's damping filters eight lines to a register, each the formula of
// MasterFxLanes.h on Avx8, except two pieces written here in intrinsics: the chorus taps'
// read positions and neighbour reads (chorusTapsAvx restates chorusTap) and the clipper's
// knee test. The standard and project headers come first: only this file's own
// functions are compiled for AVX, and they run only at the AVX level and above.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "InstructionSets.h"
#include "MasterFx.h"

#if SLG4_X86
#include <immintrin.h>

SLG4_BEGIN_AVX_FUNCTIONS

#include "MasterFxLanes.h"
#include "Transpose8.h"

namespace slg4::fxkernel
{
using lanes::Avx8;

static_assert (kReverbLines == 8, "one register of eight lines");

void saturateAvx (float* v, int n, float gain, float makeup) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        lanes::store (v + i, distort (lanes::load<Avx8> (v + i), gain, makeup));
    if (i < n)
        saturatePortable (v + i, n - i, gain, makeup);
}

void returnsAvx (const Returns& r, float* L, float* R, int n) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        returnsAt<Avx8> (r, L, R, i);
    if (i < n)
        returnsPortable (r, L, R, i, n - i);
}

// Portable twin: softClipPortable (MasterFx.cpp); the knee test in intrinsics, the clip
// itself softClip's.
void softClipAvx (float* v, int n) noexcept
{
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 knee = _mm256_set1_ps (kClipKnee);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 a = _mm256_and_ps (_mm256_loadu_ps (v + i), magnitude);
        if (_mm256_movemask_ps (_mm256_cmp_ps (a, knee, _CMP_GT_OQ)) != 0)
            for (int j = i; j < i + 8; ++j)
                v[j] = softClip (v[j]);
    }
    for (; i < n; ++i)
        v[i] = softClip (v[i]);
}

// Portable twin: chorusTapsPortable (MasterFx.cpp). The delays, the interpolation and the
// mix are MasterFxLanes.h's on Avx8; the read position, its wrap into the line and the
// two neighbours' reads restate chorusTap (MasterFxLanes.h) in intrinsics: change both.
void chorusTapsAvx (const ChorusTaps& c, const float* m, const float* sweep, float* L, float* R, int n) noexcept
{
    const __m256 length = _mm256_set1_ps ((float) c.length);
    const __m256 zero = _mm256_setzero_ps();
    int32_t pos = c.pos;
    int i = 0;
    // Eight samples at a time while the write position does not wrap among them.
    for (; i + 8 <= n && pos + 8 <= c.length; i += 8, pos += 8)
    {
        const __m128i first = _mm_add_epi32 (_mm_set1_epi32 (pos), _mm_setr_epi32 (0, 1, 2, 3));
        const __m128i second = _mm_add_epi32 (_mm_set1_epi32 (pos), _mm_setr_epi32 (4, 5, 6, 7));
        const __m256 at = _mm256_cvtepi32_ps (_mm256_insertf128_si256 (_mm256_castsi128_si256 (first), second, 1));
        const Avx8 s = lanes::load<Avx8> (sweep + i);
        Avx8 p[2] = { at - chorusDelayLeft (s) * c.sr, at - chorusDelayRight (s) * c.sr };
        bool wrapped = true;
        for (auto& q : p)
        {
            q = _mm256_blendv_ps (q, _mm256_add_ps (q, length), _mm256_cmp_ps (q, zero, _CMP_LT_OQ));
            wrapped = wrapped && _mm256_movemask_ps (_mm256_cmp_ps (q, zero, _CMP_LT_OQ)) == 0;
        }
        // A read more than a line behind: the portable loop adds the length as often as it takes.
        if (! wrapped)
            break;

        const Avx8 mono = lanes::load<Avx8> (m + i);
        float* const out[2] = { L + i, R + i };
        for (int side = 0; side < 2; ++side)
        {
            const __m256i p0 = _mm256_cvttps_epi32 (p[side]);
            const __m256 fr = _mm256_sub_ps (p[side], _mm256_cvtepi32_ps (p0));
            alignas (32) int32_t whole[8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (whole), p0);
            int32_t at0[8];
            bool pairs = true;
            for (int j = 0; j < 8; ++j)
            {
                at0[j] = whole[j] >= c.length ? whole[j] - c.length : whole[j];
                pairs = pairs && at0[j] + 1 < c.length;
            }
            __m256 va, vb;
            if (pairs)
            {
                // Both neighbours in one load per sample, then the first and second apart.
                const auto pair = [&] (int j, __m128 to, bool high) noexcept
                {
                    const auto* at = reinterpret_cast<const __m64*> (c.line + at0[j]);
                    return high ? _mm_loadh_pi (to, at) : _mm_loadl_pi (to, at);
                };
                __m128 q[4];
                for (int h = 0; h < 4; ++h)
                    q[h] = pair (2 * h + 1, pair (2 * h, _mm_setzero_ps(), false), true);
                const __m256 low = _mm256_insertf128_ps (_mm256_castps128_ps256 (q[0]), q[2], 1);
                const __m256 high = _mm256_insertf128_ps (_mm256_castps128_ps256 (q[1]), q[3], 1);
                va = _mm256_shuffle_ps (low, high, 0x88);
                vb = _mm256_shuffle_ps (low, high, 0xDD);
            }
            else
            {
                float a[8], b[8];
                for (int j = 0; j < 8; ++j)
                {
                    const int32_t i1 = at0[j] + 1 >= c.length ? at0[j] + 1 - c.length : at0[j] + 1;
                    a[j] = c.line[at0[j]];
                    b[j] = c.line[i1];
                }
                // Built in registers: eight single stores read back as one would stall.
                va = _mm256_setr_ps (a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
                vb = _mm256_setr_ps (b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
            }
            lanes::store (out[side],
                          lanes::load<Avx8> (out[side]) + chorusWet (between<Avx8> (va, vb, fr), mono, c.depth));
        }
    }
    if (pos >= c.length)
        pos -= c.length;
    if (i < n)
        chorusTapsPortable ({ c.line, c.length, pos, c.sr, c.depth }, m + i, sweep + i, L + i, R + i, n - i);
}

namespace
{
// Eight samples at a time: the taps turned to one register per sample, the filters run
// in sample order (after each (i), the sample-by-sample work that goes with sample i),
// the outputs turned back. Returns how many samples it did: the rest goes through the
// portable loop.
template <class EachSample>
int dampEights (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int n, EachSample each) noexcept
{
    const Avx8 g = lanes::load<Avx8> (gain);
    Avx8 d = lanes::load<Avx8> (damp);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m256 v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = _mm256_loadu_ps (taps[k] + i);
        simd::transpose8 (v);
        for (int j = 0; j < 8; ++j)
        {
            each (i + j);
            v[j] = dampLines<Avx8> (d, v[j], g);
        }
        simd::transpose8 (v);
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps (&out[k][i], v[k]);
    }
    lanes::store (damp, d);
    return i;
}

template <bool Echo>
void serialDamp (Serial& serial, float* L, float* R, float* damp, const float* gain, const LineTaps& taps,
                 LineBlock& out, int n) noexcept
{
    Serial s = serial;
    const int i = dampEights (damp, gain, taps, out, n, [&] (int k) { serialSample<Echo, true> (s, L, R, k); });
    serial = s;
    if (i < n)
        serialDampPortable (Echo, serial, L, R, damp, gain, taps, out, i, n - i);
}
} // namespace

void serialDampAvx (bool echo, Serial& serial, float* L, float* R, float* damp, const float* gain, const LineTaps& taps,
                    LineBlock& out, int n) noexcept
{
    if (echo)
        serialDamp<true> (serial, L, R, damp, gain, taps, out, n);
    else
        serialDamp<false> (serial, L, R, damp, gain, taps, out, n);
}

void dampAvx (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int n) noexcept
{
    const int i = dampEights (damp, gain, taps, out, n, [] (int) {});
    if (i < n)
        dampPortable (damp, gain, taps, out, i, n - i);
}
} // namespace slg4::fxkernel

SLG4_END_AVX_FUNCTIONS

#else

namespace slg4::fxkernel
{
void saturateAvx (float* v, int n, float gain, float makeup) noexcept { saturatePortable (v, n, gain, makeup); }

void softClipAvx (float* v, int n) noexcept { softClipPortable (v, n); }

void returnsAvx (const Returns& r, float* L, float* R, int n) noexcept { returnsPortable (r, L, R, 0, n); }

void chorusTapsAvx (const ChorusTaps& c, const float* m, const float* sweep, float* L, float* R, int n) noexcept
{
    chorusTapsPortable (c, m, sweep, L, R, n);
}

void dampAvx (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int n) noexcept
{
    dampPortable (damp, gain, taps, out, 0, n);
}

void serialDampAvx (bool echo, Serial& serial, float* L, float* R, float* damp, const float* gain, const LineTaps& taps,
                    LineBlock& out, int n) noexcept
{
    serialDampPortable (echo, serial, L, R, damp, gain, taps, out, 0, n);
}
} // namespace slg4::fxkernel

#endif
