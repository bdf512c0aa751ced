#include <algorithm>
#include <cmath>

#include "DspMath.h"
#include "Envelope.h"
#include "FilterCore.h"
#include "FilterLanes.h"
#include "Hash.h"
#include "OscillatorCore.h"
#include "Voice.h"

// Rendering, chunk by chunk. First each voice makes its dry signal for the chunk: control
// ticks, envelopes, glide, oscillators, sub and noise, everything up to its filter. Then
// one pass filters and mixes all the voices sample by sample, adding them to the output in
// voice order. The filter is the one part whose every sample waits for the previous one;
// running the voices' filters side by side lets the processor overlap them. Every
// operation is the per-sample formula's own, in its own order, so rendering the voices
// together gives the same bits as rendering them one after another.
namespace slg4
{
namespace
{
constexpr int kChunk = 64;
constexpr int kMaxStretches = kChunk / kControlInterval + 1;
constexpr int kGroup = 8;

// What the patch and the sample rate fix for a whole call.
struct CallConstants
{
    float sr = 0.0f;
    float glideCoeff = 1.0f;
    env::Coeffs env[3];
    float warmA = 0.0f;
    osc::Plan planA, planB;

    void make (const Patch& p, const std::vector<Table>& tables, float sampleRate) noexcept
    {
        sr = sampleRate;
        glideCoeff = p.glide > 0.0f ? 1.0f - std::exp (-1.0f / (p.glide * sr)) : 1.0f;
        for (int k = 0; k < 3; ++k)
            env[k] = env::coeffsFor (p.env[k], sr);
        warmA = filt::warmthCoeff (p.warmth, sr);
        osc::makePlan (planA, p.osc[0], tables, false);
        osc::makePlan (planB, p.osc[1], tables, true);
    }
};

// One voice's state within a call: the constants of its current control tick.
struct VoiceCall
{
    const CallConstants* k = nullptr;
    float velocityGain = 1.0f;
    bool followed = false;
    osc::Tick tickA, tickB;
    filt::Coeffs fc;
};

// One voice's dry chunk: the sums before the filter, the envelope gain per sample, and
// per stretch between control ticks the filter coefficients and pan gains.
struct Dry
{
    int count = 0;
    int stretches = 0;
    int end[kMaxStretches] {};
    filt::Coeffs coeffs[kMaxStretches];
    float panL[kMaxStretches] {};
    float panR[kMaxStretches] {};
    float l[kChunk];
    float r[kChunk];
    float amp[kChunk];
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
                const double b = positionMoves ? beat + static_cast<double> (offset + j) * bpm / 60.0 / v.sr : beat;
                v.controlTick (p, bpm, b, modWheel);
                vc.followed = false;
            }
            if (! vc.followed)
            {
                osc::makeTick (vc.tickA, k.planA, p.osc[0], v.ctlPosA, v.ctlWarpA, v.ctlPitchA, v.ctlLevelA);
                osc::makeTick (vc.tickB, k.planB, p.osc[1], v.ctlPosB, v.ctlWarpB, v.ctlPitchB, v.ctlLevelB);
                filt::makeCoeffs (vc.fc, p.filter, v.ctlRes, v.ctlDrive, v.ctlG, v.ctlCutoff, v.sr);
                vc.fc.warmA = k.warmA;
                vc.followed = true;
            }

            // Envelopes (the amplitude envelope may end the voice) and glide.
            float env0[kControlInterval];
            int ns = std::min (static_cast<int> (kControlInterval - phase), len - j);
            ns = env::run (v.envLevel[0], v.envStage[0], k.env[0], v.gate, ns, env0, true);
            env::run (v.envLevel[1], v.envStage[1], k.env[1], v.gate, ns, nullptr, false);
            env::run (v.envLevel[2], v.envStage[2], k.env[2], v.gate, ns, nullptr, false);
            float hz[kControlInterval];
            const bool gliding = glide (v, k.glideCoeff, hz, ns);
            v.ctlCount += static_cast<uint32_t> (ns);

            // Oscillator B first: its first unison voice is oscillator A's FM source one
            // sample later. Both add into the sums; the order of the two does not matter.
            float* l = d.l + j;
            float* r = d.r + j;
            std::fill (l, l + ns, 0.0f);
            std::fill (r, r + ns, 0.0f);
            const float lastBBefore = v.lastB;
            float firstB[kControlInterval];
            osc::renderBlock (k.planB, vc.tickB, v.phaseB, hz, gliding, v.sr, nullptr, firstB, l, r, ns);
            float fmSource[kControlInterval];
            if (vc.tickA.sounding && k.planA.mode == osc::phaseMod)
                for (int i = 0; i < ns; ++i)
                    fmSource[i] = (i == 0 || ! vc.tickB.sounding) ? lastBBefore : firstB[i - 1];
            if (vc.tickB.sounding)
                v.lastB = firstB[ns - 1];
            osc::renderBlock (k.planA, vc.tickA, v.phaseA, hz, gliding, v.sr, fmSource, nullptr, l, r, ns);

