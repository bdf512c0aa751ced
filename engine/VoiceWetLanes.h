#pragma once

// The joint filter pass on vector lanes: the left and right channels of W voices side by
// side in one register (W = 2 with SSE, 4 with AVX). Every lane runs the scalar filter's
// operations in the same order, and packed IEEE arithmetic rounds each lane as the scalar
// instruction would (the clamp's max/min pick -4 for NaN like the scalar comparison), so
// a lane's result is the scalar filter's to the bit; the contributions reach the output
// voice by voice, in the order of the voices.
//
// Everything here has internal linkage: the AVX instance is compiled in its own file with
// the AVX target, and none of its code may be shared with the rest of the program.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "FilterCore.h"
#include "Voice.h"
#include "VoiceChunk.h"

#if defined(__SSE2__)
#define SLG4_FILTER_LANES 1
#include <emmintrin.h>

namespace slg4::chunk
{
namespace
{
using filt::Coeffs;

// Two voices per register.
struct LanesSse
{
    static constexpr int kVoices = 2;
    using V = __m128;
    static V set1 (float x) noexcept { return _mm_set1_ps (x); }
    static V add (V a, V b) noexcept { return _mm_add_ps (a, b); }
    static V sub (V a, V b) noexcept { return _mm_sub_ps (a, b); }
    static V mul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
    static V div (V a, V b) noexcept { return _mm_div_ps (a, b); }
    static V min (V a, V b) noexcept { return _mm_min_ps (a, b); }
    static V max (V a, V b) noexcept { return _mm_max_ps (a, b); }
    static V load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, V v) noexcept { _mm_storeu_ps (p, v); }
    // Lanes 2v and 2v + 1 from p[v][2i] and p[v][2i + 1].
    static V fromPairs (const float* const* p, int i) noexcept
    {
        return _mm_loadh_pi (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p[0] + 2 * i))),
                             reinterpret_cast<const __m64*> (p[1] + 2 * i));
    }
    // acc's lanes 0 and 1 (left, right) plus each voice's two lanes, voice by voice.
    static __m128 addInOrder (__m128 acc, V c) noexcept
    {
        acc = _mm_add_ps (acc, c);
        return _mm_add_ps (acc, _mm_movehl_ps (c, c));
    }
};

template <class P>
struct Coeffs4
{
    typename P::V driveIn, driveOut, k, out, warmA;
    typename P::V G[4];
    typename P::V a1, a2, a3;
    typename P::V combFb;
    int32_t delay[2 * P::kVoices]; // the comb's delay of each lane
};

// The comb's lines, one per lane, and their write positions; a lane whose voice has
// ended (or that has none) reads a line of zeros and writes nothing.
template <class P>
struct Lines
{
    float* line[2 * P::kVoices];
    int32_t pos[2 * P::kVoices];
    bool live[2 * P::kVoices];
};

alignas (32) inline constexpr float kSilentLine[kCombSize] = {};

template <class P>
struct State4
{
    typename P::V st[4];
    typename P::V hp, lp1, lp2;
};

// Lane pair v takes vals[v].
template <class P>
inline typename P::V perVoice (const float* vals) noexcept
{
    float t[2 * P::kVoices];
    for (int v = 0; v < P::kVoices; ++v)
        t[2 * v] = t[2 * v + 1] = vals[v];
    return P::load (t);
}

// Packs the coefficients filter type T reads.
template <int T, class P>
inline void pack (Coeffs4<P>& c, const Coeffs* const* from) noexcept
{
    constexpr int W = P::kVoices;
    float t[W];
    auto field = [&] (float Coeffs::*f)
    {
        for (int v = 0; v < W; ++v)
            t[v] = from[v]->*f;
        return perVoice<P> (t);
    };
    auto stage = [&] (int n)
    {
        for (int v = 0; v < W; ++v)
            t[v] = from[v]->G[n];
        return perVoice<P> (t);
    };
    c.driveIn = field (&Coeffs::driveIn);
    c.driveOut = field (&Coeffs::driveOut);
    c.warmA = field (&Coeffs::warmA);
    if constexpr (T == filt::ladder || T == filt::diode)
    {
        c.k = field (&Coeffs::k);
        c.out = field (&Coeffs::out);
        c.G[0] = stage (0);
        if constexpr (T == filt::diode)
            for (int n = 1; n < 4; ++n)
                c.G[n] = stage (n);
    }
    if constexpr (T == filt::scream || T == filt::sweep)
    {
        c.a1 = field (&Coeffs::a1);
        c.a2 = field (&Coeffs::a2);
        c.a3 = field (&Coeffs::a3);
    }
    if constexpr (T == filt::comb)
    {
        c.combFb = field (&Coeffs::combFb);
        for (int v = 0; v < W; ++v)
            c.delay[2 * v] = c.delay[2 * v + 1] = from[v]->delay;
    }
}

