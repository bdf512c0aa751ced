#pragma once

#include <limits>
#include <vector>

#include "Patch.h"
#include "Voice.h"
#include "Wavetable.h"

// The wavetable oscillator split by how often its inputs change: the plan holds what
// the patch fixes for a whole render call, the tick what the control values fix until
// the next control tick; the block renderer then runs a stretch of samples. The
// arithmetic is the per-sample formula's, operation for operation, so the result does
// not depend on where the work is hoisted (the bend's power and the fold's sine come
// from WarpMath.h, within float rounding of the library functions).
namespace slg4::osc
{
struct Plan
{
    const float* table = nullptr; // the chosen table's samples
    int mode = plain;             // FM on oscillator B and unknown warps read plainly
    bool syncBand = false;        // the Sync warp counts its sweep in the band-limit level
    int uni = 1;
    float pitchBase = 0.0f; // fine x 0.01 + semi
    float octave = 0.0f;
    float rootOfUni = 1.0f;     // sqrt(N)
    float ratio[kMaxUnison] {}; // 2^(detune x s x 0.5 / 12)
    float gainL[kMaxUnison] {}; // 1 - s x width
    float gainR[kMaxUnison] {}; // 1 + s x width
    float blend[kMaxUnison] {}; // 1 for the first unison voice, else blend
};

struct Tick
{
    bool sounding = false;
    float pitchExponent = std::numeric_limits<float>::quiet_NaN(); // what pitchFactor was made from
    float pitchFactor = 1.0f;                                      // 2^((fine x 0.01 + semi + pitch) / 12 + oct)
    int frame = 0;                                                 // F, at most kFrameSteps - 1
    float w = 0.0f;                                                // weight of frame F + 1
    float oneMinusW = 1.0f;
    float band = 1.0f;         // k of the band-limit level
    float bendExp = 1.0f;      // e
    float syncMul = 1.0f;      // 1 + 7a
    float mirrorScale = 1.0f;  // m
    float mirrorOffset = 0.0f; // 0.25a
    float fmDepth = 0.0f;      // 0.3a
    float foldMul = 1.0f;      // 1 + 4a
    float crushSteps = 256.0f; // q (made for the crush warp only)
    float gain = 1.0f;         // level / sqrt(N)

    // Made by makeSteps for one standing frequency: each unison voice's phase step and
    // frames (as an offset from the table's start), which the kernels would otherwise
    // work out at the start of every stretch.
    float stepsHz = std::numeric_limits<float>::quiet_NaN();
    float stepsRate = std::numeric_limits<float>::quiet_NaN();
    alignas (32) float step[kMaxUnison] {};
    alignas (32) int32_t frameOffset[kMaxUnison] {};

    bool hasStepsFor (float hz, float sampleRate) const noexcept { return stepsHz == hz && stepsRate == sampleRate; }
};

// Patch-dependent constants; an empty or short bank leaves plan.table null (silence).
void makePlan (Plan& plan, const OscP& o, const std::vector<Table>& tables, bool isB) noexcept;

// Control-value-dependent constants. A tick made from the same plan before keeps its
// pitch factor when the pitch has not changed.
void makeTick (Tick& tick, const Plan& plan, const OscP& o, float pos, float warpAmt, float pitch,
               float level) noexcept;

// The steps and frames of every unison voice at frequency hz and this sample rate,
// made once a control tick so that the vector kernel can start a stretch at that
// standing frequency at once (the division and the band-limit level are off its path).
// Call after makeTick.
void makeSteps (Tick& tick, const Plan& plan, float hz, float sampleRate) noexcept;

// Renders ns (1..kControlInterval) samples and adds them to outL/outR, which hold
// kControlInterval floats each (the entries past ns may change but stay finite when
// they were). hz[i] is the voice frequency at sample i; `gliding` says whether it
// changes within the stretch.
// fmSource[i] is oscillator B's sample before sample i (read by the FM warp only);
// firstOut, when not null, receives the first unison voice's sample of each sample.
void renderBlock (const Plan& plan, const Tick& tick, float* phases, const float* hz, bool gliding, float sr,
                  const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept;

// The two kernels behind renderBlock give the same bits. The portable one runs
// everywhere; the vector one reads eight samples of a unison voice at once, gliding or
// not. renderBlock takes the vector kernel where the
// level in use (InstructionSets.h) reaches AVX2; at AVX-512 the kernel wraps its phase
// sums with one instruction, to the same bits.
void renderBlockPortable (const Plan& plan, const Tick& tick, float* phases, const float* hz, bool gliding, float sr,
                          const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept;
bool vectorKernelInUse() noexcept;
void renderBlockVector (const Plan& plan, const Tick& tick, float* phases, const float* hz, bool gliding, float sr,
                        const float* fmSource, float* firstOut, float* outL, float* outR, int ns) noexcept;
// makeSteps on the vector unit, to the same bits (where the vector kernel is available).
void makeStepsVector (Tick& tick, const Plan& plan, float hz, float sampleRate) noexcept;
} // namespace slg4::osc
