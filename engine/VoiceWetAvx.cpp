// The joint filter pass with four voices per AVX register. The standard and project
// headers come first: only this file's own functions are compiled for AVX (they all have
// internal linkage), and they run only where the processor has AVX.
#include <algorithm>
#include <cstdint>

#include "FilterCore.h"
#include "InstructionSets.h"
#include "Voice.h"
#include "VoiceChunk.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

SLG4_BEGIN_AVX_FUNCTIONS

#include "VoiceWetLanes.h"

namespace slg4::chunk
{
namespace
{
struct LanesAvx
{
    static constexpr int kVoices = 4;
    using V = __m256;
    static V set1 (float x) noexcept { return _mm256_set1_ps (x); }
    static V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
    static V sub (V a, V b) noexcept { return _mm256_sub_ps (a, b); }
    static V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
    static V div (V a, V b) noexcept { return _mm256_div_ps (a, b); }
    static V min (V a, V b) noexcept { return _mm256_min_ps (a, b); }
    static V max (V a, V b) noexcept { return _mm256_max_ps (a, b); }
    static V load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void store (float* p, V v) noexcept { _mm256_storeu_ps (p, v); }
    static V fromPairs (const float* const* p, int i) noexcept
    {
        const __m128 lo = LanesSse::fromPairs (p, i);
        const __m128 hi = LanesSse::fromPairs (p + 2, i);
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (lo), hi, 1);
    }
    static __m128 addInOrder (__m128 acc, V c) noexcept
    {
        acc = LanesSse::addInOrder (acc, _mm256_castps256_ps128 (c));
        return LanesSse::addInOrder (acc, _mm256_extractf128_ps (c, 1));
    }
};

template <int T>
void run (Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept
{
    wetLanes<T, LanesAvx> (voices, dry, count, level, L, R, len);
}

// The same pass on the same 256-bit registers where the processor has AVX-512VL: its
// 32 vector registers hold every filter state across samples, none is stored and
// reloaded on the feedback path. The instructions are the same IEEE operations.
template <int T>
__attribute__ ((target ("avx,avx2,avx512f,avx512vl"))) void runWide (Voice* const* voices, Dry* dry, int count,
                                                                   float level, float* L, float* R, int len) noexcept
{
    wetLanes<T, LanesAvx> (voices, dry, count, level, L, R, len);
}
} // namespace
} // namespace slg4::chunk

SLG4_END_AVX_FUNCTIONS

namespace slg4::chunk
{
namespace
{
template <int T>
void pick (Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept
{
    if (cpu::active() >= cpu::Level::avx512)
        runWide<T> (voices, dry, count, level, L, R, len);
    else
        run<T> (voices, dry, count, level, L, R, len);
}
} // namespace

bool wetAvx (int filterType, Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept
{
    if (cpu::active() < cpu::Level::avx)
        return false;
    switch (filterType)
    {
        case filt::ladder: pick<filt::ladder> (voices, dry, count, level, L, R, len); return true;
        case filt::diode:  pick<filt::diode> (voices, dry, count, level, L, R, len); return true;
        case filt::scream: pick<filt::scream> (voices, dry, count, level, L, R, len); return true;
        case filt::sweep:  pick<filt::sweep> (voices, dry, count, level, L, R, len); return true;
        case filt::comb:   pick<filt::comb> (voices, dry, count, level, L, R, len); return true;
        case filt::none:   pick<filt::none> (voices, dry, count, level, L, R, len); return true;
        default:           return false;
    }
}
} // namespace slg4::chunk

#else

namespace slg4::chunk
{
bool wetAvx (int, Voice* const*, Dry*, int, float, float*, float*, int) noexcept { return false; }
} // namespace slg4::chunk

#endif
