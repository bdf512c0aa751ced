#pragma once

#include <type_traits>

#include "Patch.h"
#include "Voice.h"

// The voice filter split like the oscillator: coefficients that follow the control
// values are made once per control tick, the warmth coefficient once per render call
// (the patch does not change within a call). The per-sample formula that runs on them
// is FilterLanes.h's, the same text for one channel and for lanes of many.
namespace slg4::filt
{
struct Coeffs
{
    int type = none;
    float driveIn = 1.0f;                  // 1 + 3 x drive
    float driveOut = 1.0f;                 // 1 + drive
    float k = 0.0f;                        // ladder and diode feedback
    float out = 1.0f;                      // ladder and diode make-up gain
    float G[4] {};                         // one-pole stage gains
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f; // state-variable filter
    int delay = 2;                         // comb delay in samples
    float combFb = 0.5f;
    float warmA = 0.0f; // warmth low-pass coefficient
};

// Filter type, resonance, drive and the prewarped coefficient g = ctlG.
void makeCoeffs (Coeffs& c, int filterType, float res, float drive, float g, float cutoff, float sr) noexcept;
// exp(-2 pi fw / sr), fw = 14000 x 2^(-2.6 warmth).
float warmthCoeff (float warmth, float sr) noexcept;

// One channel's filter state inside the voice.
struct Channel
{
    float* st;    // filtState[ch]
    float& hp;    // diodeHp[ch]
    float& lp1;   // warmLp1[ch]
    float& lp2;   // warmLp2[ch]
    float* line;  // comb[ch]
    int32_t& pos; // combPos[ch]
};

inline Channel channelOf (Voice& v, int ch) noexcept
{
    return { v.filtState[ch], v.diodeHp[ch], v.warmLp1[ch], v.warmLp2[ch], v.comb[ch], v.combPos[ch] };
}

// Calls f with the filter type as a compile-time constant (std::integral_constant): one
// of the characters, or none for any other value. The one place a type chooses its code.
// No default: a character without its case here fails to build (-Werror=switch).
template <class F>
inline void withType (int type, F&& f)
{
    switch (static_cast<Type> (type))
    {
        case ladder: return f (std::integral_constant<int, ladder> {});
        case diode: return f (std::integral_constant<int, diode> {});
        case scream: return f (std::integral_constant<int, scream> {});
        case sweep: return f (std::integral_constant<int, sweep> {});
        case comb: return f (std::integral_constant<int, comb> {});
        case none: break;
    }
    return f (std::integral_constant<int, none> {});
}
} // namespace slg4::filt
