#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DspMath.h"
#include "Envelope.h"
#include "FilterCore.h"
#include "Hash.h"
#include "OscillatorCore.h"
#include "Rytm.h"
#include "Voice.h"
#include "VoiceChunk.h"

// Rendering, chunk by chunk (engine/README.md walks one output sample through the files;
// tests/engine/reference/ReferenceVoice.h is the same voice written plainly, in one file).
// First each voice makes its dry signal for the chunk: control ticks, envelopes, glide,
// oscillators, sub and noise, everything up to its filter. Then one pass (chunk::filterPass)
// filters and mixes all the voices sample by sample, adding them to the output in voice
// order. The filter is the one part whose every sample waits for the previous one;
// running the voices' filters side by side lets the processor overlap them. Every
// operation is the per-sample formula's own, in its own order, so rendering the voices
// together gives the same bits as rendering them one after another.
namespace slg4
{
namespace
{
using chunk::Dry;
using chunk::kChunk;
using chunk::kGroup;

// What the patch and the sample rate fix for a whole call.
struct CallConstants
{
    float sr = 0.0f;
    float glideCoeff = 1.0f;
    env::Coeffs env[kNumEnvelopes];
    float warmA = 0.0f;
    float lfoHz[kNumLfos] {};
    float lfoInc[kNumLfos] {};
    osc::Plan planA, planB;
    ModRoutes routes;

    void make (const Patch& p, const std::vector<Table>& tables, const Voice& v, float bpm) noexcept
    {
        sr = v.sr;
        for (int k = 0; k < kNumLfos; ++k)
        {
            lfoHz[k] = Voice::lfoRate (p.lfo[k], bpm);
            lfoInc[k] = v.lfoPhaseStep (lfoHz[k]);
        }
        glideCoeff = p.glide > 0.0f ? 1.0f - std::exp (-1.0f / (p.glide * sr)) : 1.0f;
        for (int k = 0; k < kNumEnvelopes; ++k)
            env[k] = env::coeffsFor (p.env[k], sr);
        warmA = filt::warmthCoeff (p.warmth, sr);
        osc::makePlan (planA, p.osc[0], tables, false);
        osc::makePlan (planB, p.osc[1], tables, true);
        routes.make (p);
    }
};

// What the voices share at the control ticks of one chunk, per sample: the tick's song
// position and its TickShare (the rhythm values depend on the song position only); and
// over the call, each rhythm generator's last hit search.
struct TickCache
{
    int32_t at[kChunk];
    float rateAt[kChunk];
    double beat[kChunk];
    TickShare share[kChunk];
    EuHitMemo hits[kNumRytms];
    bool used[kNumRytms] {};

    void begin (const Patch& p) noexcept
    {
        std::fill (at, at + kChunk, -1);
        // Read as the control tick reads the slots' sources.
        for (const auto& m : p.mods)
            for (int u = 0; u < kNumRytms; ++u)
                used[u] = used[u] || std::clamp (m.src, 0, kNumSources - 1) == srcRytm1 + u;
    }

