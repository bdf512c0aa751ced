#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Patch.h"
#include "Voice.h"
#include "Wavetable.h"

// The engine object: eight voices, note allocation and the master effect chain
// (distortion, chorus, ping-pong echo, reverb, soft clipper).
namespace slg4
{
inline constexpr int kNumVoices = 8;
inline constexpr int kReverbLines = 8;

struct Synth
{
    float modWheel = 0.0f;
    float sr = 48000.0f;
    float lastHz = 0.0f;
    float follower = 0.0f;
    float sendLp = 0.0f;
    float echoLpL = 0.0f;
    float echoLpR = 0.0f;
    float chorusPhase = 0.0f;
    float revDamp[kReverbLines] = {};
    int64_t noteCounter = 0;
    int32_t echoPos = 0;
    int32_t chorusPos = 0;
    int32_t revPos[kReverbLines] = {};
    const std::vector<Table>* tables = nullptr;
    std::unique_ptr<Voice> voices[kNumVoices];
    std::vector<float> echoL;
    std::vector<float> echoR;
    std::vector<float> revLine[kReverbLines];
    std::vector<float> chorusLine;

    // Derived from sr, revSize and the line lengths, so they are recomputed when the
    // size changes or prepare runs rather than at every sample (same formulas, same results).
    float fxCacheSr = -1.0f;
    float fxCacheRevSize = 0.0f;
    float sendCoef = 0.0f;
    int32_t revLen[kReverbLines] = {};
    float revGain[kReverbLines] = {};

    // The only place the synth allocates: new voices, effect lines sized for the rate.
    void prepare (float sampleRate, const std::vector<Table>* bank);

    // Renders n samples into L and R, overwriting them. `beat` is the song position at
    // L[0]; when positionMoves is false the position stands still for the whole call.
    void render (const Patch& p, float bpm, double beat, float* L, float* R, int n, bool positionMoves = true) noexcept;

    void noteOn (const Patch& p, int note, float velocity) noexcept;
    void noteOff (int note) noexcept;

    // The master chain over n samples of L and R, in place (MasterFx.cpp): any split of a
    // run into calls gives the same result.
    void fxBlock (const Patch& p, float bpm, float* L, float* R, int n) noexcept;

    // Brings the cached send and reverb values up to date with sr and revSize.
    void updateFxCache (float revSize) noexcept;
};
} // namespace slg4
