#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "LevelTestSupport.h"
#include "OscillatorCore.h"
#include "Patch.h"
#include "Voice.h"
#include "Wavetable.h"

namespace slg4
{
// Reaches the voice's private steps.
struct VoiceTestAccess
{
    // Advances LFO i by one control tick and returns its value.
    static float lfoValue (Voice& v, const LfoP& p, int i, float bpm, double beat)
    {
        const float hz = Voice::lfoRate (p, bpm);
        return v.lfoStep (p, i, hz, v.lfoPhaseStep (hz), beat, true);
    }
};
} // namespace slg4

namespace voicetest
{
// One stereo sample of one wavetable oscillator of voice v at its current frequency,
// added to outL/outR (oscillator B's first unison voice kept as the FM source).
inline void oscRender (slg4::Voice& v, const slg4::OscP& o, const std::vector<slg4::Table>& tables, float pos,
                       float warpAmt, float pitch, float level, float* phases, bool isB, float& outL, float& outR)
{
    slg4::osc::Plan plan;
    slg4::osc::makePlan (plan, o, tables, isB);
    slg4::osc::Tick tick;
    slg4::osc::makeTick (tick, plan, o, pos, warpAmt, pitch, level);
    const float fmSource = v.lastB;
    float left[slg4::kControlInterval] {};
    float right[slg4::kControlInterval] {};
    slg4::osc::renderBlock (plan, tick, phases, &v.curHz, false, v.sr, &fmSource, isB ? &v.lastB : nullptr, left, right,
                            1);
    outL += left[0];
    outR += right[0];
}

// Twelve tables of a few harmonics each: the level keeps fewer of them as it rises,
// the frame changes their balance and the table their phases, so that every level,
// frame and table reads differently.
inline const std::vector<slg4::Table>& harmonicBank()
{
    static const std::vector<slg4::Table> bank = []
    {
        std::vector<double> sinTab (slg4::kFrameSize), cosTab (slg4::kFrameSize);
        for (int i = 0; i < slg4::kFrameSize; ++i)
        {
            sinTab[(size_t) i] = std::sin (2.0 * M_PI * i / slg4::kFrameSize);
            cosTab[(size_t) i] = std::cos (2.0 * M_PI * i / slg4::kFrameSize);
        }
        std::vector<slg4::Table> tables (slg4::kNumTables);
        for (int t = 0; t < slg4::kNumTables; ++t)
        {
            tables[(size_t) t].name = "harmonic";
            auto& s = tables[(size_t) t].samples;
            s.resize (slg4::kTableSamples);
            for (int m = 0; m < slg4::kTableLevels; ++m)
            {
                const int harmonics = m < 3 ? 4 : (m < 6 ? 2 : 1);
                for (int f = 0; f < slg4::kTableFrames; ++f)
                    for (int i = 0; i < slg4::kFrameSize; ++i)
                    {
                        double v = 0.0;
                        for (int h = 1; h <= harmonics; ++h)
                        {
                            const double amp = (0.6 + 0.4 * std::cos (0.2 * f * h + t)) / h;
                            const double ph = 0.37 * t * h;
                            const size_t k = (size_t) ((h * i) % slg4::kFrameSize);
                            v += amp * (sinTab[k] * std::cos (ph) + cosTab[k] * std::sin (ph));
                        }
                        s[(size_t) (m * slg4::kLevelSize + f * slg4::kFrameSize + i)] = (float) (0.8 * v);
                    }
            }
        }
        return tables;
    }();
    return bank;
}

// Three tables whose samples tell where they were read: sample i of frame f at level m
// of table t is 1000 t + 100 m + f + i / 1024, exact in single precision. Read at frame
// position 0 and level 0 of table 0, an oscillator's sample is its read phase.
inline const std::vector<slg4::Table>& rampBank()
{
    static const std::vector<slg4::Table> bank = []
    {
        std::vector<slg4::Table> tables (3);
        for (int t = 0; t < 3; ++t)
        {
            tables[(size_t) t].name = "ramp";
            auto& s = tables[(size_t) t].samples;
            s.resize (slg4::kTableSamples);
            for (int m = 0; m < slg4::kTableLevels; ++m)
                for (int f = 0; f < slg4::kTableFrames; ++f)
                    for (int i = 0; i < slg4::kFrameSize; ++i)
                        s[(size_t) (m * slg4::kLevelSize + f * slg4::kFrameSize + i)] =
                            (float) (1000 * t + 100 * m + f) + (float) i / 1024.0f;
        }
        return tables;
    }();
    return bank;
}

// A patch with random values over the whole parameter ranges.
inline slg4::Patch randomPatch (std::mt19937& g)
{
    auto uni = [&] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (g); };
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (g); };
    static const float beats[] = { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f };

    slg4::Patch p;
    for (auto& o : p.osc)
    {
        o.table = pick (0, 11);
        o.pos = uni (0, 1);
        o.warp = pick (0, slg4::kNumWarps - 1);
        o.warpAmt = uni (0, 1);
        o.oct = pick (-3, 3);
        o.semi = (float) pick (-24, 24);
        o.fine = uni (-100, 100);
        o.level = uni (0, 1);
        o.uni = pick (1, 8);
        o.detune = uni (0, 1);
        o.blend = uni (0, 1);
        o.width = uni (0, 1);
        o.on = pick (0, 4) != 0;
    }
    p.sub = uni (0, 1);
    p.noise = uni (0, 1);
    p.filter = pick (0, slg4::kNumFilterTypes - 1);
    p.cutoff = uni (20, 16000);
    p.res = uni (0, 0.98f);
    p.drive = uni (0, 1);
    p.keytrack = uni (0, 1);
    p.fenvAmt = uni (-1, 1);
    p.filterOn = pick (0, 3) != 0;
    for (auto& e : p.env)
    {
        e.A = uni (0.001f, 0.3f);
        e.D = uni (0.005f, 2);
        e.S = uni (0, 1);
        e.R = uni (0.005f, 0.5f);
    }
    for (auto& l : p.lfo)
    {
        l.shape = pick (0, 8);
        l.rate = uni (0.02f, 30);
        l.sync = pick (0, 1) != 0;
        l.beats = beats[pick (0, 8)];
        l.retrig = pick (0, 1) != 0;
        l.smooth = pick (0, 1) != 0 ? uni (0, 1) : 0.0f;
        l.euHits = pick (1, 16);
        l.euSteps = pick (1, 16);
    }
    const int slots = pick (0, 16);
    for (int s = 0; s < slots; ++s)
        p.mods.push_back ({ pick (0, 17), pick (0, 15), uni (-1, 1) });
    for (auto& m : p.mac)
        m = uni (0, 1);
    for (auto& e : p.eu)
    {
        e.on = pick (0, 3) != 0;
        e.steps = pick (1, 32);
        e.hits = pick (0, 32);
        e.rot = pick (0, 31);
        e.rate = pick (0, 4);
        e.decay = uni (0.01f, 1.5f);
    }
    p.magi = pick (0, 1) != 0 ? uni (0, 1) : 0.0f;
    p.glide = pick (0, 1) != 0 ? uni (0, 0.5f) : 0.0f;
    p.level = uni (0, 1.5f);
    p.warmth = uni (0, 1);
    return p;
}

// Runs check once for each form of the vector kernel's phase wrap that this processor
// offers (the AVX2 blend everywhere, the single AVX-512 instruction where it exists).
template <class Check>
void forEachPhaseWrap (Check check)
{
    leveltest::forEachLevel (slg4::cpu::Level::avx2, [&] (slg4::cpu::Level) { check(); });
}
} // namespace voicetest