template <class P>
inline void load (State4<P>& s, const Voice* const* v) noexcept
{
    constexpr int W = P::kVoices;
    float t[2 * W];
    auto two = [&] (auto get)
    {
        for (int k = 0; k < W; ++k)
        {
            t[2 * k] = get (*v[k], 0);
            t[2 * k + 1] = get (*v[k], 1);
        }
        return P::load (t);
    };
    for (int n = 0; n < 4; ++n)
        s.st[n] = two ([n] (const Voice& x, int ch) { return x.filtState[ch][n]; });
    s.hp = two ([] (const Voice& x, int ch) { return x.diodeHp[ch]; });
    s.lp1 = two ([] (const Voice& x, int ch) { return x.warmLp1[ch]; });
    s.lp2 = two ([] (const Voice& x, int ch) { return x.warmLp2[ch]; });
}

// Writes lane pair k back into voice v.
template <class P>
inline void store (const State4<P>& s, const Lines<P>& lines, Voice& v, int k) noexcept
{
    v.combPos[0] = lines.pos[2 * k];
    v.combPos[1] = lines.pos[2 * k + 1];
    float t[2 * P::kVoices];
    auto put = [&] (typename P::V x, float& left, float& right)
    {
        P::store (t, x);
        left = t[2 * k];
        right = t[2 * k + 1];
    };
    for (int n = 0; n < 4; ++n)
        put (s.st[n], v.filtState[0][n], v.filtState[1][n]);
    put (s.hp, v.diodeHp[0], v.diodeHp[1]);
    put (s.lp1, v.warmLp1[0], v.warmLp1[1]);
    put (s.lp2, v.warmLp2[0], v.warmLp2[1]);
}

template <class P>
inline typename P::V sat (typename P::V v) noexcept
{
    const auto c = P::min (P::max (v, P::set1 (-4.0f)), P::set1 (4.0f));
    const auto c2 = P::mul (c, c);
    const auto num = P::mul (c, P::add (P::set1 (27.0f), c2));
    const auto den = P::add (P::set1 (27.0f), P::mul (P::set1 (9.0f), c2));
    return P::div (num, den);
}

template <class P>
inline typename P::V onePole (typename P::V u, typename P::V& s, typename P::V G) noexcept
{
    const auto v = P::mul (P::sub (u, s), G);
    const auto y = P::add (s, v);
    s = P::add (y, v);
    return y;
}