    // The share at sample `offset` of the call for a voice at sample rate sr; b is set to
    // the song position there (`beat` at the call's start, moving when positionMoves).
    TickShare& slot (const Patch& p, int offset, float sr, double beat, float bpm, bool positionMoves,
                     double& b) noexcept
    {
        const int s = offset & (kChunk - 1);
        if (at[s] != offset || ! (rateAt[s] == sr))
        {
            at[s] = offset;
            rateAt[s] = sr;
            this->beat[s] = positionMoves ? beat + static_cast<double> (offset) * bpm / 60.0 / sr : beat;
            share[s].forget();
            for (int u = 0; u < kNumRytms; ++u)
                share[s].rytm[u] = used[u] ? euValue (p.eu[u], u, this->beat[s], bpm, p.magi, hits[u]) : 0.0f;
        }
        b = this->beat[s];
        return share[s];
    }
};

// One voice's state within a call: the constants of its current control tick.
struct VoiceCall
{
    const CallConstants* k = nullptr;
    TickCache* ticks = nullptr;
    float velocityGain = 1.0f;
    bool followed = false;
    osc::Tick tickA, tickB;
    filt::Coeffs fc;
};
} // namespace

struct VoiceRenderer
{
    // Fills d with up to len samples of v, starting at sample `offset` of the call.
    static void makeDry (Voice& v, const Patch& p, VoiceCall& vc, Dry& d, float bpm, double beat, float modWheel,
                         bool positionMoves, int offset, int len) noexcept
    {
        const CallConstants& k = *vc.k;
        d.count = 0;
        d.stretches = 0;
        int j = 0;
        while (j < len && v.envStage[0] != env::idle)
        {
            const uint32_t phase = v.ctlCount % kControlInterval;
            if (phase == 0)
            {
                double b = beat;
                TickShare& share = vc.ticks->slot (p, offset + j, v.sr, beat, bpm, positionMoves, b);
                v.controlTick (p, k.routes, k.lfoHz, k.lfoInc, bpm, b, modWheel, &share);
                vc.followed = false;
            }
            if (! vc.followed)
            {
                osc::makeTick (vc.tickA, k.planA, p.osc[0], v.ctlPosA, v.ctlWarpA, v.ctlPitchA, v.ctlLevelA);
                osc::makeTick (vc.tickB, k.planB, p.osc[1], v.ctlPosB, v.ctlWarpB, v.ctlPitchB, v.ctlLevelB);
                // Steps for the standing pitch, made ahead of the stretch (a glide ignores them).
                osc::makeSteps (vc.tickA, k.planA, v.curHz, v.sr);
                osc::makeSteps (vc.tickB, k.planB, v.curHz, v.sr);
                filt::makeCoeffs (vc.fc, p.filter, v.ctlRes, v.ctlDrive, v.ctlG, v.ctlCutoff, v.sr);
                vc.fc.warmA = k.warmA;
                vc.followed = true;
            }

            // Envelopes (the amplitude envelope may end the voice) and glide.
            float env0[kControlInterval];
            int ns = std::min (static_cast<int> (kControlInterval - phase), len - j);
            ns = env::runThree (v.envLevel, v.envStage, k.env, v.gate, ns, env0);
            float hz[kControlInterval];
            const bool gliding = glide (v, k.glideCoeff, hz, ns);
            v.ctlCount += static_cast<uint32_t> (ns);

            // Oscillator B first: its first unison voice is oscillator A's FM source one
            // sample later. Both add into the sums; the order of the two does not matter.
            float l[kControlInterval] {};
            float r[kControlInterval] {};
            const float lastBBefore = v.lastB;
            float firstB[kControlInterval];
            // A silent oscillator renders nothing and writes nothing.
            if (vc.tickB.sounding)
                osc::renderBlock (k.planB, vc.tickB, v.phaseB, hz, gliding, v.sr, nullptr, firstB, l, r, ns);
            float fmSource[kControlInterval];
            if (vc.tickA.sounding && k.planA.mode == osc::phaseMod)
                for (int i = 0; i < ns; ++i)
                    fmSource[i] = (i == 0 || ! vc.tickB.sounding) ? lastBBefore : firstB[i - 1];
            if (vc.tickB.sounding)
                v.lastB = firstB[ns - 1];
            if (vc.tickA.sounding)
                osc::renderBlock (k.planA, vc.tickA, v.phaseA, hz, gliding, v.sr, fmSource, nullptr, l, r, ns);

            if (v.ctlSub > 0.0f)
            {
                // A standing frequency: one step for the whole stretch.
                const float still = 0.5f * hz[0] / v.sr;
                for (int i = 0; i < ns; ++i)
                {
                    v.subPhase = dsp::wrapPhase (v.subPhase + (gliding ? 0.5f * hz[i] / v.sr : still));
                    const float s = std::sin (dsp::kTwoPi * v.subPhase) * v.ctlSub;
                    l[i] += s;
                    r[i] += s;
                }
            }
            if (v.ctlNoise > 0.0f)
                for (int i = 0; i < ns; ++i)
                {
                    const float u = unitFromState (xorshiftStep (v.rng));
                    const float nz = v.ctlNoise * (2.0f * u - 1.0f) * 0.5f;
                    l[i] += nz;
                    r[i] += nz;
                }

            for (int i = 0; i < ns; ++i)
            {
                d.lr[2 * (j + i)] = l[i];
                d.lr[2 * (j + i) + 1] = r[i];
                d.amp[2 * (j + i)] = d.amp[2 * (j + i) + 1] = env0[i] * v.ctlVolume * vc.velocityGain;
            }
            const float q = dsp::clampSafe (v.ctlPan, -1.0f, 1.0f);
            d.coeffs[d.stretches] = vc.fc;
            d.panL[d.stretches] = 1.0f - q;
            d.panR[d.stretches] = 1.0f + q;
            d.end[d.stretches] = j + ns;
            ++d.stretches;
            j += ns;
        }
        d.count = j;
        std::fill (d.lr + 2 * j, d.lr + 2 * len, 0.0f);
        std::fill (d.amp + 2 * j, d.amp + 2 * len, 0.0f);
    }

