#pragma once

#include <cmath>
#include <cstdint>

#include "Synth.h"

// The master chain runs stage by stage over stretches of up to kChunk samples. The
// stages whose work is the same for every sample (distortion, chorus taps, returns,
// clipper) and the reverb's damping filters (the same for every line) have an AVX form
// beside the portable one; both do the same operations in the same order, so they give
// the same bits.
namespace slg4::fxkernel
{
inline constexpr int kChunk = 64;

// One value per reverb line and sample, each line's samples contiguous.
using LineBlock = float[kReverbLines][kChunk];
// Where each line's run of taps starts.
using LineTaps = const float* [kReverbLines];

inline float saturate (float v, float gain, float makeup) noexcept
{
    // std::clamp (v * gain, -4, 4) as two selects; NaN passes through both.
    float c = v * gain;
    c = c < -4.0f ? -4.0f : c;
    c = 4.0f < c ? 4.0f : c;
    return c * (27.0f + c * c) / (27.0f + 9.0f * c * c) / makeup;
}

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
    if (a > 0.8f)
        return std::copysign (0.8f + 0.19f * tanhOfPositive ((a - 0.8f) / 0.19f), v);
    return v;
}

// Linear read of a chorus line of `length`, `delaySeconds` behind the write position.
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
    return line[i0] * (1.0f - fr) + line[i1] * fr;
}

// The chorus's two taps for `n` samples from write position `pos` on (the samples already
// in the line), added to L and R: the left tap sweeps with +sweep, the right with -sweep.
struct ChorusTaps
{
    const float* line;
    int32_t length, pos;
    float sr, depth;
};

// The chain's serial part for one sample: the dry mono, its envelope follower (fast
// attack, slow release), the send (the dry mono without its lowest content) and the
// ping-pong echo, which reads the send. Its state lives here, in locals of the loop that
// runs it: the compiler cannot tell the lines from the chain's fields and would otherwise
// store and reload them at every sample.
struct Serial
{
    float follower, sendLp, sendCoef;
    float echoLpL, echoLpR, feedback;
    float* echoL;
    float* echoR;
    int32_t echoLength, echoDelay, echoPos;

    // The portable path distorts here, where the divisions overlap the chains' waits;
    // the AVX path distorts eight samples at a time beforehand.
    bool distHere;
    float distGain, distMakeup;

    // Per sample, for the later stages: dry mono, follower, send, echo returns.
    float* m;
    float* follow;
    float* h;
    float* echoOutL;
    float* echoOutR;

    // Keep: whether later stages read the per-sample values.
    template <bool Echo, bool Keep, bool Dist = false>
    inline void sample (float* L, float* R, int i) noexcept
    {
        if (Dist)
        {
            L[i] = saturate (L[i], distGain, distMakeup);
            R[i] = saturate (R[i], distGain, distMakeup);
        }
        const float mono = (L[i] + R[i]) * 0.5f;
        const float am = std::fabs (mono);
        follower = follower < am ? follower + (am - follower) * 0.01f : follower * 0.9997f;
        sendLp += sendCoef * (mono - sendLp);
        const float send = mono - sendLp;
        if (! Keep)
            return;
        m[i] = mono;
        follow[i] = follower;
        h[i] = send;

        // The input enters the left line, each line feeds the other.
        if (Echo)
        {
            int32_t r = echoPos - echoDelay;
            if (r < 0)
                r += echoLength;
            echoLpL = 0.4f * echoLpL + 0.6f * echoL[r];
            echoLpR = 0.4f * echoLpR + 0.6f * echoR[r];
            echoL[echoPos] = send + feedback * echoLpR;
            echoR[echoPos] = feedback * echoLpL;
            echoPos = echoPos + 1 < echoLength ? echoPos + 1 : 0;
            echoOutL[i] = echoLpL;
            echoOutR[i] = echoLpR;
        }
    }
};

// The soft clipper over n samples in place; the AVX form skips eight at a time where
// none passes the knee.
void softClipPortable (float* v, int n) noexcept;
void softClipAvx (float* v, int n) noexcept;

// The effect returns of n samples, added to L and R in the chain's order: the ducking
// (1 / (1 + 5 follower)), the echo's returns, then the reverb's: after its damping
// filters (o) the feedback matrix, each line's new values (to `to[k]`) and the returns.
struct Returns
{
    float* follow;  // in: the follower; out: the ducking
    bool echo;
    const float* echoOutL;
    const float* echoOutR;
    float delayMix;
    bool reverb;
    const LineBlock* o;
    float* to[kReverbLines];
    const float* h;
    float revMix;
};

void returnsPortable (const Returns& r, float* L, float* R, int from, int n) noexcept;
void returnsAvx (const Returns& r, float* L, float* R, int n) noexcept;

// Distortion of n samples in place.
void saturatePortable (float* v, int n, float gain, float makeup) noexcept;
void saturateAvx (float* v, int n, float gain, float makeup) noexcept;

void chorusTapsPortable (const ChorusTaps& c, const float* m, const float* sweep, float* L, float* R, int n) noexcept;
void chorusTapsAvx (const ChorusTaps& c, const float* m, const float* sweep, float* L, float* R, int n) noexcept;

// The reverb's damping filters for samples from..from+n-1, in sample order, for each
// line k: damp[k] = 0.4 damp[k] + 0.6 taps[k][i]; out[k][i] = damp[k] gain[k].
void dampPortable (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int from, int n) noexcept;
void dampAvx (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int n) noexcept;

// The serial part and the damping filters in one loop, for samples from..from+n-1 (the
// AVX form: 0..n-1): each waits on its own chain, so together they take little longer
// than either alone. The state is read from and left in `serial` and `damp`.
void serialDampPortable (bool echo, Serial& serial, float* L, float* R, float* damp, const float* gain,
                         const LineTaps& taps, LineBlock& out, int from, int n) noexcept;
void serialDampAvx (bool echo, Serial& serial, float* L, float* R, float* damp, const float* gain,
                    const LineTaps& taps, LineBlock& out, int n) noexcept;

} // namespace slg4::fxkernel
