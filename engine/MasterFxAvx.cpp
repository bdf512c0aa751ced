// The reverb's damping filters with the eight lines in one AVX register. The standard
// and project headers come first: only this file's own functions are compiled for AVX,
// and they run only where the processor has AVX.
#include "MasterFxKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

namespace slg4::fxkernel
{
namespace
{
static_assert (kReverbLines == 8, "one register of eight lines");

// Rows become columns: v[j] lane k <- v[k] lane j.
inline void transpose (__m256 (&v)[8]) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (v[0], v[1]), t1 = _mm256_unpackhi_ps (v[0], v[1]);
    const __m256 t2 = _mm256_unpacklo_ps (v[2], v[3]), t3 = _mm256_unpackhi_ps (v[2], v[3]);
    const __m256 t4 = _mm256_unpacklo_ps (v[4], v[5]), t5 = _mm256_unpackhi_ps (v[4], v[5]);
    const __m256 t6 = _mm256_unpacklo_ps (v[6], v[7]), t7 = _mm256_unpackhi_ps (v[6], v[7]);
    const __m256 s0 = _mm256_shuffle_ps (t0, t2, 0x44), s1 = _mm256_shuffle_ps (t0, t2, 0xEE);
    const __m256 s2 = _mm256_shuffle_ps (t1, t3, 0x44), s3 = _mm256_shuffle_ps (t1, t3, 0xEE);
    const __m256 s4 = _mm256_shuffle_ps (t4, t6, 0x44), s5 = _mm256_shuffle_ps (t4, t6, 0xEE);
    const __m256 s6 = _mm256_shuffle_ps (t5, t7, 0x44), s7 = _mm256_shuffle_ps (t5, t7, 0xEE);
    v[0] = _mm256_permute2f128_ps (s0, s4, 0x20);
    v[1] = _mm256_permute2f128_ps (s1, s5, 0x20);
    v[2] = _mm256_permute2f128_ps (s2, s6, 0x20);
    v[3] = _mm256_permute2f128_ps (s3, s7, 0x20);
    v[4] = _mm256_permute2f128_ps (s0, s4, 0x31);
    v[5] = _mm256_permute2f128_ps (s1, s5, 0x31);
    v[6] = _mm256_permute2f128_ps (s2, s6, 0x31);
    v[7] = _mm256_permute2f128_ps (s3, s7, 0x31);
}
} // namespace

// Eight samples at a time: the taps turned to one register per sample, the filters run
// in sample order, the outputs turned back. The rest goes through the portable loop.
void dampAvx (float* damp, const float* gain, const LineBlock& taps, LineBlock& out, int n) noexcept
{
    const __m256 g = _mm256_loadu_ps (gain);
    const __m256 a = _mm256_set1_ps (0.4f);
    const __m256 b = _mm256_set1_ps (0.6f);
    __m256 d = _mm256_loadu_ps (damp);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m256 v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = _mm256_loadu_ps (&taps[k][i]);
        transpose (v);
        for (int j = 0; j < 8; ++j)
        {
            d = _mm256_add_ps (_mm256_mul_ps (a, d), _mm256_mul_ps (b, v[j]));
            v[j] = _mm256_mul_ps (d, g);
        }
        transpose (v);
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps (&out[k][i], v[k]);
    }
    _mm256_storeu_ps (damp, d);
    if (i < n)
        dampPortable (damp, gain, taps, out, i, n - i);
}
} // namespace slg4::fxkernel

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Outside the AVX region: it runs on every processor.
bool slg4::fxkernel::avxAvailable() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}

#else

namespace slg4::fxkernel
{
void dampAvx (float* damp, const float* gain, const LineBlock& taps, LineBlock& out, int n) noexcept
{
    dampPortable (damp, gain, taps, out, 0, n);
}

bool avxAvailable() noexcept { return false; }
} // namespace slg4::fxkernel

#endif