// Every character and the pass-through. The comb's lines are read and written lane by
// lane; its arithmetic runs on the vectors.
template <int T, class P>
inline typename P::V process (const Coeffs4<P>& c, State4<P>& s, Lines<P>& lines, typename P::V x) noexcept
{
    using V = typename P::V;
    const V x1 = P::div (sat<P> (P::mul (c.driveIn, x)), c.driveOut);
    V y;
    if constexpr (T == filt::ladder)
    {
        y = sat<P> (P::sub (x1, P::mul (c.k, s.st[3])));
        y = onePole<P> (y, s.st[0], c.G[0]);
        y = onePole<P> (y, s.st[1], c.G[0]);
        y = onePole<P> (y, s.st[2], c.G[0]);
        y = onePole<P> (y, s.st[3], c.G[0]);
        y = P::mul (c.out, y);
    }
    else if constexpr (T == filt::diode)
    {
        const V s4 = s.st[3];
        s.hp = P::add (s.hp, P::mul (P::sub (s4, s.hp), P::set1 (0.004f)));
        y = sat<P> (P::mul (P::set1 (1.3f), P::sub (x1, P::mul (c.k, P::sub (s4, s.hp)))));
        y = onePole<P> (y, s.st[0], c.G[0]);
        y = onePole<P> (y, s.st[1], c.G[1]);
        y = onePole<P> (y, s.st[2], c.G[2]);
        y = onePole<P> (y, s.st[3], c.G[3]);
        y = P::mul (c.out, y);
    }
    else if constexpr (T == filt::scream || T == filt::sweep)
    {
        const V ic1 = s.st[0];
        const V ic2 = s.st[1];
        const V e = P::sub (x1, ic2);
        const V band = P::add (P::mul (c.a1, ic1), P::mul (c.a2, e));
        const V low = P::add (P::add (ic2, P::mul (c.a2, ic1)), P::mul (c.a3, e));
        s.st[1] = P::sub (P::mul (P::set1 (2.0f), low), ic2);
        if constexpr (T == filt::scream)
        {
            s.st[0] = P::sub (P::mul (P::set1 (2.0f), sat<P> (band)), ic1);
            y = sat<P> (P::mul (P::set1 (1.2f), low));
        }
        else
        {
            s.st[0] = P::sub (P::mul (P::set1 (2.0f), band), ic1);
            y = P::mul (P::set1 (1.3f), band);
        }
    }
    else if constexpr (T == filt::comb)
    {
        constexpr int kLanes = 2 * P::kVoices;
        alignas (32) float delayed[kLanes];
        for (int l = 0; l < kLanes; ++l)
            delayed[l] = lines.line[l][(lines.pos[l] - c.delay[l]) & (kCombSize - 1)];
        const V d = P::load (delayed);
        alignas (32) float written[kLanes];
        P::store (written, P::add (P::mul (c.combFb, d), x1));
        for (int l = 0; l < kLanes; ++l)
        {
            if (lines.live[l])
                lines.line[l][lines.pos[l]] = written[l];
            lines.pos[l] = (lines.pos[l] + 1) & (kCombSize - 1);
        }
        y = P::mul (P::set1 (0.6f), P::add (x1, d));
    }
    else
    {
        (void) lines;
        y = x1;
    }
    s.lp1 = P::add (y, P::mul (c.warmA, P::sub (s.lp1, y)));
    s.lp2 = P::add (s.lp1, P::mul (c.warmA, P::sub (s.lp2, s.lp1)));
    return s.lp2;
}

