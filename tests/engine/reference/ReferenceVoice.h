/*
 * Renders one synth voice from the fields of a slg4::Voice. start sets pitch, envelopes and random
 * oscillator phases, and release sends the envelopes to their release stage. render produces
 * samples until the amplitude envelope goes idle. On every 16th sample render runs controlTick,
 * which evaluates LFOs, rhythm generators and other sources and sums the modulation list into
 * clamped control values and the filter coefficient. Each sample then advances envelopes and
 * glide, mixes two wavetable oscillators, sub and noise, then filters and pans. v.rng is shared by
 * start, the random LFO shapes and noise, so the order of these calls decides every later random
 * value.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Hash.h"
#include "Names.h"
#include "Patch.h"
#include "Voice.h"
#include "Wavetable.h"

// The voice written the plain way: every formula evaluated where it stands, per sample
// or per control tick, with no value carried over from an earlier step. It works on the
// fields of a slg4::Voice so that a test can run the engine's voice and this one from
// the same state and compare them.
namespace voiceref
{
using slg4::Voice;

constexpr float kPi = 3.14159265358979f;

inline float clampf (float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Xorshift with shifts 13, 17 and 5, advancing the caller's state in place; a state of zero stays
// zero.
inline uint32_t nextRandom (uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The low 24 bits scaled by 2^-24, so the result lies in [0, 1): 0x800000 gives 0.5.
inline float unit (uint32_t& rng) { return static_cast<float> (nextRandom (rng) & 0xffffffu) * (1.0f / 16777216.0f); }

// ---- rhythm generator --------------------------------------------------------------

inline float euValue (const slg4::EuP& e, int index, double beat, float bpm, float magi)
{
    // Returns the exponential decay from the most recent hit of an evenly spread hit pattern,
    // looking back at most 64 steps. It gives 0 when no hit is found, when the generator is off,
    // and before beat 0.
    if (beat < 0.0 || ! e.on)
        return 0.0f;
    // The rate index is clamped to 0–4 before reading kEuRate, which gives steps per beat.
    const double mult = slg4::kEuRate[std::clamp (e.rate, 0, 4)];
    const double x = beat * mult;
    const int64_t step = static_cast<int64_t> (std::floor (x));
    const int n = e.steps;
    for (int back = 0; back < 64; ++back)
    {
        const int64_t c = step - back;
        int rr = e.rot;
        int hh = e.hits;
        // With magi above zero, each bar of 4·mult steps draws a hashed value per generator index.
        // When magi exceeds it, that bar's rotation grows by 0 to 4 and its hit count moves by -1,
        // 0 or +1.
        if (magi > 0.0f)
        {
            const uint32_t bar =
                static_cast<uint32_t> (static_cast<int64_t> (std::floor (static_cast<double> (c) / (4.0 * mult))));
            const uint32_t hb = bar * 2654435761u;
            const uint32_t s = static_cast<uint32_t> (index) * 2246822519u;
            const float u = static_cast<float> (slg4::hashMix (hb ^ (s + 2196828896u)) & 0xffffu) / 65535.0f;
            if (magi > u)
            {
                rr = e.rot + static_cast<int> (slg4::hashMix (hb ^ (s + 2348714952u)) % 5u);
                hh = e.hits + static_cast<int> (slg4::hashMix (hb ^ (s + 1799473412u)) % 3u) - 1;
            }
        }
        // Hits are clamped to [0, steps]; with no steps or no hits, no step can fire.
        const int k = hh > n ? n : (hh < 0 ? 0 : hh);
        if (n <= 0 || k <= 0)
            continue;
        // The double modulo keeps the position in [0, n) for negative step numbers.
        const int64_t r = (((c - rr) % n) + n) % n;
        // A step hits when r·k mod n < k; for n = 8 and k = 3 this fires at r = 0, 3 and 6.
        if ((r * k) % n < k)
        {
            // t is beats since the hit; t·60/bpm converts it to seconds, which are divided by the
            // decay (at least 0.01).
            const double t = (x - static_cast<double> (c)) / mult;
            return static_cast<float> (std::exp (-(t * 60.0 / bpm) / std::max (static_cast<double> (e.decay), 0.01)));
        }
    }
    return 0.0f;
}

// ---- LFO -----------------------------------------------------------------------------

inline float lfoValue (Voice& v, const slg4::LfoP& p, int i, float bpm, double beat)
{
    // Runs once per control tick, so the phase advances by 16 samples' worth. In sync mode, 120
    // bpm over 1 beat gives 2 Hz, and beats is floored at 0.03.
    const float hz = p.sync ? (bpm / 60.0f) / std::max (p.beats, 0.03f) : p.rate;
    float ph = v.lfoPhase[i] + 16.0f * hz / v.sr;
    // The wrap flag drives the once-per-cycle events below: new random values and the ball's
    // restart.
    const bool wrapped = ph >= 1.0f;
    if (wrapped)
        ph = ph - std::floor (ph);
    v.lfoPhase[i] = ph;

    float val = 0.0f;
    switch (p.shape)
    {
        case 0: val = std::sin (2.0f * kPi * ph); break;
        // Triangle: +1 at phase 0, -1 at 0.5, and +1 again at 1.
        case 1: val = std::fabs (ph - 0.5f) * 4.0f - 1.0f; break;
        case 2: val = 1.0f - 2.0f * ph; break;
        case 3: val = ph < 0.5f ? 1.0f : -1.0f; break;
        case 4:
            if (wrapped)
                v.lfoHeld[i] = unit (v.rng) * 2.0f - 1.0f;
            val = v.lfoHeld[i];
            break;
        case 5:
            if (wrapped)
            {
                v.lfoPrev[i] = v.lfoHeld[i];
                v.lfoHeld[i] = unit (v.rng) * 2.0f - 1.0f;
            }
            // Cosine ease from the previous random value to the new one over one cycle.
            val = v.lfoPrev[i] + (v.lfoHeld[i] - v.lfoPrev[i]) * (0.5f - 0.5f * std::cos (kPi * ph));
            break;
        case 6:
        {
            // The ball restarts at height 1 from rest each cycle. Gravity scales with hz², and
            // each bounce reflects the height and keeps 0.72 of the speed.
            float height = wrapped ? 1.0f : v.bouncePos[i];
            float vel = wrapped ? 0.0f : v.bounceVel[i];
            const float dt = 16.0f / v.sr;
            vel = vel + (-30.0f * hz * hz) * dt;
            height = height + dt * vel;
            if (height < 0.0f)
            {
                height = -height;
                vel = vel * -0.72f;
            }
            v.bouncePos[i] = height;
            v.bounceVel[i] = vel;
            val = 2.0f * height - 1.0f;
            break;
        }
        case 7:
        {
            // Equal sub-steps of at most 0.01; a state that is no longer finite restarts.
            const float h = hz * 0.0008f * 16.0f * 48000.0f / v.sr;
            // For 1 Hz at 48 kHz, h = 0.0128, which is split into n = 2 sub-steps of 0.0064.
            const int n = std::max (1, static_cast<int> (std::ceil (h / 0.01f)));
            const float hs = h / static_cast<float> (n);
            for (int s = 0; s < n; ++s)
            {
                // The Lorenz system with σ = 10, ρ = 28 and β ≈ 8/3, stepped by forward Euler.
                const float X = v.lorenzX[i], Y = v.lorenzY[i], Z = v.lorenzZ[i];
                v.lorenzX[i] = X + (Y - X) * 10.0f * hs;
                v.lorenzY[i] = Y + ((28.0f - Z) * X - Y) * hs;
                v.lorenzZ[i] = Z + (X * Y - 2.667f * Z) * hs;
            }
            if (! std::isfinite (v.lorenzX[i]) || ! std::isfinite (v.lorenzY[i]) || ! std::isfinite (v.lorenzZ[i]))
            {
                // Each LFO restarts from a different X, its index plus one.
                v.lorenzX[i] = static_cast<float> (i + 1);
                v.lorenzY[i] = 1.0f;
                v.lorenzZ[i] = 20.0f;
            }
            val = clampf (v.lorenzX[i] / 20.0f, -1.0f, 1.0f);
            break;
        }
        case 8:
        {
            // euSteps steps per four beats.
            const int step = static_cast<int> (std::floor (static_cast<double> (p.euSteps) * beat * 0.25));
            // A hit sets the level to 1 only on the tick its step begins; between steps the level
            // only decays.
            if (step != v.euLast[i])
            {
                v.euLast[i] = step;
                const int n = p.euSteps;
                const int k = p.euHits;
                const int r = ((step % n) + n) % n;
                if ((r * k) % n < k)
                    v.lfoHeld[i] = 1.0f;
            }
            // Per-tick decay with a 0.12 s time constant.
            v.lfoHeld[i] = v.lfoHeld[i] * std::exp (-16.0f / (0.12f * v.sr));
            val = 2.0f * v.lfoHeld[i] - 1.0f;
            break;
        }
        default: val = 0.0f; break;
    }

    if (p.smooth > 0.0f)
    {
        // One-pole smoothing: smooth = 1 leaves a coefficient of 0.02 per tick.
        v.lfoSmooth[i] = v.lfoSmooth[i] + (val - v.lfoSmooth[i]) * (1.0f - 0.98f * p.smooth);
        return v.lfoSmooth[i];
    }
    return val;
}

// ---- oscillator ------------------------------------------------------------------------

inline void oscRender (Voice& v, const slg4::OscP& o, const std::vector<slg4::Table>& tables, float pos, float warpAmt,
                       float pitch, float level, float* phases, bool isB, float& outL, float& outR)
{
    // A silent or disabled oscillator returns before advancing its phases, so they stay where they
    // were.
    if (level <= 0.001f || ! o.on)
        return;
    const std::vector<float>& T =
        tables[static_cast<size_t> (std::clamp (o.table, 0, static_cast<int> (tables.size()) - 1))].samples;
    // Fine is in cents, semi and pitch in semitones, and oct in octaves.
    const float f = v.curHz * std::exp2 ((o.fine * 0.01f + o.semi + pitch) / 12.0f + static_cast<float> (o.oct));
    int N = std::min (o.uni, 8);
    if (N < 2)
        N = 1;
    const float x = pos * 31.0f;
    // Frame F and the next one are crossfaded by w. Capping F at 30 keeps F + 1 a valid frame: pos
    // 1 gives F = 30 and w = 1, which is exactly frame 31.
    const int F = std::min (static_cast<int> (x), 30);
    const float w = x - static_cast<float> (F);
    const float a = warpAmt;
    // Only warp 2 raises k above 1 for the level choice, since it repeats the waveform 1 + 7a
    // times per cycle.
    const float k = o.warp == 2 ? 1.0f + 7.0f * a : 1.0f;
    const float e = 1.0f + 2.85f * a;
    const float m = 1.0f - 0.5f * a;
    // Quantisation steps for warp 6: 256 at amount 0 and 4 at amount 1.
    const float q = std::exp2 (8.0f - 6.0f * a);

    float left = 0.0f, right = 0.0f;
    for (int u = 0; u < N; ++u)
    {
        // Unison spread runs from -1 to +1; detune is the total width in semitones, with each side
        // getting half.
        const float s = N >= 2 ? 2.0f * static_cast<float> (u) / static_cast<float> (N - 1) - 1.0f : 0.0f;
        const float fu = f * std::exp2 (o.detune * s * 0.5f / 12.0f);
        phases[u] += fu / v.sr;
        if (phases[u] >= 1.0f)
            phases[u] -= std::floor (phases[u]);
        const float p = phases[u];

        float pr = p;
        switch (o.warp)
        {
            case 1: pr = p < 0.5f ? 0.5f * std::pow (2.0f * p, e) : 1.0f - 0.5f * std::pow (2.0f - 2.0f * p, e); break;
            case 2: pr = p * (1.0f + 7.0f * a) - std::floor (p * (1.0f + 7.0f * a)); break;
            case 3:
            {
                const float t = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
                pr = t * m + 0.25f * a;
                break;
            }
            case 4:
                // Warp 4 modulates A's phase by B's last output. A renders before B, so it sees
                // B's previous sample.
                if (! isB)
                    pr = (p + 0.3f * a * v.lastB) - std::floor (p + 0.3f * a * v.lastB);
                break;
            default: break;
        }

        // Mip level from the highest frequency reached: 440 Hz with k = 1 gives log2(22) ≈ 4.46,
        // which is level 4. Anything at or below 20 Hz uses level 0.
        const int level0 = static_cast<int> (std::floor (std::log2 (std::max (fu * k / 20.0f, 1.0f))));
        const int Lu = std::clamp (level0, 0, 9);
        const float j = pr * 1024.0f;
        // Indices wrap with & 1023, so interpolating past the last sample reads sample 0.
        const int i0 = static_cast<int> (j) & 1023;
        const int i1 = (static_cast<int> (j) + 1) & 1023;
        const float r = j - std::floor (j);
        const size_t frameF = static_cast<size_t> (Lu * 32768 + F * 1024);
        const size_t frameF1 = frameF + 1024;
        const float ya = T[frameF + i0] + (T[frameF + i1] - T[frameF + i0]) * r;
        const float yb = T[frameF1 + i0] + (T[frameF1 + i1] - T[frameF1 + i0]) * r;
        float y = ya * (1.0f - w) + yb * w;
        if (o.warp == 5)
            y = std::sin (y * (1.0f + 4.0f * a) * 1.57f);
        else if (o.warp == 6)
            y = std::round (y * q) / q;
        // Only the first unison voice of B feeds warp 4.
        if (u == 0 && isB)
            v.lastB = y;
        if (u >= 1)
            y *= o.blend;
        left += y * (1.0f - s * o.width);
        right += y * (1.0f + s * o.width);
    }
    // Level divided by √N: with four unison voices each gets half the gain.
    const float g = level / std::sqrt (static_cast<float> (N));
    outL += left * g;
    outR += right * g;
}

// ---- filter ------------------------------------------------------------------------------

inline float sat (float v)
{
    // Clamped to ±4, then a rational soft clip that reaches 1 at 3: 3·36/108 = 1.
    const float c = clampf (v, -4.0f, 4.0f);
    return c * (27.0f + c * c) / (27.0f + 9.0f * (c * c));
}

inline float stage (float u, float& s, float G)
{
    // Trapezoidal one-pole lowpass; the caller passes G = g/(1+g), and the state advances to y +
    // v.
    const float v = (u - s) * G;
    const float y = s + v;
    s = y + v;
    return y;
}

inline float filt (Voice& v, const slg4::Patch& p, float x, int ch)
{
    // Coefficients come from the last control tick and are not recomputed per sample.
    const float res = v.ctlRes, drive = v.ctlDrive, g = v.ctlG, fc = v.ctlCutoff;
    float* st = v.filtState[ch];
    // Drive raises the gain into the clipper to 1 + 3·drive and divides by 1 + drive afterwards.
    const float x1 = sat ((1.0f + 3.0f * drive) * x) / (1.0f + drive);
    float y = x1;
    switch (p.filter)
    {
        case 0:
        {
            // Four-pole ladder with feedback from the last stage; the output is scaled by 1 + k/2
            // as resonance rises.
            const float k = 4.0f * res;
            const float G = g / (1.0f + g);
            float u = sat (x1 - k * st[3]);
            for (int n = 0; n < 4; ++n)
                u = stage (u, st[n], G);
            y = (1.0f + k / 2.0f) * u;
            break;
        }
        case 1:
        {
            const float k = 3.6f * res;
            const float s4 = st[3];
            // The feedback passes through a slow highpass: diodeHp tracks the last stage and is
            // subtracted from it.
            v.diodeHp[ch] += (s4 - v.diodeHp[ch]) * 0.004f;
            float u = sat (1.3f * (x1 - k * (s4 - v.diodeHp[ch])));
            const float scale[4] = { 1.0f, 0.98f, 0.9f, 0.82f };
            for (int n = 0; n < 4; ++n)
                u = stage (u, st[n], scale[n] * g / (1.0f + scale[n] * g));
            y = (1.0f + 0.35f * k) * u;
            break;
        }
        case 2:
        case 3:
        {
            // Damping falls from 2 toward 0.04 as resonance goes to 1.
            const float kd = 2.0f - 1.96f * res;
            const float a1 = 1.0f / (1.0f + g * (g + kd));
            const float a2 = g * a1;
            const float a3 = g * a2;
            const float ic1 = st[0], ic2 = st[1];
            const float e = x1 - ic2;
            const float band = a1 * ic1 + a2 * e;
            const float low = ic2 + a2 * ic1 + a3 * e;
            // Mode 2 saturates the band state and outputs lowpass; mode 3 outputs bandpass without
            // saturation.
            if (p.filter == 2)
            {
                st[0] = 2.0f * sat (band) - ic1;
                st[1] = 2.0f * low - ic2;
                y = sat (1.2f * low);
            }
            else
            {
                st[0] = 2.0f * band - ic1;
                st[1] = 2.0f * low - ic2;
                y = 1.3f * band;
            }
            break;
        }
        case 4:
        {
            // Delay of sr/cutoff samples, with cutoff floored at 40 Hz and the delay capped at
            // 2047 for the 2048-slot ring: 48 kHz at 480 Hz gives 100.
            int d = std::min (static_cast<int> (v.sr / std::max (fc, 40.0f)), 2047);
            if (d < 3)
                d = 2;
            const float delayed = v.comb[ch][(v.combPos[ch] - d) & 2047];
            v.comb[ch][v.combPos[ch]] = (0.5f + 0.48f * res) * delayed + x1;
            v.combPos[ch] = (v.combPos[ch] + 1) & 2047;
            y = 0.6f * (x1 + delayed);
            break;
        }
        default: break;
    }
    // Two cascaded one-pole lowpasses at 14 kHz·2^(-2.6·warmth); warmth 1 gives about 2.3 kHz.
    const float fw = 14000.0f * std::exp2 (-2.6f * p.warmth);
    const float a = std::exp (-2.0f * kPi * fw / v.sr);
    v.warmLp1[ch] = y + a * (v.warmLp1[ch] - y);
    v.warmLp2[ch] = v.warmLp1[ch] + a * (v.warmLp2[ch] - v.warmLp1[ch]);
    return v.warmLp2[ch];
}

// ---- voice -------------------------------------------------------------------------------

inline void start (Voice& v, const slg4::Patch& p, int note, float vel, float glideFromHz, int64_t stamp)
{
    v.note = note;
    v.gate = true;
    v.velocity = vel;
    // MIDI note 69 is 440 Hz, and each semitone is a factor of 2^(1/12).
    v.targetHz = 440.0f * std::exp2 (static_cast<float> (note - 69) / 12.0f);
    // A positive glide start makes the pitch slide from there; otherwise it starts at the target.
    v.curHz = glideFromHz > 0.0f ? glideFromHz : v.targetHz;
    for (int k = 0; k < 3; ++k)
        v.envStage[k] = 1;
    // Draws on v.rng happen in a fixed order, the note random and then 16 phases, and that order
    // fixes every value that follows.
    v.noteRnd = unit (v.rng);
    for (int k = 0; k < 4; ++k)
        if (p.lfo[k].retrig)
        {
            v.lfoPhase[k] = 0.0f;
            v.lfoHeld[k] = 0.0f;
            v.bouncePos[k] = 1.0f;
            v.bounceVel[k] = 0.0f;
        }
    for (int j = 0; j < 8; ++j)
    {
        v.phaseA[j] = unit (v.rng);
        v.phaseB[j] = unit (v.rng);
    }
    v.stamp = stamp;
}

inline void release (Voice& v)
{
    v.gate = false;
    // Idle envelopes stay idle; every other envelope goes to release.
    for (int k = 0; k < 3; ++k)
        if (v.envStage[k] != 0)
            v.envStage[k] = 4;
}

inline void controlTick (Voice& v, const slg4::Patch& p, float bpm, double b, float modWheel)
{
    // Sources: 0–3 LFOs, 4–6 envelopes, 7 velocity, 8 key, 9 mod wheel, 10–13 macros, 14 per-note
    // random in [-1, 1], 15–17 rhythm generators.
    float src[18];
    for (int k = 0; k < 4; ++k)
        src[k] = lfoValue (v, p.lfo[k], k, bpm, b);
    src[4] = v.envLevel[0];
    src[5] = v.envLevel[1];
    src[6] = v.envLevel[2];
    src[7] = v.velocity;
    // Key is 0 at note 60 and 1 two octaves up at note 84.
    src[8] = static_cast<float> (v.note - 60) / 24.0f;
    src[9] = modWheel;
    for (int k = 0; k < 4; ++k)
        src[10 + k] = p.mac[k];
    src[14] = 2.0f * v.noteRnd - 1.0f;
    for (int u = 0; u < 3; ++u)
        src[15 + u] = voiceref::euValue (p.eu[u], u, b, bpm, p.magi);

    float d[16] = {};
    // Every route adds src·amt to its destination, so several routes to one destination sum.
    for (const auto& s : p.mods)
        d[s.dst] += src[s.src] * s.amt;

    v.ctlPosA = clampf (p.osc[0].pos + d[0], 0.0f, 1.0f);
    v.ctlWarpA = clampf (p.osc[0].warpAmt + d[1], 0.0f, 1.0f);
    // Pitch modulation is in units of 24 semitones; destination 15 adds half a semitone per unit
    // to both oscillators.
    v.ctlPitchA = 24.0f * d[2] + 0.5f * d[15];
    v.ctlLevelA = clampf (p.osc[0].level + d[3], 0.0f, 1.5f);
    v.ctlPosB = clampf (p.osc[1].pos + d[4], 0.0f, 1.0f);
    v.ctlWarpB = clampf (p.osc[1].warpAmt + d[5], 0.0f, 1.0f);
    v.ctlPitchB = 24.0f * d[6] + 0.5f * d[15];
    v.ctlLevelB = clampf (p.osc[1].level + d[7], 0.0f, 1.5f);
    v.ctlSub = clampf (p.sub + d[8], 0.0f, 1.0f);
    v.ctlNoise = clampf (p.noise + d[9], 0.0f, 1.0f);
    v.ctlRes = clampf (p.res + d[11], 0.0f, 0.98f);
    v.ctlDrive = clampf (p.drive + d[12], 0.0f, 1.0f);
    v.ctlVolume = clampf (1.0f + d[13], 0.0f, 2.0f);
    v.ctlPan = d[14];

    // Key tracking scales the cutoff relative to 261.6 Hz: keytrack 1 at 523.2 Hz doubles it.
    const float k = std::exp2 (p.keytrack * std::log2 (std::max (v.curHz, 20.0f) / 261.6f));
    const float e = std::exp2 (5.0f * d[10] + 6.0f * p.fenvAmt * v.envLevel[1]);
    // The lower bound is min(20, 0.45·sr), so it never exceeds the upper one; the 0.45·sr cap
    // keeps tan below its pole.
    v.ctlCutoff = clampf (p.cutoff * k * e, std::min (20.0f, 0.45f * v.sr), 0.45f * v.sr);
    // Prewarped integrator gain g = tan(π·fc/sr), used by every filter mode.
    v.ctlG = std::tan (kPi * v.ctlCutoff / v.sr);
}

inline void envelope (Voice& v, const slg4::EnvP& e, int k)
{
    switch (v.envStage[k])
    {
        case 1:
            // Linear rise over A seconds; the max with 1 turns A = 0 into a one-sample attack.
            v.envLevel[k] += 1.0f / std::max (e.A * v.sr, 1.0f);
            if (v.envLevel[k] >= 1.0f)
            {
                v.envLevel[k] = 1.0f;
                v.envStage[k] = 2;
            }
            break;
        case 2:
            // Decay toward S: since e^-4.6 ≈ 0.01, 1% of the distance remains after D seconds.
            // Release is entered from here when the gate closes.
            v.envLevel[k] = e.S + (v.envLevel[k] - e.S) * std::exp (-4.6f / std::max (e.D * v.sr, 1.0f));
            if (! v.gate)
                v.envStage[k] = 4;
            break;
        case 4:
            // Release follows the same 1%-after-R rule and snaps to zero below 1e-5, marking the
            // envelope idle.
            v.envLevel[k] *= std::exp (-4.6f / std::max (e.R * v.sr, 1.0f));
            if (v.envLevel[k] < 0.00001f)
            {
                v.envLevel[k] = 0.0f;
                v.envStage[k] = 0;
            }
            break;
        default: break;
    }
}

inline void render (Voice& v, const slg4::Patch& p, const std::vector<slg4::Table>& tables, float bpm, double beat,
                    float modWheel, float* L, float* R, int n, bool positionMoves = true)
{
    // Per-sample coefficient of a one-pole glide with a time constant of glide seconds; no glide
    // gives c = 1, an immediate jump.
    const float c = p.glide > 0.0f ? 1.0f - std::exp (-1.0f / (p.glide * v.sr)) : 1.0f;
    for (int i = 0; i < n; ++i)
    {
        // An idle amplitude envelope ends the voice, and the remaining samples are left untouched.
        if (v.envStage[0] == 0)
            return;
        // ctlCount persists across calls, so ticks stay 16 samples apart whatever the block size.
        if (v.ctlCount % 16 == 0)
        {
            // The beat at sample i, advancing bpm/60 beats per second; positionMoves set to false
            // holds it still.
            const double b = positionMoves ? beat + static_cast<double> (i) * bpm / 60.0 / v.sr : beat;
            controlTick (v, p, bpm, b, modWheel);
        }
        ++v.ctlCount;
        // Envelopes update after the control tick, so sources 4–6 read the previous sample's
        // levels.
        for (int k = 0; k < 3; ++k)
            envelope (v, p.env[k], k);
        v.curHz += (v.targetHz - v.curHz) * c;

        float l = 0.0f, r = 0.0f;
        oscRender (v, p.osc[0], tables, v.ctlPosA, v.ctlWarpA, v.ctlPitchA, v.ctlLevelA, v.phaseA, false, l, r);
        oscRender (v, p.osc[1], tables, v.ctlPosB, v.ctlWarpB, v.ctlPitchB, v.ctlLevelB, v.phaseB, true, l, r);
        if (v.ctlSub > 0.0f)
        {
            // The sub runs one octave below the current pitch.
            v.subPhase += 0.5f * v.curHz / v.sr;
            if (v.subPhase >= 1.0f)
                v.subPhase -= 1.0f;
            const float s = std::sin (2.0f * kPi * v.subPhase) * v.ctlSub;
            l += s;
            r += s;
        }
        if (v.ctlNoise > 0.0f)
        {
            // Noise draws from v.rng only when enabled, so enabling it shifts later random values.
            const float u = unit (v.rng);
            const float nz = v.ctlNoise * (2.0f * u - 1.0f) * 0.5f;
            l += nz;
            r += nz;
        }
        if (p.filterOn)
        {
            l = filt (v, p, l, 0);
            r = filt (v, p, r, 1);
        }
        // Velocity scales the amplitude between 0.6 and 1.
        const float a = v.envLevel[0] * v.ctlVolume * (0.6f + 0.4f * v.velocity);
        const float q = clampf (v.ctlPan, -1.0f, 1.0f);
        // Pan scales left by 1 - q and right by 1 + q, so centre gives 1 on each side. Output is
        // added into L and R rather than written.
        L[i] += l * a * (1.0f - q) * p.level;
        R[i] += r * a * (1.0f + q) * p.level;
    }
}
} // namespace voiceref
