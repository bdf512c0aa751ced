#pragma once

#include <cstdint>

#include "Synth.h"

// The master chain runs stage by stage over stretches of up to kChunk samples
// (MasterFx.cpp). The stages whose work is the same for every sample (distortion,
// chorus taps, returns, clipper) and the reverb's damping filters (the same for every
// line) have an AVX form (MasterFxAvx.cpp) beside the portable one; both run the
// formulas of MasterFxLanes.h (the chorus taps' read positions and the clipper's knee
// test are restated there in intrinsics), so they give the same bits. The chain takes
// the AVX forms where the level in use (InstructionSets.h) reaches AVX.
namespace slg4::fxkernel
{
inline constexpr int kChunk = 64;

// One value per reverb line and sample, each line's samples contiguous.
using LineBlock = float[kReverbLines][kChunk];
// Where each line's run of taps starts.
using LineTaps = const float* [kReverbLines];

// The chorus's two taps for `n` samples from write position `pos` on (the samples already
// in the line), added to L and R: the left tap sweeps with +sweep, the right with -sweep.
struct ChorusTaps
{
    const float* line;
    int32_t length, pos;
    float sr, depth;
};

// The state and settings of the chain's serial part (the dry mono, its follower, the send
// and the ping-pong echo; serialSample in MasterFxLanes.h), held in locals of the loop that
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
};

// The soft clipper over n samples in place; the AVX form skips eight at a time where
// none passes the knee.
void softClipPortable (float* v, int n) noexcept;
void softClipAvx (float* v, int n) noexcept;

// The effect returns of n samples, added to L and R in the chain's order: the ducking,
// the echo's returns, then the reverb's: after its damping filters (o) the feedback
// matrix, each line's new values (to `to[k]`) and the returns.
struct Returns
{
    float* follow; // in: the follower; out: the ducking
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
// line k: out[k][i] = gain[k] x the damped taps[k][i] (damp[k] the filters' states).
void dampPortable (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int from, int n) noexcept;
void dampAvx (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int n) noexcept;

// The serial part and the damping filters in one loop, for samples from..from+n-1 (the
// AVX form: 0..n-1): each waits on its own chain, so together they take little longer
// than either alone. The state is read from and left in `serial` and `damp`.
void serialDampPortable (bool echo, Serial& serial, float* L, float* R, float* damp, const float* gain,
                         const LineTaps& taps, LineBlock& out, int from, int n) noexcept;
void serialDampAvx (bool echo, Serial& serial, float* L, float* R, float* damp, const float* gain, const LineTaps& taps,
                    LineBlock& out, int n) noexcept;
} // namespace slg4::fxkernel
