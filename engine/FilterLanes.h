#pragma once

// The voice filter's per-sample formula, written once over a lane type L (Lanes.h): on
// float it filters one channel of one voice (Filter.cpp's pass); on Sse4 and Avx8 the
// left and right channels of two or four voices side by side in one register
// (FilterSse.cpp, FilterAvx.cpp, FilterAvx512.cpp). Below it, the joint pass that packs
// the voices into lanes; it adds their contributions to the output voice by voice, in
// the order of the voices, as the one-channel pass does, so every form gives its bits.
//
// Everything here has internal linkage: each file that includes it compiles its own copy
// for its instruction set (inside its region, after FilterCore.h, Voice.h and
// VoiceChunk.h, whose functions must run on every processor).

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "FilterCore.h"
#include "Lanes.h"
#include "Saturation.h"
#include "Voice.h"
#include "VoiceChunk.h"

namespace slg4::filt
{
namespace
{
// The characters' own numbers.
inline constexpr float kDiodeLeak = 0.004f; // per sample, the diode's feedback loses its lowest content
inline constexpr float kDiodeDrive = 1.3f;  // into the diode's input saturation
inline constexpr float kScreamDrive = 1.2f; // into the scream's output saturation
inline constexpr float kSweepGain = 1.3f;   // the sweep's band-pass output
inline constexpr float kCombMix = 0.6f;     // comb output: kCombMix (input + delayed)

// One trapezoidal one-pole stage with gain G and state s; returns its output.
template <class L>
inline L onePole (L u, L& s, L G) noexcept
{
    const L v = (u - s) * G;
    const L y = s + v;
    s = y + v;
    return y;
}

// One channel's comb line: the sample `delay` behind the write position, and the write
// (the line then moves on).
inline float combTap (const Coeffs& c, const Channel& s) noexcept
{
    return s.line[(s.pos - c.delay) & (kCombSize - 1)];
}

inline void combWrite (Channel& s, float v) noexcept
{
    s.line[s.pos] = v;
    s.pos = (s.pos + 1) & (kCombSize - 1);
}

// The coefficients of kWidth<L> lanes, named as in Coeffs.
template <class L>
struct LaneCoeffs
{
    L driveIn, driveOut, k, out, warmA;
    L G[4];
    L a1, a2, a3;
    L combFb;
    int32_t delay[lanes::kWidth<L>]; // the comb's delay of each lane
};

// The filter states of kWidth<L> lanes, named as in Channel.
template <class L>
struct LaneState
{
    L st[4];
    L hp, lp1, lp2;
};

// The comb's lines, one per lane, and their write positions; a lane whose voice has
// ended (or that has none) reads a line of zeros and writes nothing.
template <class L>
struct LaneLines
{
    float* line[lanes::kWidth<L>];
    int32_t pos[lanes::kWidth<L>];
    bool live[lanes::kWidth<L>];
};

alignas (32) inline constexpr float kSilentLine[kCombSize] = {};

// The comb's lines are read and written lane by lane; its arithmetic runs on the lanes.
template <class L>
inline L combTap (const LaneCoeffs<L>& c, const LaneLines<L>& lines) noexcept
{
    alignas (32) float delayed[lanes::kWidth<L>];
    for (int l = 0; l < lanes::kWidth<L>; ++l)
        delayed[l] = lines.line[l][(lines.pos[l] - c.delay[l]) & (kCombSize - 1)];
    return lanes::load<L> (delayed);
}

template <class L>
inline void combWrite (LaneLines<L>& lines, L v) noexcept
{
    alignas (32) float written[lanes::kWidth<L>];
    lanes::store (written, v);
    for (int l = 0; l < lanes::kWidth<L>; ++l)
    {
        if (lines.live[l])
            lines.line[l][lines.pos[l]] = written[l];
        lines.pos[l] = (lines.pos[l] + 1) & (kCombSize - 1);
    }
}

// Filter type T's character on the driven input x1: C and S are Coeffs and Channel for
// one channel, LaneCoeffs and LaneState for lanes; `line` is the comb's (the Channel
// itself for one channel).
template <int T, class L, class C, class S, class Line>
inline L character (const C& c, S& s, Line& line, L x1) noexcept
{
    if constexpr (T == ladder)
    {
        L y = saturate (x1 - c.k * s.st[3]);
        y = onePole (y, s.st[0], c.G[0]);
        y = onePole (y, s.st[1], c.G[0]);
        y = onePole (y, s.st[2], c.G[0]);
        y = onePole (y, s.st[3], c.G[0]);
        return c.out * y;
    }
    else if constexpr (T == diode)
    {
        const L s4 = s.st[3];
        s.hp = s.hp + (s4 - s.hp) * kDiodeLeak;
        L y = saturate (kDiodeDrive * (x1 - c.k * (s4 - s.hp)));
        y = onePole (y, s.st[0], c.G[0]);
        y = onePole (y, s.st[1], c.G[1]);
        y = onePole (y, s.st[2], c.G[2]);
        y = onePole (y, s.st[3], c.G[3]);
        return c.out * y;
    }
    else if constexpr (T == scream || T == sweep)
    {
        const L ic1 = s.st[0];
        const L ic2 = s.st[1];
        const L e = x1 - ic2;
        const L band = c.a1 * ic1 + c.a2 * e;
        const L low = ic2 + c.a2 * ic1 + c.a3 * e;
        s.st[1] = 2.0f * low - ic2;
        if constexpr (T == scream)
        {
            s.st[0] = 2.0f * saturate (band) - ic1;
            return saturate (kScreamDrive * low);
        }
        else
        {
            s.st[0] = 2.0f * band - ic1;
            return kSweepGain * band;
        }
    }
    else if constexpr (T == comb)
    {
        const L delayed = combTap (c, line);
        combWrite (line, c.combFb * delayed + x1);
        return kCombMix * (x1 + delayed);
    }
    else
    {
        static_assert (T == none, "the formula of every character");
        (void) c;
        (void) s;
        (void) line;
        return x1;
    }
}

// Drive, character and warmth for one sample.
template <int T, class L, class C, class S, class Line>
inline L process (const C& c, S& s, Line& line, L x) noexcept
{
    const L x1 = saturate (c.driveIn * x) / c.driveOut;
    const L y = character<T> (c, s, line, x1);
    s.lp1 = y + c.warmA * (s.lp1 - y);
    s.lp2 = s.lp1 + c.warmA * (s.lp2 - s.lp1);
    return s.lp2;
}
} // namespace
} // namespace slg4::filt