    // Glide over ns samples; false when the frequency stands (every step would leave it).
    static bool glide (Voice& v, float c, float* hz, int ns) noexcept
    {
        if (v.curHz + (v.targetHz - v.curHz) * c == v.curHz)
        {
            std::fill (hz, hz + ns, v.curHz);
            return false;
        }
        for (int i = 0; i < ns; ++i)
        {
            v.curHz += (v.targetHz - v.curHz) * c;
            hz[i] = v.curHz;
        }
        return true;
    }

    static void renderGroup (Voice* const* voices, int count, const Patch& p, const std::vector<Table>& tables,
                             float bpm, double beat, float modWheel, float* L, float* R, int n,
                             bool positionMoves) noexcept
    {
        // Voices normally share one sample rate, and with it every per-call constant.
        CallConstants constants[kGroup];
        VoiceCall calls[kGroup];
        TickCache ticks;
        ticks.begin (p);
        for (int g = 0; g < count; ++g)
        {
            const float sr = voices[g]->sr;
            int same = -1;
            for (int h = 0; h < g && same < 0; ++h)
                if (constants[h].sr == sr)
                    same = h;
            if (same < 0)
                constants[g].make (p, tables, *voices[g], bpm);
            calls[g].k = same < 0 ? &constants[g] : calls[same].k;
            calls[g].velocityGain = 0.6f + 0.4f * voices[g]->velocity;
            calls[g].ticks = &ticks;
        }

        Dry dry[kGroup];
        for (int start = 0; start < n; start += kChunk)
        {
            const int len = std::min (kChunk, n - start);
            bool any = false;
            for (int g = 0; g < count; ++g)
            {
                makeDry (*voices[g], p, calls[g], dry[g], bpm, beat, modWheel, positionMoves, start, len);
                any = any || dry[g].count > 0;
            }
            if (! any)
                return;
            chunk::filterPass (p, voices, dry, count, L + start, R + start, len);
        }
    }
};

void renderVoices (Voice* const* voices, int count, const Patch& p, const std::vector<Table>& tables, float bpm,
                   double beat, float modWheel, float* L, float* R, int n, bool positionMoves) noexcept
{
    if (n < 1)
        return;
    Voice* group[kGroup];
    int inGroup = 0;
    for (int k = 0; k < count; ++k)
    {
        if (voices[k] == nullptr || ! voices[k]->isActive())
            continue;
        group[inGroup++] = voices[k];
        if (inGroup == kGroup)
        {
            VoiceRenderer::renderGroup (group, inGroup, p, tables, bpm, beat, modWheel, L, R, n, positionMoves);
            inGroup = 0;
        }
    }
    if (inGroup > 0)
        VoiceRenderer::renderGroup (group, inGroup, p, tables, bpm, beat, modWheel, L, R, n, positionMoves);
}

void Voice::render (const Patch& p, const std::vector<Table>& tables, float bpm, double beat, float modWheel, float* L,
                    float* R, int n, bool positionMoves) noexcept
{
    Voice* self = this;
    renderVoices (&self, 1, p, tables, bpm, beat, modWheel, L, R, n, positionMoves);
}
} // namespace slg4
