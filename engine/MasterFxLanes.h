#pragma once

// The master chain's per-sample formulas and their numbers, each written once: over a
// lane type L (Lanes.h) where the chain has an AVX form beside the portable one
// (MasterFxAvx.cpp runs them on Avx8, eight samples or eight reverb lines at a time;
// MasterFx.cpp on float), plainly where only one form runs them.
//
// Everything here has internal linkage: MasterFxAvx.cpp includes it inside its AVX
// region (after MasterFx.h, whose declarations are shared).

#include <cmath>
#include <cstdint>

#include "Lanes.h"
#include "MasterFx.h"
#include "Saturation.h"

namespace slg4::fxkernel
{
namespace
{
// ---- distortion ------------------------------------------------------------------------

// The curve at `gain` times the input, divided by the make-up gain.
template <class L>
inline L distort (L x, float gain, float makeup) noexcept
{
    return saturateDistortion (x * gain) / makeup;
}

// ---- follower and ducking --------------------------------------------------------------

inline constexpr float kFollowAttack = 0.01f;    // per sample, towards a louder input
inline constexpr float kFollowRelease = 0.9997f; // per sample, while the input is quieter
inline constexpr float kDuckDepth = 5.0f;        // a full follower leaves a sixth of the returns

template <class L>
inline L ducking (L follower) noexcept
{
    return 1.0f / (1.0f + kDuckDepth * follower);
}

// ---- damping ---------------------------------------------------------------------------

// The one-pole low-pass in the echo's and the reverb's loops: what the state keeps of
// itself and takes of its input each sample.
inline constexpr float kDampKeep = 0.4f;
inline constexpr float kDampTake = 0.6f;

template <class L>
inline L damp (L state, L input) noexcept
{
    return kDampKeep * state + kDampTake * input;
}

// ---- chorus ----------------------------------------------------------------------------

inline constexpr float kChorusRate = 0.5f;     // Hz, the sweep's
inline constexpr float kChorusCentre = 0.008f; // seconds behind the write position
inline constexpr float kChorusSwing = 0.003f;  // seconds either way, at the sweep's peaks
inline constexpr float kChorusDry = 0.4f;      // of the dry mono each tap takes back out

// How far behind the write position the left tap (+sweep) and the right tap (-sweep)
// read, in seconds.
template <class L>
inline L chorusDelayLeft (L sweep) noexcept
{
    return kChorusCentre + kChorusSwing * sweep;
}

template <class L>
inline L chorusDelayRight (L sweep) noexcept
{
    return kChorusCentre - kChorusSwing * sweep;
}

// Linear interpolation between neighbouring samples a and b at fraction fr.
template <class L>
inline L between (L a, L b, L fr) noexcept
{
    return a * (1.0f - fr) + b * fr;
}

// What a tap adds to its side.
template <class L>
inline L chorusWet (L tap, L mono, float depth) noexcept
{
    return depth * (tap - kChorusDry * mono);
}

// Linear read of a chorus line of `length`, `delaySeconds` behind the write position.
// chorusTapsAvx (MasterFxAvx.cpp) restates it in intrinsics: change both.
inline float chorusTap (const float* line, int32_t length, int32_t writePos, float delaySeconds, float sr) noexcept
{
    float pos = (float) writePos - delaySeconds * sr;
    while (pos < 0.0f)
        pos += (float) length;
    const auto p0 = (int32_t) pos;
    const float fr = pos - (float) p0;
    // p0 lies in 0..length (length when rounding lands on it): wrap without dividing.
    const int32_t i0 = p0 >= length ? p0 - length : p0;
    const int32_t i1 = i0 + 1 >= length ? i0 + 1 - length : i0 + 1;
    return between (line[i0], line[i1], fr);
}

// ---- reverb ----------------------------------------------------------------------------

inline constexpr float kReverbMatrix = 4.0f; // Householder: each line less (sum of lines) / 4
inline constexpr float kReverbFeed = 0.3f;   // of the send into each line, - on even lines, + on odd
inline constexpr float kReverbOut = 0.5f;    // of each side's four lines

// ---- returns ---------------------------------------------------------------------------

// The returns of the kWidth<L> samples from i on: the ducking (into r.follow), the echo's
// returns, then the reverb's feedback matrix, each line's new values and its returns.
template <class L>
inline void returnsAt (const Returns& r, float* left, float* right, int i) noexcept
{
    const L duck = ducking (lanes::load<L> (r.follow + i));
    lanes::store (r.follow + i, duck);
    L x = lanes::load<L> (left + i);
    L y = lanes::load<L> (right + i);
    if (r.echo)
    {
        x = x + lanes::load<L> (r.echoOutL + i) * r.delayMix * duck;
        y = y + lanes::load<L> (r.echoOutR + i) * r.delayMix * duck;
    }
    if (r.reverb)
    {
        const LineBlock& o = *r.o;
        L line[kReverbLines];
        L sum = lanes::splat<L> (0.0f);
        for (int k = 0; k < kReverbLines; ++k)
        {
            line[k] = lanes::load<L> (&o[k][i]);
            sum = sum + line[k];
        }
        sum = sum / kReverbMatrix;
        const L h = lanes::load<L> (r.h + i);
        const L feedEven = h * -kReverbFeed;
        const L feedOdd = h * kReverbFeed;
        for (int k = 0; k < kReverbLines; ++k)
            lanes::store (r.to[k] + i, line[k] - sum + ((k & 1) == 0 ? feedEven : feedOdd));
        const L even = line[0] + line[2] + line[4] + line[6];
        const L odd = line[1] + line[3] + line[5] + line[7];
        x = x + kReverbOut * even * r.revMix * duck;
        y = y + kReverbOut * odd * r.revMix * duck;
    }
    lanes::store (left + i, x);
    lanes::store (right + i, y);
}

// ---- soft clipper ----------------------------------------------------------------------

inline constexpr float kClipKnee = 0.8f;  // samples within it pass unchanged
inline constexpr float kClipRoom = 0.19f; // above the knee, to the ceiling of 0.99

// tanh for x >= 0 through one exponential: within one unit in the last place of the
// clipper's output of the library tanh, at a third of its cost (a loud mix clips at
// nearly every sample).
inline float tanhOfPositive (float x) noexcept
{
    const float e = std::exp (-2.0f * x);
    return (1.0f - e) / (1.0f + e);
}

inline float softClip (float v) noexcept
{
    const float a = std::fabs (v);
    if (a > kClipKnee)
        return std::copysign (kClipKnee + kClipRoom * tanhOfPositive ((a - kClipKnee) / kClipRoom), v);
    return v;
}

// ---- the serial part -------------------------------------------------------------------

// One sample of the chain's serial part (Serial in MasterFx.h): the dry mono, its
// envelope follower (fast attack, slow release), the send (the dry mono without its
// lowest content) and the ping-pong echo, which reads the send. Keep: whether later
// stages read the per-sample values; Dist: the distortion comes here.
template <bool Echo, bool Keep, bool Dist = false>
inline void serialSample (Serial& s, float* L, float* R, int i) noexcept
{
    if (Dist)
    {
        L[i] = distort (L[i], s.distGain, s.distMakeup);
        R[i] = distort (R[i], s.distGain, s.distMakeup);
    }
    const float mono = (L[i] + R[i]) * 0.5f;
    const float am = std::fabs (mono);
    s.follower = s.follower < am ? s.follower + (am - s.follower) * kFollowAttack : s.follower * kFollowRelease;
    s.sendLp += s.sendCoef * (mono - s.sendLp);
    const float send = mono - s.sendLp;
    if (! Keep)
        return;
    s.m[i] = mono;
    s.follow[i] = s.follower;
    s.h[i] = send;

    // The input enters the left line, each line feeds the other.
    if (Echo)
    {
        int32_t r = s.echoPos - s.echoDelay;
        if (r < 0)
            r += s.echoLength;
        s.echoLpL = damp (s.echoLpL, s.echoL[r]);
        s.echoLpR = damp (s.echoLpR, s.echoR[r]);
        s.echoL[s.echoPos] = send + s.feedback * s.echoLpR;
        s.echoR[s.echoPos] = s.feedback * s.echoLpL;
        s.echoPos = s.echoPos + 1 < s.echoLength ? s.echoPos + 1 : 0;
        s.echoOutL[i] = s.echoLpL;
        s.echoOutR[i] = s.echoLpR;
    }
}

// Each reverb line's damping filter for one sample (d: the lines' states, g their gains).
template <class L>
inline L dampLines (L& d, L taps, L g) noexcept
{
    d = damp (d, taps);
    return d * g;
}
} // namespace
} // namespace slg4::fxkernel
