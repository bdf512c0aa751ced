#pragma once

#if defined(__SSE2__)
#define SLG4_FILTER_LANES 1
#include <emmintrin.h>

#include "FilterCore.h"

// The voice filter on four lanes at once: the left and right channels of two voices.
// Every lane runs the scalar kernel's operations in the same order (packed IEEE
// arithmetic rounds each lane exactly as the scalar instruction would; the clamp's
// max/min pick -4 for NaN like the scalar comparison does), so a lane's result is the
// scalar filter's to the bit.
namespace slg4::filt::lanes
{
struct Coeffs4
{
    __m128 driveIn, driveOut, k, out, warmA;
    __m128 G[4];
    __m128 a1, a2, a3;
};

struct State4
{
    __m128 st[4];
    __m128 hp, lp1, lp2;
};

// Lanes 0 and 1 take voice a's coefficients, lanes 2 and 3 voice b's.
inline __m128 pair (float a, float b) noexcept { return _mm_setr_ps (a, a, b, b); }

inline void pack (Coeffs4& c, const Coeffs& a, const Coeffs& b) noexcept
{
    c.driveIn = pair (a.driveIn, b.driveIn);
    c.driveOut = pair (a.driveOut, b.driveOut);
    c.k = pair (a.k, b.k);
    c.out = pair (a.out, b.out);
    c.warmA = pair (a.warmA, b.warmA);
    for (int n = 0; n < 4; ++n)
        c.G[n] = pair (a.G[n], b.G[n]);
    c.a1 = pair (a.a1, b.a1);
    c.a2 = pair (a.a2, b.a2);
    c.a3 = pair (a.a3, b.a3);
}

inline void load (State4& s, const Voice& a, const Voice& b) noexcept
{
    for (int n = 0; n < 4; ++n)
        s.st[n] = _mm_setr_ps (a.filtState[0][n], a.filtState[1][n], b.filtState[0][n], b.filtState[1][n]);
    s.hp = _mm_setr_ps (a.diodeHp[0], a.diodeHp[1], b.diodeHp[0], b.diodeHp[1]);
    s.lp1 = _mm_setr_ps (a.warmLp1[0], a.warmLp1[1], b.warmLp1[0], b.warmLp1[1]);
    s.lp2 = _mm_setr_ps (a.warmLp2[0], a.warmLp2[1], b.warmLp2[0], b.warmLp2[1]);
}

// Writes lanes 2 x half and 2 x half + 1 back into voice v.
inline void store (const State4& s, Voice& v, int half) noexcept
{
    alignas (16) float t[4];
    const int o = 2 * half;
    for (int n = 0; n < 4; ++n)
    {
        _mm_store_ps (t, s.st[n]);
        v.filtState[0][n] = t[o];
        v.filtState[1][n] = t[o + 1];
    }
    _mm_store_ps (t, s.hp);
    v.diodeHp[0] = t[o];
    v.diodeHp[1] = t[o + 1];
    _mm_store_ps (t, s.lp1);
    v.warmLp1[0] = t[o];
    v.warmLp1[1] = t[o + 1];
    _mm_store_ps (t, s.lp2);
    v.warmLp2[0] = t[o];
    v.warmLp2[1] = t[o + 1];
}

inline __m128 sat (__m128 v) noexcept
{
    const __m128 c = _mm_min_ps (_mm_max_ps (v, _mm_set1_ps (-4.0f)), _mm_set1_ps (4.0f));
    const __m128 c2 = _mm_mul_ps (c, c);
    const __m128 num = _mm_mul_ps (c, _mm_add_ps (_mm_set1_ps (27.0f), c2));
    const __m128 den = _mm_add_ps (_mm_set1_ps (27.0f), _mm_mul_ps (_mm_set1_ps (9.0f), c2));
    return _mm_div_ps (num, den);
}

inline __m128 onePole (__m128 u, __m128& s, __m128 G) noexcept
{
    const __m128 v = _mm_mul_ps (_mm_sub_ps (u, s), G);
    const __m128 y = _mm_add_ps (s, v);
    s = _mm_add_ps (y, v);
    return y;
}

// Characters 0..3 and the pass-through (the comb stays scalar: its lines are per channel).
template <int T>
inline __m128 process (const Coeffs4& c, State4& s, __m128 x) noexcept
{
    const __m128 x1 = _mm_div_ps (sat (_mm_mul_ps (c.driveIn, x)), c.driveOut);
    __m128 y;
    if constexpr (T == ladder)
    {
        y = sat (_mm_sub_ps (x1, _mm_mul_ps (c.k, s.st[3])));
        y = onePole (y, s.st[0], c.G[0]);
        y = onePole (y, s.st[1], c.G[0]);
        y = onePole (y, s.st[2], c.G[0]);
        y = onePole (y, s.st[3], c.G[0]);
        y = _mm_mul_ps (c.out, y);
    }
    else if constexpr (T == diode)
    {
        const __m128 s4 = s.st[3];
        s.hp = _mm_add_ps (s.hp, _mm_mul_ps (_mm_sub_ps (s4, s.hp), _mm_set1_ps (0.004f)));
        y = sat (_mm_mul_ps (_mm_set1_ps (1.3f), _mm_sub_ps (x1, _mm_mul_ps (c.k, _mm_sub_ps (s4, s.hp)))));
        y = onePole (y, s.st[0], c.G[0]);
        y = onePole (y, s.st[1], c.G[1]);
        y = onePole (y, s.st[2], c.G[2]);
        y = onePole (y, s.st[3], c.G[3]);
        y = _mm_mul_ps (c.out, y);
    }
    else if constexpr (T == scream || T == sweep)
    {
        const __m128 ic1 = s.st[0];
        const __m128 ic2 = s.st[1];
        const __m128 e = _mm_sub_ps (x1, ic2);
        const __m128 band = _mm_add_ps (_mm_mul_ps (c.a1, ic1), _mm_mul_ps (c.a2, e));
        const __m128 low = _mm_add_ps (_mm_add_ps (ic2, _mm_mul_ps (c.a2, ic1)), _mm_mul_ps (c.a3, e));
        s.st[1] = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (2.0f), low), ic2);
        if constexpr (T == scream)
        {
            s.st[0] = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (2.0f), sat (band)), ic1);
            y = sat (_mm_mul_ps (_mm_set1_ps (1.2f), low));
        }
        else
        {
            s.st[0] = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (2.0f), band), ic1);
            y = _mm_mul_ps (_mm_set1_ps (1.3f), band);
        }
    }
    else
    {
        y = x1;
    }
    s.lp1 = _mm_add_ps (y, _mm_mul_ps (c.warmA, _mm_sub_ps (s.lp1, y)));
    s.lp2 = _mm_add_ps (s.lp1, _mm_mul_ps (c.warmA, _mm_sub_ps (s.lp2, s.lp1)));
    return s.lp2;
}
} // namespace slg4::filt::lanes
#endif
