/*
 * Handles a voice's note start and release, and computes its control values once per control tick.
 * ModRoutes::make clamps a patch's modulation slots into range once, and controlTick reads them.
 * controlTick fills one array with every source: LFOs, envelopes, velocity, note, mod wheel,
 * macros, per-note random and rhythm values. It adds each slot's source times its amount into the
 * destinations, then clamps the patch values plus modulation into the ctl fields. Results that
 * cost a library call (key tracking, cutoff factor, filter coefficient) are recomputed only when
 * their inputs change, and taken from a TickShare when one is given.
 */
#include "Voice.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "DspMath.h"
#include "Envelope.h"
#include "Hash.h"
#include "Rytm.h"

namespace slg4
{
void Voice::start (const Patch& p, int noteNumber, float vel, float glideFromHz, int64_t newStamp) noexcept
{
    note = noteNumber;
    gate = true;
    velocity = vel;
    // Equal temperament with note 69 at 440 Hz: note 81 gives 880 Hz.
    targetHz = 440.0f * std::exp2 (static_cast<float> (noteNumber - 69) / 12.0f);
    curHz = glideFromHz > 0.0f ? glideFromHz : targetHz;
    for (auto& s : envStage)
        s = env::attack;
    // The random value and the unison phases come from the same generator in a fixed order, so
    // they differ from one note to the next.
    noteRnd = unitFromState (xorshiftStep (rng));
    for (int k = 0; k < kNumLfos; ++k)
    {
        // An LFO without retrig keeps its phase and state across notes.
        if (p.lfo[k].retrig)
        {
            lfoPhase[k] = 0.0f;
            lfoHeld[k] = 0.0f;
            bouncePos[k] = 1.0f;
            bounceVel[k] = 0.0f;
        }
    }
    for (int j = 0; j < kMaxUnison; ++j)
    {
        phaseA[j] = unitFromState (xorshiftStep (rng));
        phaseB[j] = unitFromState (xorshiftStep (rng));
    }
    stamp = newStamp;
}

void Voice::release() noexcept
{
    gate = false;
    // Idle envelopes stay idle.
    for (auto& s : envStage)
        if (s != env::idle)
            s = env::release;
}

void ModRoutes::make (const Patch& p) noexcept
{
    // Every slot marks its source, including slots past kNumModSlots, so the fallback path below
    // still finds its sources computed.
    std::fill (std::begin (used), std::end (used), false);
    for (const auto& m : p.mods)
        used[std::clamp (m.src, 0, kNumSources - 1)] = true;
    fits = p.mods.size() <= static_cast<size_t> (kNumModSlots);
    // A count of 0 makes controlTick read p.mods directly instead.
    count = fits ? static_cast<int> (p.mods.size()) : 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& m = p.mods[static_cast<size_t> (i)];
        src[i] = std::clamp (m.src, 0, kNumSources - 1);
        dst[i] = std::clamp (m.dst, 0, kNumDestinations - 1);
        amt[i] = m.amt;
    }
}

