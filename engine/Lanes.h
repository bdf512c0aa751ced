#pragma once

// The lane types the engine's formulas are written over: float is one lane, Sse4 the
// four lanes of an SSE register, Avx8 the eight of an AVX register. + - * / work on all
// three (on the vectors through the compiler's vector extension, a float operand standing
// in every lane); min, max, splat, load and store below. A formula written once over L
// gives every form: each lane runs the float formula's operations in its order, and
// packed IEEE arithmetic rounds each lane as the scalar instruction would, so every form
// gives the float form's bits (the build never contracts into FMA).
//
// Everything here has internal linkage: a file compiled for an instruction set includes
// it inside its region (InstructionSets.h), where the Avx8 forms may be instantiated, and
// its copy is not shared with the rest of the program.

#include <type_traits>

#include "InstructionSets.h"

#if SLG4_X86
#include <immintrin.h>
#endif

namespace slg4::lanes
{
namespace
{
#if SLG4_X86
typedef float Sse4 __attribute__ ((vector_size (16)));
typedef float Avx8 __attribute__ ((vector_size (32)));
#endif

template <class L>
inline constexpr int kWidth = static_cast<int> (sizeof (L) / sizeof (float));

// x in every lane.
template <class L>
inline L splat (float x) noexcept
{
    if constexpr (std::is_same_v<L, float>)
        return x;
#if SLG4_X86
    else if constexpr (std::is_same_v<L, Sse4>)
        return _mm_set1_ps (x);
    else
        return _mm256_set1_ps (x);
#endif
}

// As the instructions do, lane by lane: b where either is NaN, like a < b ? a : b.
template <class L>
inline L min (L a, L b) noexcept
{
    if constexpr (std::is_same_v<L, float>)
        return a < b ? a : b;
#if SLG4_X86
    else if constexpr (std::is_same_v<L, Sse4>)
        return _mm_min_ps (a, b);
    else
        return _mm256_min_ps (a, b);
#endif
}

// b where either is NaN, like a > b ? a : b.
template <class L>
inline L max (L a, L b) noexcept
{
    if constexpr (std::is_same_v<L, float>)
        return a > b ? a : b;
#if SLG4_X86
    else if constexpr (std::is_same_v<L, Sse4>)
        return _mm_max_ps (a, b);
    else
        return _mm256_max_ps (a, b);
#endif
}

template <class L>
inline L load (const float* p) noexcept
{
    if constexpr (std::is_same_v<L, float>)
        return *p;
#if SLG4_X86
    else if constexpr (std::is_same_v<L, Sse4>)
        return _mm_loadu_ps (p);
    else
        return _mm256_loadu_ps (p);
#endif
}

template <class L>
inline void store (float* p, L v) noexcept
{
    if constexpr (std::is_same_v<L, float>)
        *p = v;
#if SLG4_X86
    else if constexpr (std::is_same_v<L, Sse4>)
        _mm_storeu_ps (p, v);
    else
        _mm256_storeu_ps (p, v);
#endif
}
} // namespace
} // namespace slg4::lanes