            if (v.ctlSub > 0.0f)
                for (int i = 0; i < ns; ++i)
                {
                    v.subPhase = dsp::wrapPhase (v.subPhase + 0.5f * hz[i] / v.sr);
                    const float s = std::sin (dsp::kTwoPi * v.subPhase) * v.ctlSub;
                    l[i] += s;
                    r[i] += s;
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
                d.amp[j + i] = env0[i] * v.ctlVolume * vc.velocityGain;
            const float q = dsp::clampSafe (v.ctlPan, -1.0f, 1.0f);
            d.coeffs[d.stretches] = vc.fc;
            d.panL[d.stretches] = 1.0f - q;
            d.panR[d.stretches] = 1.0f + q;
            d.end[d.stretches] = j + ns;
            ++d.stretches;
            j += ns;
        }
        d.count = j;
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

    // Filters and mixes the dry chunks of `count` voices into L and R, voice by voice
    // within each sample. FilterType -1: the filter is switched off.
    template <int FilterType>
    static void wet (Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept
    {
        int cur[kGroup] {};
        for (int i = 0; i < len; ++i)
        {
            float outL = L[i];
            float outR = R[i];
            for (int g = 0; g < count; ++g)
            {
                Dry& d = dry[g];
                if (i >= d.count)
                    continue;
                if (i == d.end[cur[g]])
                    ++cur[g];
                const int s = cur[g];
                float l = d.l[i];
                float r = d.r[i];
                if constexpr (FilterType >= 0)
                {
                    Voice& v = *voices[g];
                    filt::Channel left = filt::channelOf (v, 0);
                    filt::Channel right = filt::channelOf (v, 1);
                    l = filt::process<FilterType> (d.coeffs[s], left, l);
                    r = filt::process<FilterType> (d.coeffs[s], right, r);
                }
                const float a = d.amp[i];
                outL += l * a * d.panL[s] * level;
                outR += r * a * d.panR[s] * level;
            }
            L[i] = outL;
            R[i] = outR;
        }
    }

#if SLG4_FILTER_LANES
    // The same as wet, with the filters of two voices (left and right each) in the four
    // lanes of one register. Contributions still go to the output voice by voice.
    template <int FilterType>
    static void wetLanes (Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept
    {
        struct Pair
        {
            int v[2] = { -1, -1 };
            int cur[2] = { 0, 0 };
            bool stored[2] = { false, false };
            filt::lanes::Coeffs4 c;
            filt::lanes::State4 s;
            __m128 pan;
        };
        Pair pairs[kGroup / 2];
        const int nPairs = (count + 1) / 2;

        // A pair's coefficients and pan gains from the current stretch of each voice (a
        // voice without a stretch, or a lone voice, lends the other half its own).
        auto pack = [&] (Pair& pr)
        {
            const Dry* d[2];
            int s[2];
            for (int h = 0; h < 2; ++h)
            {
                const int v = pr.v[h] >= 0 && dry[pr.v[h]].stretches > 0 ? pr.v[h] : pr.v[1 - h];
                d[h] = &dry[v];
                s[h] = std::min (pr.cur[h], d[h]->stretches - 1);
            }
            filt::lanes::pack (pr.c, d[0]->coeffs[s[0]], d[1]->coeffs[s[1]]);
            pr.pan = _mm_setr_ps (d[0]->panL[s[0]], d[0]->panR[s[0]], d[1]->panL[s[1]], d[1]->panR[s[1]]);
        };

        for (int k = 0; k < nPairs; ++k)
        {
            Pair& pr = pairs[k];
            pr.v[0] = 2 * k;
            pr.v[1] = 2 * k + 1 < count ? 2 * k + 1 : -1;
            const Voice& a = *voices[pr.v[0]];
            filt::lanes::load (pr.s, a, pr.v[1] >= 0 ? *voices[pr.v[1]] : a);
            pr.stored[1] = pr.v[1] < 0;
            if (dry[pr.v[0]].stretches > 0 || (pr.v[1] >= 0 && dry[pr.v[1]].stretches > 0))
                pack (pr);
        }

        const __m128 lv = _mm_set1_ps (level);
        for (int i = 0; i < len; ++i)
        {
            float outL = L[i];
            float outR = R[i];
            for (int k = 0; k < nPairs; ++k)
            {
                Pair& pr = pairs[k];
                bool active[2] = { false, false };
                bool repack = false;
                for (int h = 0; h < 2; ++h)
                {
                    if (pr.v[h] < 0)
                        continue;
                    const Dry& d = dry[pr.v[h]];
                    active[h] = i < d.count;
                    if (! active[h])
                    {
                        if (! pr.stored[h])
                        {
                            filt::lanes::store (pr.s, *voices[pr.v[h]], h);
                            pr.stored[h] = true;
                        }
                    }
                    else if (i == d.end[pr.cur[h]])
                    {
                        ++pr.cur[h];
                        repack = true;
                    }
                }
                if (! active[0] && ! active[1])
                    continue;
                if (repack)
                    pack (pr);

                const Dry& d0 = dry[pr.v[0]];
                const Dry& d1 = dry[pr.v[1] >= 0 ? pr.v[1] : pr.v[0]];
                const __m128 x = _mm_setr_ps (active[0] ? d0.l[i] : 0.0f, active[0] ? d0.r[i] : 0.0f,
                                              active[1] ? d1.l[i] : 0.0f, active[1] ? d1.r[i] : 0.0f);
                const __m128 y = filt::lanes::process<FilterType> (pr.c, pr.s, x);
                const __m128 a = _mm_setr_ps (d0.amp[i], d0.amp[i], d1.amp[i], d1.amp[i]);
                alignas (16) float c[4];
                _mm_store_ps (c, _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (y, a), pr.pan), lv));
                if (active[0])
                {
                    outL += c[0];
                    outR += c[1];
                }
                if (active[1])
                {
                    outL += c[2];
                    outR += c[3];
                }
            }
            L[i] = outL;
            R[i] = outR;
        }

        for (int k = 0; k < nPairs; ++k)
            for (int h = 0; h < 2; ++h)
                if (! pairs[k].stored[h])
                    filt::lanes::store (pairs[k].s, *voices[pairs[k].v[h]], h);
    }
#endif

