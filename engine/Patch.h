#pragma once

#include <cstdint>
#include <vector>

// One complete sound in the engine's own units: seconds, Hz, semitones, beats.
// Plain value types with defaults; nothing in the engine writes a patch.
namespace slg4
{
struct OscP
{
    int32_t table = 0;    // index into tableNames()
    float pos = 0.0f;     // frame position 0..1
    int32_t warp = 0;     // an osc::Mode, index into warpNames()
    float warpAmt = 0.0f; // 0..1
    int32_t oct = 0;      // -3..3
    float semi = 0.0f;    // -24..24
    float fine = 0.0f;    // cents
    float level = 0.8f;   // 0..1
    int32_t uni = 1;      // unison voices 1..8
    float detune = 0.2f;  // semitones between the outermost unison voices
    float blend = 0.6f;   // level of the unison voices after the first
    float width = 0.6f;   // stereo spread of the unison voices
    bool on = true;
};

struct EnvP
{
    float A = 0.003f; // attack, s
    float D = 0.3f;   // decay, s
    float S = 0.7f;   // sustain level
    float R = 0.2f;   // release, s
};

struct LfoP
{
    int32_t shape = 0; // an LfoShape, index into lfoShapeNames()
    float rate = 2.0f; // Hz when not synced
    bool sync = true;
    float beats = 1.0f; // cycle length in beats when synced
    bool retrig = true;
    float smooth = 0.0f;
    int32_t euHits = 3;
    int32_t euSteps = 8;
};

struct EuP
{
    bool on = true;
    int32_t steps = 16;
    int32_t hits = 4;
    int32_t rot = 0;
    int32_t rate = 0;    // an EuRate, index into kEuRate
    float decay = 0.15f; // s
};

// Modulation sources as the engine counts them (the source choice of a slot minus one).
enum ModSrc : int32_t
{
    srcLfo1,
    srcLfo2,
    srcLfo3,
    srcLfo4,
    srcAmpEnv,
    srcEnv2,
    srcEnv3,
    srcVelocity,
    srcNote,
    srcModWheel,
    srcMacro1,
    srcMacro2,
    srcMacro3,
    srcMacro4,
    srcRandom,
    srcRytm1,
    srcRytm2,
    srcRytm3,
    kNumSources
};

// Modulation destinations, numbered alike in the engine, the parameters and the editor.
enum ModDst : int32_t
{
    dstAPos,
    dstAWarp,
    dstAPitch,
    dstALevel,
    dstBPos,
    dstBWarp,
    dstBPitch,
    dstBLevel,
    dstSub,
    dstNoise,
    dstCutoff,
    dstRes,
    dstDrive,
    dstVolume,
    dstPan,
    dstFine,
    kNumDestinations
};

// LFO shapes, indexed like lfoShapeNames().
enum LfoShape : int32_t
{
    shapeSine,
    shapeTriangle,
    shapeSaw,
    shapeSquare,
    shapeSampleHold,
    shapeSoft,
    shapeBounce,
    shapeChaos,
    shapeEuclid,
    kNumLfoShapes
};

// Oscillator warps, indexed like warpNames(). The oscillator's inner loop switches on them.
namespace osc
{
enum Mode : int
{
    plain,
    bend,
    hardSync,
    mirror,
    phaseMod,
    fold,
    crush
};
} // namespace osc
// One past the last warp: a warp added after crush moves it here (Names.cpp holds the
// names to it). engine/README.md lists every place a new warp needs.
inline constexpr int kNumWarps = osc::crush + 1;

// Filter characters, indexed like filterNames().
namespace filt
{
enum Type : int
{
    ladder,
    diode,
    scream,
    sweep,
    comb, // Stege, Diod, Skrik, Svep, Kam
    none  // any other value: the driven input passes on
};
} // namespace filt
// A new character goes before none, which then counts it. engine/README.md lists every
// place it needs.
inline constexpr int kNumFilterTypes = filt::none;

// Rhythm rates, indexed like euRateNames().
enum EuRate : int32_t
{
    euRate16th,
    euRate8th,
    euRate16thTriplet,
    euRate32nd,
    euRate8thTriplet,
    kNumEuRates
};

// Rhythm steps per beat, indexed like euRateNames() (its order, not by size).
inline constexpr double kEuRate[kNumEuRates] = { 4.0, 2.0, 6.0, 8.0, 3.0 };

struct ModSlot
{
    int32_t src = 0;  // a ModSrc 0..17 (srcNames() index minus one)
    int32_t dst = 0;  // a ModDst 0..15
    float amt = 0.0f; // -1..1
};

// How many of each a sound has. The engine, the parameters and the editor all count here.
inline constexpr int kNumOscillators = 2;
inline constexpr int kNumEnvelopes = 3;
inline constexpr int kNumLfos = 4;
inline constexpr int kNumMacros = 4;
inline constexpr int kNumRytms = 3; // the rhythm generators
inline constexpr int kNumModSlots = 16;
static_assert (srcAmpEnv - srcLfo1 == kNumLfos && srcVelocity - srcAmpEnv == kNumEnvelopes
                   && srcRandom - srcMacro1 == kNumMacros && kNumSources - srcRytm1 == kNumRytms,
               "one modulation source per LFO, envelope, macro and rhythm generator");

struct Patch
{
    OscP osc[kNumOscillators] = { OscP {}, oscillatorBDefaults() };
    float sub = 0.0f;
    float noise = 0.0f;
    int32_t filter = 0;     // a filt::Type, index into filterNames()
    float cutoff = 3000.0f; // Hz
    float res = 0.2f;
    float drive = 0.1f;
    float keytrack = 0.4f;
    float fenvAmt = 0.0f;
    bool filterOn = true;
    EnvP env[kNumEnvelopes] = { EnvP { 0.003f, 0.3f, 0.7f, 0.2f }, EnvP { 0.003f, 0.3f, 0.0f, 0.2f },
                                EnvP { 0.5f, 1.0f, 0.5f, 1.0f } };
    LfoP lfo[kNumLfos] {};
    std::vector<ModSlot> mods; // slots in use, in slot order, at most kNumModSlots
    float mac[kNumMacros] = {};
    EuP eu[kNumRytms] {};
    float magi = 0.0f;
    bool mono = false;
    float glide = 0.0f; // s
    float level = 0.7f;
    float warmth = 0.35f;
    float dist = 0.0f;
    float chorus = 0.0f;
    float delayMix = 0.0f;
    float delayFb = 0.4f;
    float delayTime = 0.75f; // beats
    float revMix = 0.0f;
    float revSize = 0.6f;

    static constexpr OscP oscillatorBDefaults()
    {
        OscP b {};
        b.fine = 7.0f;
        b.level = 0.0f;
        return b;
    }
};
} // namespace slg4