#if SLG4_X86
namespace slg4::chunk
{
namespace
{
using filt::Coeffs;
using filt::LaneCoeffs;
using filt::LaneLines;
using filt::LaneState;
using lanes::Sse4;

// Lanes 2v and 2v + 1 from p[v][2i] and p[v][2i + 1]: a voice's left and right side by side.
template <class L>
inline L voicePairs (const float* const* p, int i) noexcept
{
    const auto two = [i] (const float* const* q) -> Sse4
    {
        return _mm_loadh_pi (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (q[0] + 2 * i))),
                             reinterpret_cast<const __m64*> (q[1] + 2 * i));
    };
    if constexpr (lanes::kWidth<L> == 4)
        return two (p);
    else
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (two (p)), two (p + 2), 1);
}

// acc's lanes 0 and 1 (left, right) plus each voice's two lanes, voice by voice.
template <class L>
inline Sse4 addInOrder (Sse4 acc, L c) noexcept
{
    if constexpr (lanes::kWidth<L> == 4)
    {
        acc = acc + c;
        return acc + _mm_movehl_ps (c, c);
    }
    else
        return addInOrder (addInOrder (acc, _mm256_castps256_ps128 (c)), _mm256_extractf128_ps (c, 1));
}

// Lane pair v takes vals[v].
template <class L>
inline L perVoice (const float* vals) noexcept
{
    float t[lanes::kWidth<L>];
    for (int v = 0; v < lanes::kWidth<L> / 2; ++v)
        t[2 * v] = t[2 * v + 1] = vals[v];
    return lanes::load<L> (t);
}