    template <int FilterType>
    static void wetAny (Voice* const* voices, Dry* dry, int count, float level, float* L, float* R, int len) noexcept
    {
#if SLG4_FILTER_LANES
        // One voice alone gains nothing from the lanes; the comb's lines stay scalar.
        if constexpr (FilterType != filt::comb)
            if (count > 1)
                return wetLanes<FilterType> (voices, dry, count, level, L, R, len);
#endif
        wet<FilterType> (voices, dry, count, level, L, R, len);
    }

    static void wetFor (const Patch& p, Voice* const* voices, Dry* dry, int count, float* L, float* R, int len) noexcept
    {
        if (! p.filterOn)
            return wet<-1> (voices, dry, count, p.level, L, R, len);
        switch (p.filter)
        {
            case filt::ladder: return wetAny<filt::ladder> (voices, dry, count, p.level, L, R, len);
            case filt::diode:  return wetAny<filt::diode> (voices, dry, count, p.level, L, R, len);
            case filt::scream: return wetAny<filt::scream> (voices, dry, count, p.level, L, R, len);
            case filt::sweep:  return wetAny<filt::sweep> (voices, dry, count, p.level, L, R, len);
            case filt::comb:   return wetAny<filt::comb> (voices, dry, count, p.level, L, R, len);
            default:           return wetAny<filt::none> (voices, dry, count, p.level, L, R, len);
        }
    }

    static void renderGroup (Voice* const* voices, int count, const Patch& p, const std::vector<Table>& tables,
                             float bpm, double beat, float modWheel, float* L, float* R, int n, bool positionMoves) noexcept
    {
        // Voices normally share one sample rate, and with it every per-call constant.
        CallConstants constants[kGroup];
        VoiceCall calls[kGroup];
        for (int g = 0; g < count; ++g)
        {
            const float sr = voices[g]->sr;
            int same = -1;
            for (int h = 0; h < g && same < 0; ++h)
                if (constants[h].sr == sr)
                    same = h;
            if (same < 0)
                constants[g].make (p, tables, sr);
            calls[g].k = same < 0 ? &constants[g] : calls[same].k;
            calls[g].velocityGain = 0.6f + 0.4f * voices[g]->velocity;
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
            wetFor (p, voices, dry, count, L + start, R + start, len);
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

void Voice::render (const Patch& p, const std::vector<Table>& tables, float bpm, double beat, float modWheel,
                    float* L, float* R, int n, bool positionMoves) noexcept
{
    Voice* self = this;
    renderVoices (&self, 1, p, tables, bpm, beat, modWheel, L, R, n, positionMoves);
}
} // namespace slg4