// Filters and mixes `count` voices' dry chunks into L and R, W voices per register.
// Always inlined: a caller compiled for a wider instruction set (more registers) gets
// the whole pass compiled for it.
template <int FilterType, class P>
__attribute__ ((always_inline)) inline void wetLanes (Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept
{
    using V = typename P::V;
    constexpr int W = P::kVoices;
    struct Packed
    {
        Coeffs4<P> c;
        V pan;
    };
    struct Group
    {
        int v[W];           // voice index, -1 for an empty lane pair
        bool stored[W];     // state written back (or nothing to write)
        State4<P> s;
        Lines<P> lines;
        Packed packed[W * kMaxStretches];
        uint8_t seg[kChunk]; // the packed set of each sample
        const float* lr[W];
        const float* amp[W];
    };
    alignas (32) static constexpr float zeros[2 * kChunk] = {};

    constexpr int kMaxGroups = (kGroup + W - 1) / W;
    Group groups[kMaxGroups];
    int nGroups = 0;
    for (int first = 0; first < count; first += W)
    {
        int donor = -1; // a sounding voice that lends its values to the silent lanes
        for (int h = 0; h < W && donor < 0; ++h)
            if (first + h < count && dry[first + h].count > 0)
                donor = first + h;
        if (donor < 0)
            continue;
        Group& gr = groups[nGroups++];
        const Voice* from[W];
        const Dry* d[W];
        for (int h = 0; h < W; ++h)
        {
            const int idx = first + h;
            gr.v[h] = idx < count ? idx : -1;
            const bool sounds = idx < count && dry[idx].count > 0;
            gr.stored[h] = ! sounds;
            gr.lr[h] = sounds ? dry[idx].lr : zeros;
            gr.amp[h] = sounds ? dry[idx].amp : zeros;
            from[h] = voices[sounds || idx < count ? idx : donor];
            d[h] = &dry[sounds ? idx : donor];
            for (int ch = 0; ch < 2; ++ch)
            {
                gr.lines.live[2 * h + ch] = sounds;
                gr.lines.line[2 * h + ch] = sounds ? voices[idx]->comb[ch] : const_cast<float*> (kSilentLine);
                gr.lines.pos[2 * h + ch] = sounds ? voices[idx]->combPos[ch] : 0;
            }
        }
        load<P> (gr.s, from);

        // One packed set per combination of the voices' stretches, and per sample the
        // set it uses.
        int cur[W] = {};
        int sets = 0;
        for (int i = 0; i < len;)
        {
            Packed& pk = gr.packed[sets];
            const Coeffs* c[W];
            float pan[2 * W];
            for (int h = 0; h < W; ++h)
            {
                c[h] = &d[h]->coeffs[cur[h]];
                pan[2 * h] = d[h]->panL[cur[h]];
                pan[2 * h + 1] = d[h]->panR[cur[h]];
            }
            pack<FilterType, P> (pk.c, c);
            pk.pan = P::load (pan);
            int next = len;
            for (int h = 0; h < W; ++h)
                if (cur[h] + 1 < d[h]->stretches)
                    next = std::min (next, d[h]->end[cur[h]]);
            std::fill (gr.seg + i, gr.seg + next, static_cast<uint8_t> (sets));
            ++sets;
            for (int h = 0; h < W; ++h)
                if (cur[h] + 1 < d[h]->stretches && d[h]->end[cur[h]] == next)
                    ++cur[h];
            i = next;
        }
    }

    const V lv = P::set1 (level);
    int i = 0;
    while (i < len)
    {
        // Up to the next voice's end: no bookkeeping inside.
        int stop = len;
        for (int k = 0; k < nGroups; ++k)
            for (int h = 0; h < W; ++h)
                if (! groups[k].stored[h])
                    stop = std::min (stop, dry[groups[k].v[h]].count);
        // The filter states in locals for the span: the compiler keeps them in registers
        // instead of storing and reloading each one every sample.
        auto span = [&] (auto groupCount) __attribute__ ((always_inline))
        {
            constexpr int NG = decltype (groupCount)::value;
            State4<P> s[NG];
            for (int k = 0; k < NG; ++k)
                s[k] = groups[k].s;
            for (; i < stop; ++i)
            {
                __m128 acc = _mm_setr_ps (L[i], R[i], 0.0f, 0.0f);
                for (int k = 0; k < NG; ++k)
                {
                    Group& gr = groups[k];
                    const Packed& pk = gr.packed[gr.seg[i]];
                    const V x = P::fromPairs (gr.lr, i);
                    const V a = P::fromPairs (gr.amp, i);
                    const V y = process<FilterType, P> (pk.c, s[k], gr.lines, x);
                    acc = P::addInOrder (acc, P::mul (P::mul (P::mul (y, a), pk.pan), lv));
                }
                alignas (16) float out[4];
                _mm_store_ps (out, acc);
                L[i] = out[0];
                R[i] = out[1];
            }
            for (int k = 0; k < NG; ++k)
                groups[k].s = s[k];
        };
        static_assert (kMaxGroups <= 4);
        switch (nGroups)
        {
            case 0: i = stop; break; // nothing sounds: L and R stay
            case 1: span (std::integral_constant<int, 1> {}); break;
            case 2: span (std::integral_constant<int, std::min (2, kMaxGroups)> {}); break;
            case 3: span (std::integral_constant<int, std::min (3, kMaxGroups)> {}); break;
            default: span (std::integral_constant<int, kMaxGroups> {}); break;
        }
        // Voices that end here keep the state of their last sample.
        for (int k = 0; k < nGroups; ++k)
            for (int h = 0; h < W; ++h)
                if (! groups[k].stored[h] && dry[groups[k].v[h]].count == i)
                {
                    store<P> (groups[k].s, groups[k].lines, *voices[groups[k].v[h]], h);
                    groups[k].stored[h] = true;
                    groups[k].lr[h] = zeros;
                    groups[k].amp[h] = zeros;
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        groups[k].lines.live[2 * h + ch] = false;
                        groups[k].lines.line[2 * h + ch] = const_cast<float*> (kSilentLine);
                    }
                }
    }
    for (int k = 0; k < nGroups; ++k)
        for (int h = 0; h < W; ++h)
            if (! groups[k].stored[h])
                store<P> (groups[k].s, groups[k].lines, *voices[groups[k].v[h]], h);
}
} // namespace
} // namespace slg4::chunk
#endif
