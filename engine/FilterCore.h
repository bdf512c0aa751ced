#pragma once

#include "Patch.h"
#include "Voice.h"

// The voice filter split like the oscillator: coefficients that follow the control
// values are made once per control tick, the warmth coefficient once per render call
// (the patch does not change within a call), and the per-sample kernels below run the
// formula's own operations in its own order on them.
namespace slg4::filt
{
struct Coeffs
{
    int type = none;
    float driveIn = 1.0f;   // 1 + 3 x drive
    float driveOut = 1.0f;  // 1 + drive
    float k = 0.0f;         // ladder and diode feedback
    float out = 1.0f;       // ladder and diode make-up gain
    float G[4] {};          // one-pole stage gains
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f; // state-variable filter
    int delay = 2;          // comb delay in samples
    float combFb = 0.5f;
    float warmA = 0.0f;     // warmth low-pass coefficient
};

// Filter type, resonance, drive and the prewarped coefficient g = ctlG.
void makeCoeffs (Coeffs& c, int filterType, float res, float drive, float g, float cutoff, float sr) noexcept;
// exp(-2 pi fw / sr), fw = 14000 x 2^(-2.6 warmth).
float warmthCoeff (float warmth, float sr) noexcept;

// Soft saturation: rises smoothly to 172/171 at |v| >= 4.
inline float sat (float v) noexcept
{
    const float c = v > -4.0f ? (v < 4.0f ? v : 4.0f) : -4.0f;
    const float c2 = c * c;
    return c * (27.0f + c2) / (27.0f + 9.0f * c2);
}

// One trapezoidal one-pole stage with gain G and state s; returns its output.
inline float onePole (float u, float& s, float G) noexcept
{
    const float v = (u - s) * G;
    const float y = s + v;
    s = y + v;
    return y;
}

// One channel's filter state inside the voice.
struct Channel
{
    float* st;     // filtState[ch]
    float& hp;     // diodeHp[ch]
    float& lp1;    // warmLp1[ch]
    float& lp2;    // warmLp2[ch]
    float* line;   // comb[ch]
    int32_t& pos;  // combPos[ch]
};

inline Channel channelOf (Voice& v, int ch) noexcept
{
    return { v.filtState[ch], v.diodeHp[ch], v.warmLp1[ch], v.warmLp2[ch], v.comb[ch], v.combPos[ch] };
}

template <int T>
inline float character (const Coeffs& c, Channel& s, float x1) noexcept
{
    if constexpr (T == ladder)
    {
        float y = sat (x1 - c.k * s.st[3]);
        y = onePole (y, s.st[0], c.G[0]);
        y = onePole (y, s.st[1], c.G[0]);
        y = onePole (y, s.st[2], c.G[0]);
        y = onePole (y, s.st[3], c.G[0]);
        return c.out * y;
    }
    else if constexpr (T == diode)
    {
        const float s4 = s.st[3];
        s.hp += (s4 - s.hp) * 0.004f;
        float y = sat (1.3f * (x1 - c.k * (s4 - s.hp)));
        y = onePole (y, s.st[0], c.G[0]);
        y = onePole (y, s.st[1], c.G[1]);
        y = onePole (y, s.st[2], c.G[2]);
        y = onePole (y, s.st[3], c.G[3]);
        return c.out * y;
    }
    else if constexpr (T == scream || T == sweep)
    {
        const float ic1 = s.st[0];
        const float ic2 = s.st[1];
        const float e = x1 - ic2;
        const float band = c.a1 * ic1 + c.a2 * e;
        const float low = ic2 + c.a2 * ic1 + c.a3 * e;
        s.st[1] = 2.0f * low - ic2;
        if constexpr (T == scream)
        {
            s.st[0] = 2.0f * sat (band) - ic1;
            return sat (1.2f * low);
        }
        else
        {
            s.st[0] = 2.0f * band - ic1;
            return 1.3f * band;
        }
    }
    else if constexpr (T == comb)
    {
        const float delayed = s.line[(s.pos - c.delay) & (kCombSize - 1)];
        s.line[s.pos] = c.combFb * delayed + x1;
        s.pos = (s.pos + 1) & (kCombSize - 1);
        return 0.6f * (x1 + delayed);
    }
    else
    {
        (void) c;
        (void) s;
        return x1;
    }
}

// Drive, character and warmth for one sample of one channel.
template <int T>
inline float process (const Coeffs& c, Channel& s, float x) noexcept
{
    const float x1 = sat (c.driveIn * x) / c.driveOut;
    const float y = character<T> (c, s, x1);
    s.lp1 = y + c.warmA * (s.lp1 - y);
    s.lp2 = s.lp1 + c.warmA * (s.lp2 - s.lp1);
    return s.lp2;
}
} // namespace slg4::filt