void Voice::controlTick (const Patch& p, const ModRoutes& routes, const float* lfoHz, const float* lfoInc, float bpm,
                         double beat, float modWheel, TickShare* shared) noexcept
{
    float src[kNumSources];
    const bool* used = routes.used;

    for (int k = 0; k < kNumLfos; ++k)
    {
        const LfoP& l = p.lfo[k];
        TickShare::Memo* sinMemo = shared != nullptr ? &shared->lfoSin[k] : nullptr;
        // Smoothed LFOs and shapes outside sine..square keep more state, so they go through
        // lfoStep.
        if (l.smooth > 0.0f || l.shape < shapeSine || l.shape > shapeSquare)
        {
            src[srcLfo1 + k] = lfoStep (l, k, lfoHz[k], lfoInc[k], beat, used[srcLfo1 + k], sinMemo);
            continue;
        }
        // lfoStep's plain shapes without smoothing, in line: they keep no state but the phase.
        bool wrapped = false;
        const float ph = advancePhase (lfoPhase[k], lfoInc[k], wrapped);
        lfoPhase[k] = ph;
        // An LFO that no slot reads still advances its phase, so it stays in time.
        src[srcLfo1 + k] = used[srcLfo1 + k] ? plainShapeValue (l.shape, ph, sinMemo) : 0.0f;
    }
    src[srcAmpEnv] = envLevel[0];
    src[srcEnv2] = envLevel[1];
    src[srcEnv3] = envLevel[2];
    src[srcVelocity] = velocity;
    // Note 60 maps to 0, and note 84 maps to 1.
    src[srcNote] = static_cast<float> (note - 60) / 24.0f;
    src[srcModWheel] = modWheel;
    for (int k = 0; k < kNumMacros; ++k)
        src[srcMacro1 + k] = p.mac[k];
    src[srcRandom] = 2.0f * noteRnd - 1.0f;
    // The rhythm generators keep no state: one that no slot reads need not be asked.
    for (int u = 0; u < kNumRytms; ++u)
        src[srcRytm1 + u] = ! used[srcRytm1 + u] ? 0.0f
                            : shared != nullptr  ? shared->rytm[u]
                                                 : euValue (p.eu[u], u, beat, bpm, p.magi);

    float d[kNumDestinations] = {};
    if (routes.fits)
        for (int i = 0; i < routes.count; ++i)
            d[routes.dst[i]] += src[routes.src[i]] * routes.amt[i];
    else
        for (const auto& m : p.mods)
            d[std::clamp (m.dst, 0, kNumDestinations - 1)] += src[std::clamp (m.src, 0, kNumSources - 1)] * m.amt;

    using dsp::clampSafe;
    ctlPosA = clampSafe (p.osc[0].pos + d[dstAPos], 0.0f, 1.0f);
    ctlWarpA = clampSafe (p.osc[0].warpAmt + d[dstAWarp], 0.0f, 1.0f);
    ctlPitchA = 24.0f * d[dstAPitch] + 0.5f * d[dstFine];
    ctlLevelA = clampSafe (p.osc[0].level + d[dstALevel], 0.0f, 1.5f);
    ctlPosB = clampSafe (p.osc[1].pos + d[dstBPos], 0.0f, 1.0f);
    ctlWarpB = clampSafe (p.osc[1].warpAmt + d[dstBWarp], 0.0f, 1.0f);
    ctlPitchB = 24.0f * d[dstBPitch] + 0.5f * d[dstFine];
    ctlLevelB = clampSafe (p.osc[1].level + d[dstBLevel], 0.0f, 1.5f);
    ctlSub = clampSafe (p.sub + d[dstSub], 0.0f, 1.0f);
    ctlNoise = clampSafe (p.noise + d[dstNoise], 0.0f, 1.0f);
    ctlRes = clampSafe (p.res + d[dstRes], 0.0f, 0.98f);
    ctlDrive = clampSafe (p.drive + d[dstDrive], 0.0f, 1.0f);
    ctlVolume = clampSafe (1.0f + d[dstVolume], 0.0f, 2.0f);
    ctlPan = d[dstPan];

    // The key-tracking factor only changes with the frequency or the patch.
    if (curHz != keyTrackHz || p.keytrack != keyTrackAmount)
    {
        keyTrackHz = curHz;
        keyTrackAmount = p.keytrack;
        // Computes (hz / 261.6) ^ keytrack, with the frequency floored at 20 Hz: keytrack 1 at
        // 523.2 Hz gives 2.
        keyTrackFactor = std::exp2 (p.keytrack * std::log2 (std::max (curHz, 20.0f) / 261.6f));
    }
    // A cutoff modulation of 1 gives 5 octaves, and envelope 2 adds up to 6 octaves scaled by
    // fenvAmt.
    const float octaves = 5.0f * d[dstCutoff] + 6.0f * p.fenvAmt * envLevel[1];
    if (octaves != cutoffOctaves)
    {
        cutoffOctaves = octaves;
        cutoffFactor = shared != nullptr ? shared->cutoffExp2.get (octaves, [] (float x) { return std::exp2 (x); })
                                         : std::exp2 (octaves);
    }
    // The floor gives way to the ceiling at rates below 44.4 Hz: a cutoff at or above the
    // Nyquist frequency would turn every filter character unstable.
    const float highest = 0.45f * sr;
    // At 48 kHz the range is 20..21600 Hz. At a 40 Hz rate the ceiling is 18 Hz, so the floor
    // drops to 18 Hz.
    ctlCutoff = clampSafe (p.cutoff * keyTrackFactor * cutoffFactor, std::min (20.0f, highest), highest);
    if (ctlCutoff != coeffCutoff || sr != coeffRate || ctlG != coeffG)
    {
        coeffCutoff = ctlCutoff;
        coeffRate = sr;
        // The filter coefficient is g = tan(pi * fc / sr).
        const float x = dsp::kPi * ctlCutoff / sr;
        ctlG = shared != nullptr ? shared->coeffTan.get (x, [] (float a) { return std::tan (a); }) : std::tan (x);
        coeffG = ctlG;
    }
}

} // namespace slg4
