#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Envelope.h"
#include "Patch.h"
#include "Wavetable.h"

// One of the engine's eight voices: pitch and glide, three envelopes, four LFOs,
// two wavetable oscillators with unison, sub, noise, the stereo filter, and the
// control values of the last control tick (every 16 samples).
namespace slg4
{
inline constexpr int kControlInterval = 16;
inline constexpr int kMaxUnison = 8;
inline constexpr int kCombSize = 2048;

// A patch's modulation slots as the control tick reads them, made once per render call:
// each slot's source and destination brought into range, and which sources any slot reads.
// Patches with more slots than kNumModSlots keep `fits` false; the tick then reads the
// slots from the patch itself.
struct ModRoutes
{
    int count = 0;
    bool fits = true;
    int32_t src[kNumModSlots] {};
    int32_t dst[kNumModSlots] {};
    float amt[kNumModSlots] {};
    bool used[kNumSources] {};

    void make (const Patch& p) noexcept;
};

// What the voices that tick on the same sample of a call share: the rhythm generators'
// values (they depend on the song position only) and the library results of the last
// voice that ticked there, each kept with the exact argument it came from. A voice
// takes a result only for the same argument bits, so its values are its own to the bit;
// voices that play together with their LFOs in step mostly find theirs there.
struct TickShare
{
    // Left unset on construction (a render call makes 64 of them): forget() comes
    // before any use.
    struct Memo
    {
        uint32_t arg;
        float value;
        bool known;

        // f(x), from here when x's bits are those it was made from.
        template <class F>
        float get (float x, F f) noexcept
        {
            uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            if (! known || bits != arg)
            {
                arg = bits;
                value = f (x);
                known = true;
            }
            return value;
        }
    };

    float rytm[kNumRytms];
    Memo lfoSin[kNumLfos];
    Memo cutoffExp2;
    Memo coeffTan;

    void forget() noexcept
    {
        for (auto& m : lfoSin)
            m.known = false;
        cutoffExp2.known = false;
        coeffTan.known = false;
    }
};

struct Voice
{
    int32_t note = -1;
    bool gate = false;
    int64_t stamp = 0;
    float sr = 48000.0f;
    float velocity = 0.8f;
    float targetHz = 220.0f;
    float curHz = 220.0f;
    float noteRnd = 0.0f;
    float subPhase = 0.0f;
    float lastB = 0.0f;
    float envLevel[kNumEnvelopes] = { 0.0f, 0.0f, 0.0f };
    int32_t envStage[kNumEnvelopes] = { env::idle, env::idle, env::idle };
    float lfoPhase[kNumLfos] = {};
    float lfoHeld[kNumLfos] = {};
    float lfoPrev[kNumLfos] = {};
    float lfoSmooth[kNumLfos] = {};
    float bouncePos[kNumLfos] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float bounceVel[kNumLfos] = {};
    float lorenzX[kNumLfos] = { 1.0f, 2.0f, 3.0f, 4.0f };
    float lorenzY[kNumLfos] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float lorenzZ[kNumLfos] = { 20.0f, 20.0f, 20.0f, 20.0f };
    int32_t euLast[kNumLfos] = { -1, -1, -1, -1 };
    // The euclid shape's fade per control tick, exp(-16 / (0.12 sr)), and the rate it
    // was made for: made again only when the rate changes.
    float euFade = 1.0f;
    float euFadeRate = 0.0f;
    float phaseA[kMaxUnison] = {};
    float phaseB[kMaxUnison] = {};
    float ctlPosA = 0.0f;
    float ctlWarpA = 0.0f;
    float ctlPitchA = 0.0f;
    float ctlLevelA = 1.0f;
    float ctlPosB = 0.0f;
    float ctlWarpB = 0.0f;
    float ctlPitchB = 0.0f;
    float ctlLevelB = 0.0f;
    float ctlSub = 0.0f;
    float ctlNoise = 0.0f;
    float ctlCutoff = 2000.0f;
    float ctlRes = 0.0f;
    float ctlDrive = 0.0f;
    float ctlVolume = 1.0f;
    float ctlPan = 0.0f;
    float ctlG = 0.1f;
    float filtState[2][4] = {};
    float diodeHp[2] = {};
    float warmLp1[2] = {};
    float warmLp2[2] = {};
    float comb[2][kCombSize] = {};
    int32_t combPos[2] = {};
    uint32_t ctlCount = 0;
    uint32_t rng = 0x92d68ca2u;

