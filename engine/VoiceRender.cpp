#include <algorithm>
#include <cmath>
#include <cstdint>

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
// per stretch between control ticks the filter coefficients and pan gains. Left and
// right lie side by side, and the gain twice, as the paired filter reads them; past
// `count` (the voice ended) both are zero.
struct Dry
{
    int count = 0;
    int stretches = 0;
    int end[kMaxStretches] {};
    filt::Coeffs coeffs[kMaxStretches];
    float panL[kMaxStretches] {};
    float panR[kMaxStretches] {};
    alignas (16) float lr[2 * kChunk];
    alignas (16) float amp[2 * kChunk];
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
            float l[kControlInterval] {};
            float r[kControlInterval] {};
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
                float l = d.lr[2 * i];
                float r = d.lr[2 * i + 1];
                if constexpr (FilterType >= 0)
                {
                    Voice& v = *voices[g];
                    filt::Channel left = filt::channelOf (v, 0);
                    filt::Channel right = filt::channelOf (v, 1);
                    l = filt::process<FilterType> (d.coeffs[s], left, l);
                    r = filt::process<FilterType> (d.coeffs[s], right, r);
                }
                const float a = d.amp[2 * i];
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
        struct Packed
        {
            filt::lanes::Coeffs4 c;
            __m128 pan;
        };
        struct Pair
        {
            int v[2] = { -1, -1 };
            bool stored[2] = { true, true };
            filt::lanes::State4 s;
            Packed packed[2 * kMaxStretches];
            uint8_t seg[kChunk];
            const float* lr[2];
            const float* amp[2];
        };
        static constexpr float zeros[2 * kChunk] = {};

        Pair pairs[kGroup / 2];
        int nPairs = 0;
        for (int first = 0; first < count; first += 2)
        {
            const int second = first + 1 < count ? first + 1 : -1;
            const bool any = dry[first].count > 0 || (second >= 0 && dry[second].count > 0);
            if (! any)
                continue;
            Pair& pr = pairs[nPairs++];
            pr.v[0] = first;
            pr.v[1] = second;
            const Voice& a = *voices[first];
            filt::lanes::load (pr.s, a, second >= 0 ? *voices[second] : a);
            for (int h = 0; h < 2; ++h)
            {
                const bool sounds = pr.v[h] >= 0 && dry[pr.v[h]].count > 0;
                pr.stored[h] = ! sounds;
                pr.lr[h] = sounds ? dry[pr.v[h]].lr : zeros;
                pr.amp[h] = sounds ? dry[pr.v[h]].amp : zeros;
            }

            // One packed set per combination of the two voices' stretches, and for each
            // sample the set it uses. A voice without a stretch lends the other's.
            const Dry* d[2];
            for (int h = 0; h < 2; ++h)
                d[h] = pr.stored[h] ? &dry[pr.v[pr.stored[0] ? 1 : 0]] : &dry[pr.v[h]];
            int cur[2] = { 0, 0 };
            int sets = 0;
            for (int i = 0; i < len;)
            {
                Packed& pk = pr.packed[sets];
                filt::lanes::pack (pk.c, d[0]->coeffs[cur[0]], d[1]->coeffs[cur[1]]);
                pk.pan = _mm_setr_ps (d[0]->panL[cur[0]], d[0]->panR[cur[0]], d[1]->panL[cur[1]], d[1]->panR[cur[1]]);
                int next = len;
                for (int h = 0; h < 2; ++h)
                    if (cur[h] + 1 < d[h]->stretches)
                        next = std::min (next, d[h]->end[cur[h]]);
                std::fill (pr.seg + i, pr.seg + next, static_cast<uint8_t> (sets));
                ++sets;
                for (int h = 0; h < 2; ++h)
                    if (cur[h] + 1 < d[h]->stretches && d[h]->end[cur[h]] == next)
                        ++cur[h];
                i = next;
            }
        }

        const __m128 lv = _mm_set1_ps (level);
        int i = 0;
        while (i < len)
        {
            // Up to the next voice's end: no bookkeeping inside.
            int stop = len;
            for (int k = 0; k < nPairs; ++k)
                for (int h = 0; h < 2; ++h)
                    if (! pairs[k].stored[h])
                        stop = std::min (stop, dry[pairs[k].v[h]].count);
            for (; i < stop; ++i)
            {
                __m128 acc = _mm_setr_ps (L[i], R[i], 0.0f, 0.0f);
                for (int k = 0; k < nPairs; ++k)
                {
                    Pair& pr = pairs[k];
                    const Packed& pk = pr.packed[pr.seg[i]];
                    const __m128 x = _mm_loadh_pi (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (pr.lr[0] + 2 * i))),
                                                   reinterpret_cast<const __m64*> (pr.lr[1] + 2 * i));
                    const __m128 a = _mm_loadh_pi (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (pr.amp[0] + 2 * i))),
                                                   reinterpret_cast<const __m64*> (pr.amp[1] + 2 * i));
                    const __m128 y = filt::lanes::process<FilterType> (pk.c, pr.s, x);
                    const __m128 c = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (y, a), pk.pan), lv);
                    // Voice by voice: the first voice's left and right, then the second's.
                    acc = _mm_add_ps (acc, c);
                    acc = _mm_add_ps (acc, _mm_movehl_ps (c, c));
                }
                alignas (16) float out[4];
                _mm_store_ps (out, acc);
                L[i] = out[0];
                R[i] = out[1];
            }
            // Voices that end here keep the state of their last sample.
            for (int k = 0; k < nPairs; ++k)
                for (int h = 0; h < 2; ++h)
                    if (! pairs[k].stored[h] && dry[pairs[k].v[h]].count == i)
                    {
                        filt::lanes::store (pairs[k].s, *voices[pairs[k].v[h]], h);
                        pairs[k].stored[h] = true;
                        pairs[k].lr[h] = zeros;
                        pairs[k].amp[h] = zeros;
                    }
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