// Packs the coefficients filter type T reads.
template <int T, class L>
inline void pack (LaneCoeffs<L>& c, const Coeffs* const* from) noexcept
{
    static_assert (T == filt::ladder || T == filt::diode || T == filt::scream || T == filt::sweep || T == filt::comb
                       || T == filt::none,
                   "the coefficients of every character");
    constexpr int W = lanes::kWidth<L> / 2;
    float t[W];
    auto field = [&] (float Coeffs::*f)
    {
        for (int v = 0; v < W; ++v)
            t[v] = from[v]->*f;
        return perVoice<L> (t);
    };
    auto stage = [&] (int n)
    {
        for (int v = 0; v < W; ++v)
            t[v] = from[v]->G[n];
        return perVoice<L> (t);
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

template <class L>
inline void load (LaneState<L>& s, const Voice* const* v) noexcept
{
    constexpr int W = lanes::kWidth<L> / 2;
    float t[2 * W];
    auto two = [&] (auto get)
    {
        for (int k = 0; k < W; ++k)
        {
            t[2 * k] = get (*v[k], 0);
            t[2 * k + 1] = get (*v[k], 1);
        }
        return lanes::load<L> (t);
    };
    for (int n = 0; n < 4; ++n)
        s.st[n] = two ([n] (const Voice& x, int ch) { return x.filtState[ch][n]; });
    s.hp = two ([] (const Voice& x, int ch) { return x.diodeHp[ch]; });
    s.lp1 = two ([] (const Voice& x, int ch) { return x.warmLp1[ch]; });
    s.lp2 = two ([] (const Voice& x, int ch) { return x.warmLp2[ch]; });
}

// Writes lane pair k back into voice v.
template <class L>
inline void store (const LaneState<L>& s, const LaneLines<L>& lines, Voice& v, int k) noexcept
{
    v.combPos[0] = lines.pos[2 * k];
    v.combPos[1] = lines.pos[2 * k + 1];
    float t[lanes::kWidth<L>];
    auto put = [&] (L x, float& left, float& right)
    {
        lanes::store (t, x);
        left = t[2 * k];
        right = t[2 * k + 1];
    };
    for (int n = 0; n < 4; ++n)
        put (s.st[n], v.filtState[0][n], v.filtState[1][n]);
    put (s.hp, v.diodeHp[0], v.diodeHp[1]);
    put (s.lp1, v.warmLp1[0], v.warmLp1[1]);
    put (s.lp2, v.warmLp2[0], v.warmLp2[1]);
}

// Filters and mixes `count` voices' dry chunks into L and R, kWidth<Lanes> / 2 voices
// per register. Always inlined: a caller compiled for a wider instruction set (more
// registers) gets the whole pass compiled for it.
template <int FilterType, class Lanes>
__attribute__ ((always_inline)) inline void filterLanes (Voice* const* voices, Dry* dry, int count, float level,
                                                         float* L, float* R, int len) noexcept
{
    constexpr int W = lanes::kWidth<Lanes> / 2;
    struct Packed
    {
        LaneCoeffs<Lanes> c;
        Lanes pan;
    };
    struct Group
    {
        int v[W];       // voice index, -1 for an empty lane pair
        bool stored[W]; // state written back (or nothing to write)
        LaneState<Lanes> s;
        LaneLines<Lanes> lines;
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
                gr.lines.line[2 * h + ch] = sounds ? voices[idx]->comb[ch] : const_cast<float*> (filt::kSilentLine);
                gr.lines.pos[2 * h + ch] = sounds ? voices[idx]->combPos[ch] : 0;
            }
        }
        load<Lanes> (gr.s, from);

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
            pack<FilterType, Lanes> (pk.c, c);
            pk.pan = lanes::load<Lanes> (pan);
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

    const Lanes lv = lanes::splat<Lanes> (level);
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
        auto span = [&](auto groupCount) __attribute__ ((always_inline))
        {
            constexpr int NG = decltype (groupCount)::value;
            LaneState<Lanes> s[NG];
            for (int k = 0; k < NG; ++k)
                s[k] = groups[k].s;
            for (; i < stop; ++i)
            {
                Sse4 acc = _mm_setr_ps (L[i], R[i], 0.0f, 0.0f);
                // Unrolled, so that each group's states are values of their own.
#pragma GCC unroll 4
                for (int k = 0; k < NG; ++k)
                {
                    Group& gr = groups[k];
                    const Packed& pk = gr.packed[gr.seg[i]];
                    const Lanes x = voicePairs<Lanes> (gr.lr, i);
                    const Lanes a = voicePairs<Lanes> (gr.amp, i);
                    const Lanes y = filt::process<FilterType> (pk.c, s[k], gr.lines, x);
                    acc = addInOrder (acc, y * a * pk.pan * lv);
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
                    store<Lanes> (groups[k].s, groups[k].lines, *voices[groups[k].v[h]], h);
                    groups[k].stored[h] = true;
                    groups[k].lr[h] = zeros;
                    groups[k].amp[h] = zeros;
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        groups[k].lines.live[2 * h + ch] = false;
                        groups[k].lines.line[2 * h + ch] = const_cast<float*> (filt::kSilentLine);
                    }
                }
    }
    for (int k = 0; k < nGroups; ++k)
        for (int h = 0; h < W; ++h)
            if (! groups[k].stored[h])
                store<Lanes> (groups[k].s, groups[k].lines, *voices[groups[k].v[h]], h);
}

// The pass for every filter type, as each instruction set's file instantiates it.
template <class Lanes>
inline void filterLanesOfType (int type, Voice* const* voices, Dry* dry, int count, float level, float* L, float* R,
                               int len) noexcept
{
    filt::withType (type,
                    [&] (auto t) { filterLanes<decltype (t)::value, Lanes> (voices, dry, count, level, L, R, len); });
}
} // namespace
} // namespace slg4::chunk
#endif