    // Caches of the control tick, each result with the input it was computed from: the
    // key-tracking factor, the cutoff's modulation factor and the filter coefficient.
    float keyTrackHz = -1.0f;
    float keyTrackAmount = 0.0f;
    float keyTrackFactor = 1.0f;
    float cutoffOctaves = 0.0f;
    float cutoffFactor = 1.0f;
    float coeffCutoff = -1.0f;
    float coeffRate = 0.0f;
    float coeffG = 0.0f;

    bool isActive() const noexcept { return envStage[0] != env::idle; }

    // Note start: glideFromHz <= 0 means no glide.
    void start (const Patch& p, int noteNumber, float vel, float glideFromHz, int64_t newStamp) noexcept;
    // Note release: gate off, every running envelope to its release stage.
    void release() noexcept;

    // Adds this voice's output to L[0..n) and R[0..n). `beat` is the song position at
    // L[0]; when positionMoves is false the position stands still for the whole call.
    void render (const Patch& p, const std::vector<Table>& tables, float bpm, double beat, float modWheel, float* L,
                 float* R, int n, bool positionMoves = true) noexcept;

    // An LFO's rate in Hz: its cycle from the tempo when synced, else its own rate; and
    // its phase step per control tick at this voice's rate.
    static float lfoRate (const LfoP& p, float bpm) noexcept;
    float lfoPhaseStep (float hz) const noexcept { return static_cast<float> (kControlInterval) * hz / sr; }

private:
    friend struct VoiceRenderer;
    friend struct VoiceTestAccess; // tests/engine/VoiceTestSupport.h

    // Sources, modulation sum and control values; `beat` is the tick's song position.
    // `routes` is ModRoutes::make of the patch.
    // `lfoHz` holds each LFO's rate (lfoRate of the patch's settings and the tempo) and
    // `lfoInc` its phase step per tick (16 x rate / sr). `shared`, when not null, is the
    // TickShare of this tick's sample, its rhythm values those at `beat` (those that no
    // slot reads may be anything).
    void controlTick (const Patch& p, const ModRoutes& routes, const float* lfoHz, const float* lfoInc, float bpm,
                      double beat, float modWheel, TickShare* shared = nullptr) noexcept;
    // Advances LFO i by one control tick at rate hz and phase step inc and returns its
    // value; `wanted` false allows skipping the value (not the state's advance).
    // `sinMemo`, when not null, may hold the sine.
    float lfoStep (const LfoP& p, int i, float hz, float inc, double beat, bool wanted,
                   TickShare::Memo* sinMemo = nullptr) noexcept;
    // A plain shape's value (sine, triangle, saw; square for any other) at phase ph.
    // `sinMemo`, when not null, may hold the sine.
    static float plainShapeValue (int shape, float ph, TickShare::Memo* sinMemo) noexcept;
    // An LFO's phase after one tick's step inc: wrapped into 0..1 (wrapped set) once it
    // reaches 1, 0 when not finite.
    static float advancePhase (float ph, float inc, bool& wrapped) noexcept
    {
        ph += inc;
        wrapped = ph >= 1.0f;
        if (wrapped)
            ph -= std::floor (ph);
        if (! std::isfinite (ph))
            ph = 0.0f;
        return ph;
    }
};

// Renders `count` voices that play the same patch, adding each one's output to L and R
// exactly as calling render on each of them in turn would (same arguments, same order,
// same result to the bit). Their filters run side by side, which hides the latency of
// each filter's sample-to-sample feedback: the way to render several voices quickly.
void renderVoices (Voice* const* voices, int count, const Patch& p, const std::vector<Table>& tables, float bpm,
                   double beat, float modWheel, float* L, float* R, int n, bool positionMoves = true) noexcept;
} // namespace slg4
