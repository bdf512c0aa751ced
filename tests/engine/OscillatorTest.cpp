#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "OscillatorCore.h"
#include "WarpMath.h"
#include "VoiceTestSupport.h"

// The ramp bank's sample at level m, frame f, index i is 100 m + f + i / 1024 (plus 1000
// per table), so one output sample tells which level and frames were read and where.
namespace
{
constexpr float kRate = 48000.0f;
// 23.4375 Hz advances the phase by exactly 2^-11 per sample at 48 kHz and stays in
// level 0 (below 40 Hz); 2^-14 of the rate stays there even with the sync sweep.
constexpr float kLowHz = 23.4375f;
constexpr float kLowerHz = kRate / 16384.0f;
constexpr float kStep = 1.0f / 2048.0f;

struct OscRig
{
    slg4::Voice v;
    slg4::OscP o;

    float step;

    explicit OscRig (float hz = kLowHz)
        : step (hz / kRate)
    {
        v.sr = kRate;
        v.curHz = hz;
        o.uni = 1;
        o.detune = 0.0f;
        o.fine = 0.0f;
    }

    // One sample with the first unison phase set so that it reads at phase p.
    float readAt (float p, float pos = 0.0f, float warpAmt = 0.0f, bool isB = false, float level = 1.0f)
    {
        v.phaseA[0] = p - step;
        float l = 0.0f, r = 0.0f;
        voicetest::oscRender (v, o, voicetest::rampBank(), pos, warpAmt, 0.0f, level, v.phaseA, isB, l, r);
        return l;
    }
};
} // namespace

TEST (Oscillator, SilentWhenOffOrAtMinimumLevel)
{
    for (bool on : { true, false })
        for (float level : { 0.001f, 0.0f, -1.0f, 0.5f })
        {
            if (on && level > 0.001f)
                continue;
            OscRig rig;
            rig.o.on = on;
            rig.o.uni = 4;
            const float before[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
            std::copy (before, before + 4, rig.v.phaseA);
            float l = 7.0f, r = -7.0f;
            voicetest::oscRender (rig.v, rig.o, voicetest::rampBank(), 0.5f, 0.5f, 0.0f, level, rig.v.phaseA, true, l,
                                  r);
            EXPECT_EQ (l, 7.0f);
            EXPECT_EQ (r, -7.0f);
            EXPECT_TRUE (std::equal (before, before + 4, rig.v.phaseA));
            EXPECT_EQ (rig.v.lastB, 0.0f);
        }
}

TEST (Oscillator, ReadsThePhaseOfTheFirstFrameAtLevelZero)
{
    OscRig rig;
    for (float p : { 0.0f, 0.25f, 0.5f, 0.7509765625f })
        EXPECT_FLOAT_EQ (rig.readAt (p), p) << p;
    // Interpolation between two samples of the table.
    EXPECT_FLOAT_EQ (rig.readAt (0.25f + 0.5f / 1024.0f), 0.25f + 0.5f / 1024.0f);
    // The level scales the output; unison 1 puts it on both sides alike.
    float l = 0.0f, r = 0.0f;
    rig.v.phaseA[0] = 0.5f - kStep;
    voicetest::oscRender (rig.v, rig.o, voicetest::rampBank(), 0.0f, 0.0f, 0.0f, 0.4f, rig.v.phaseA, false, l, r);
    EXPECT_FLOAT_EQ (l, 0.2f);
    EXPECT_EQ (l, r);
}

TEST (Oscillator, FramePositionBlendsNeighbouringFrames)
{
    struct Case
    {
        float pos, frameValue;
    };
    const Case cases[] = {
        { 0.0f, 0.0f }, { 1.0f, 31.0f }, { 0.5f, 15.5f }, { 10.0f / 31.0f, 10.0f }, { 0.99f, 30.69f }
    };
    for (const auto& c : cases)
    {
        OscRig rig;
        EXPECT_NEAR (rig.readAt (0.25f, c.pos), c.frameValue + 0.25f, 1e-4f) << "position " << c.pos;
    }
}

TEST (Oscillator, BandLimitLevelFollowsTheFrequency)
{
    struct Case
    {
        float hz;
        int warp;
        float amount;
        int level;
    };
    const Case cases[] = {
        { 30.0f, 0, 0.0f, 0 },                             // below 40 Hz: all harmonics
        { 45.0f, 0, 0.0f, 1 },    { 1000.0f, 0, 0.0f, 5 }, // log2(50) = 5.6
        { 1000.0f, 2, 1.0f, 8 },                           // the sync sweep counts: log2(400) = 8.6
        { 1000.0f, 2, 0.0f, 5 },  { 1000.0f, 1, 1.0f, 5 }, // other warps do not
        { 20000.0f, 0, 0.0f, 9 },                          // at most 9
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz, warp " << c.warp << " amount " << c.amount);
        OscRig rig (c.hz);
        rig.o.warp = c.warp;
        float l = 0.0f, r = 0.0f;
        voicetest::oscRender (rig.v, rig.o, voicetest::rampBank(), 0.0f, c.amount, 0.0f, 1.0f, rig.v.phaseA, false, l,
                              r);
        EXPECT_EQ ((int) std::floor (l / 100.0f), c.level);
    }
}

TEST (Oscillator, ReadPhaseWarps)
{
    struct Case
    {
        int warp;
        float amount, phase, readPhase;
    };
    const Case cases[] = {
        { 1, 0.0f, 0.25f, 0.25f },                                // bend at 0 reads straight
        { 1, 1.0f, 0.25f, 0.5f * std::pow (0.5f, 3.85f) },        // slow near the start
        { 1, 1.0f, 0.75f, 1.0f - 0.5f * std::pow (0.5f, 3.85f) }, // and near the end
        { 1, 1.0f, 0.5f, 0.5f },
        { 2, 0.0f, 0.3f, 0.3f },    // sync at 0 reads straight
        { 2, 1.0f, 0.3f, 0.4f },    // frac(0.3 x 8)
        { 2, 0.5f, 0.25f, 0.125f }, // frac(0.25 x 4.5)
        { 3, 0.0f, 0.25f, 0.5f },   // mirror reads forward
        { 3, 0.0f, 0.75f, 0.5f },   // and back
        { 3, 1.0f, 0.0f, 0.25f },   // narrowed to the middle
        { 3, 1.0f, 0.5f, 0.75f },
        { 4, 1.0f, 0.25f, 0.25f },                    // FM on oscillator B: none
        { 5, 0.0f, 0.25f, std::sin (0.25f * 1.57f) }, // fold at 0 still folds
        { 5, 1.0f, 0.25f, std::sin (0.25f * 5.0f * 1.57f) },
        { 6, 0.0f, 0.2509765625f, 64.0f / 256.0f }, // crush: steps of 1/256
        { 6, 1.0f, 0.3f, 0.25f },                   // steps of 1/4
        { 6, 1.0f, 0.375f, 0.5f },                  // halves round away from 0
        { slg4::kNumWarps + 2, 1.0f, 0.3f, 0.3f },  // unknown warp: none
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "warp " << c.warp << " amount " << c.amount << " phase " << c.phase);
        OscRig rig (kLowerHz);
        rig.o.warp = c.warp;
        EXPECT_NEAR (rig.readAt (c.phase, 0.0f, c.amount, c.warp == 4), c.readPhase, 2e-6f);
    }
}

TEST (Oscillator, PhaseModulationFromOscillatorB)
{
    OscRig rig (kLowerHz);
    rig.o.warp = 4;
    rig.v.lastB = 0.5f;
    EXPECT_NEAR (rig.readAt (0.25f, 0.0f, 1.0f), 0.25f + 0.15f, 2e-6f);
    rig.v.lastB = -1.0f;
    EXPECT_NEAR (rig.readAt (0.1f, 0.0f, 1.0f), 0.8f, 2e-6f); // wraps below zero
    EXPECT_NEAR (rig.readAt (0.1f, 0.0f, 0.0f), 0.1f, 2e-6f); // amount 0: none

    // Oscillator B stores its first unison voice's sample (before blend) for A.
    OscRig b;
    b.o.uni = 3;
    b.o.blend = 0.1f;
    b.v.phaseA[0] = 0.5f - kStep;
    float l = 0.0f, r = 0.0f;
    voicetest::oscRender (b.v, b.o, voicetest::rampBank(), 0.0f, 0.0f, 0.0f, 1.0f, b.v.phaseA, true, l, r);
    EXPECT_FLOAT_EQ (b.v.lastB, 0.5f);
}

TEST (Oscillator, UnisonSpreadAndGains)
{
    // Two voices, width 1: the first only left (doubled), the second only right, scaled
    // by blend; both by level / sqrt(2).
    OscRig rig;
    rig.o.uni = 2;
    rig.o.width = 1.0f;
    rig.o.blend = 0.5f;
    rig.v.phaseA[0] = 0.25f - kStep;
    rig.v.phaseA[1] = 0.5f - kStep;
    float l = 0.0f, r = 0.0f;
    voicetest::oscRender (rig.v, rig.o, voicetest::rampBank(), 0.0f, 0.0f, 0.0f, 1.0f, rig.v.phaseA, false, l, r);
    EXPECT_FLOAT_EQ (l, 0.25f * 2.0f / std::sqrt (2.0f));
    EXPECT_FLOAT_EQ (r, 0.5f * 0.5f * 2.0f / std::sqrt (2.0f));

    // Counts outside 1..8 behave as the nearest; only the first N phases move.
    for (int uni : { 0, -3, 12 })
    {
        OscRig odd, even;
        odd.o.uni = uni;
        even.o.uni = uni > 8 ? 8 : 1;
        for (int u = 0; u < 8; ++u)
            odd.v.phaseA[u] = even.v.phaseA[u] = 0.05f * (float) u;
        float l1 = 0.0f, r1 = 0.0f, l2 = 0.0f, r2 = 0.0f;
        voicetest::oscRender (odd.v, odd.o, voicetest::rampBank(), 0.3f, 0.0f, 0.0f, 1.0f, odd.v.phaseA, false, l1, r1);
        voicetest::oscRender (even.v, even.o, voicetest::rampBank(), 0.3f, 0.0f, 0.0f, 1.0f, even.v.phaseA, false, l2,
                              r2);
        EXPECT_EQ (l1, l2);
        EXPECT_EQ (r1, r2);
        EXPECT_TRUE (std::equal (odd.v.phaseA, odd.v.phaseA + 8, even.v.phaseA));
    }
    OscRig three;
    three.o.uni = 3;
    three.v.phaseA[3] = 0.77f;
    float l3 = 0.0f, r3 = 0.0f;
    voicetest::oscRender (three.v, three.o, voicetest::rampBank(), 0.0f, 0.0f, 0.0f, 1.0f, three.v.phaseA, false, l3,
                          r3);
    EXPECT_EQ (three.v.phaseA[3], 0.77f);
}

TEST (Oscillator, DetuneSpreadsTheOuterVoicesBySemitones)
{
    // Detune 1: the outer voices lie half a semitone below and above the base pitch.
    OscRig rig (440.0f);
    rig.o.uni = 3;
    rig.o.detune = 1.0f;
    float l = 0.0f, r = 0.0f;
    voicetest::oscRender (rig.v, rig.o, voicetest::rampBank(), 0.0f, 0.0f, 0.0f, 1.0f, rig.v.phaseA, false, l, r);
    const float semitone = std::pow (2.0f, 1.0f / 24.0f);
    EXPECT_NEAR (rig.v.phaseA[0], 440.0f / semitone / kRate, 1e-7f);
    EXPECT_NEAR (rig.v.phaseA[1], 440.0f / kRate, 1e-7f);
    EXPECT_NEAR (rig.v.phaseA[2], 440.0f * semitone / kRate, 1e-7f);
}

TEST (Oscillator, PitchOffsetsAddUp)
{
    // 1 octave + 5 semitones + 3 semitones from modulation - 100 cents = +19 semitones.
    OscRig rig (100.0f);
    rig.o.oct = 1;
    rig.o.semi = 5.0f;
    rig.o.fine = -100.0f;
    float l = 0.0f, r = 0.0f;
    voicetest::oscRender (rig.v, rig.o, voicetest::rampBank(), 0.0f, 0.0f, 3.0f, 1.0f, rig.v.phaseA, false, l, r);
    EXPECT_NEAR (rig.v.phaseA[0], 100.0f * std::pow (2.0f, 19.0f / 12.0f) / kRate, 1e-6f);
}

TEST (Oscillator, TableIndexIsClamped)
{
    for (int table : { -5, 0, 1, 2, 3, 40 })
    {
        OscRig rig;
        rig.o.table = table;
        const int expected = std::min (std::max (table, 0), 2);
        EXPECT_EQ ((int) std::floor (rig.readAt (0.25f) / 1000.0f), expected) << "table " << table;
    }
}

// At or above the sample rate one subtraction would leave the phase at 1 or more, and
// the bend warp would take a power of a negative number. The whole integer part goes,
// under every warp.
TEST (Oscillator, PhaseStaysBelowOneAtAnyFrequency)
{
    for (float hz : { 48000.0f, 100000.0f, 333333.3f, 1e9f, 1e30f, std::numeric_limits<float>::infinity() })
        for (int warp = 0; warp < slg4::kNumWarps; ++warp)
        {
            SCOPED_TRACE (testing::Message() << hz << " Hz, warp " << warp);
            slg4::Voice v;
            v.sr = 44100.0f;
            v.curHz = hz;
            slg4::OscP o;
            o.uni = 8;
            o.detune = 1.0f;
            o.warp = warp;
            for (int i = 0; i < 200; ++i)
            {
                float l = 0.0f, r = 0.0f;
                voicetest::oscRender (v, o, voicetest::harmonicBank(), 0.6f, 1.0f, 24.0f, 1.0f, v.phaseB, true, l, r);
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
                ASSERT_LT (std::fabs (l), 20.0f);
                for (float p : v.phaseB)
                    ASSERT_TRUE (p >= 0.0f && p < 1.0f) << p;
            }
        }
}

namespace
{
constexpr int kStretch = slg4::kControlInterval;

// One random case for comparing the two oscillator kernels: an oscillator of the given
// unison count, its plan and tick, the same unison phases for both kernels and an FM
// input, drawn from g in a fixed order; then both kernels' outputs side by side.
struct KernelCase
{
    slg4::osc::Plan plan;
    slg4::osc::Tick tick;
    float phasesA[8], phasesB[8], fm[kStretch];
    float la[kStretch] {}, ra[kStretch] {}, lb[kStretch] {}, rb[kStretch] {}, firstA[kStretch] {}, firstB[kStretch] {};

    KernelCase (int k, int uni, std::mt19937& g, std::uniform_real_distribution<float>& unit)
    {
        slg4::OscP o;
        o.table = k % 12;
        o.warp = k % (slg4::kNumWarps + 1); // every warp, and one value past them
        o.uni = uni;
        o.detune = unit (g);
        o.blend = unit (g);
        o.width = unit (g);
        o.oct = k % 7 - 3;
        const bool isB = k % 5 == 0;
        slg4::osc::makePlan (plan, o, voicetest::harmonicBank(), isB);
        slg4::osc::makeTick (tick, plan, o, unit (g), unit (g), 48.0f * unit (g) - 24.0f, 0.01f + unit (g));
        for (int u = 0; u < 8; ++u)
            phasesA[u] = phasesB[u] = unit (g);
        for (int i = 0; i < kStretch; ++i)
            fm[i] = 2.0f * unit (g) - 1.0f;
    }

    // Both kernels wrote the same samples, first-voice samples and phases.
    void expectSameOutput (int k, int ns) const
    {
        for (int i = 0; i < ns; ++i)
        {
            ASSERT_EQ (la[i], lb[i]) << "case " << k << " sample " << i;
            ASSERT_EQ (ra[i], rb[i]) << "case " << k << " sample " << i;
            ASSERT_EQ (firstA[i], firstB[i]) << "case " << k << " sample " << i;
        }
        ASSERT_TRUE (std::equal (phasesA, phasesA + 8, phasesB)) << "case " << k;
    }
};
} // namespace

// The vector kernel (where the processor has one) must give the portable kernel's bits.
TEST (Oscillator, KernelsAgreeToTheBit)
{
    if (! leveltest::has (slg4::cpu::Level::avx2))
        GTEST_SKIP() << "no vector kernel on this processor";
    voicetest::forEachPhaseWrap (
        []
        {
            std::mt19937 g (99);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            for (int k = 0; k < 3000; ++k)
            {
                KernelCase c (k, 1 + k % 8, g, unit);
                float hz[kStretch];
                const float f = 20.0f + 5000.0f * unit (g) * unit (g);
                std::fill (hz, hz + kStretch, f);
                const int ns = 1 + k % kStretch;
                if (k % 2 == 1) // the vector kernel takes the steps made ahead (the portable one never)
                    slg4::osc::makeSteps (c.tick, c.plan, f, 48000.0f);
                slg4::osc::renderBlockPortable (c.plan, c.tick, c.phasesA, hz, false, 48000.0f, c.fm, c.firstA, c.la,
                                                c.ra, ns);
                slg4::osc::renderBlockVector (c.plan, c.tick, c.phasesB, &f, false, 48000.0f, c.fm, c.firstB, c.lb,
                                              c.rb, ns);
                ASSERT_NO_FATAL_FAILURE (c.expectSameOutput (k, ns));
            }
        });
}

// The warps' power and sine are evaluated in double and rounded once: within one unit
// in the last place of the library's single-precision functions everywhere.
TEST (Oscillator, WarpMathWithinOneUlpOfTheLibrary)
{
    auto ulps = [] (float a, float b)
    {
        int32_t ia, ib;
        std::memcpy (&ia, &a, 4);
        std::memcpy (&ib, &b, 4);
        return std::abs (ia - ib);
    };
    std::mt19937 g (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f), exponent (1.0f, 3.85f), arg (-12.0f, 12.0f);
    for (int k = 0; k < 200000; ++k)
    {
        const float x = k < 8 ? (float) k / 7.0f : unit (g);
        const float e = exponent (g);
        ASSERT_LE (ulps (slg4::warpmath::powUnit (x, e), std::pow (x, e)), 1) << x << " ^ " << e;
        const float y = arg (g);
        ASSERT_LE (ulps (slg4::warpmath::sinSmall (y), std::sin (y)), 1) << "sin " << y;
    }
    EXPECT_EQ (slg4::warpmath::powUnit (0.0f, 2.0f), 0.0f);
    EXPECT_EQ (slg4::warpmath::powUnit (1.0f, 3.85f), 1.0f);
    EXPECT_EQ (slg4::warpmath::sinSmall (1e6f), std::sin (1e6f)); // beyond the range: the library
}

// Gliding stretches on the vector kernel: every sample its own frequency, every warp,
// unison count and length. Fast glides change the band-limit level within a stretch (up
// and down); gentle ones mostly keep it, and the kernel then reads one level per voice.
TEST (Oscillator, GlidingKernelsAgreeToTheBit)
{
    if (! leveltest::has (slg4::cpu::Level::avx2))
        GTEST_SKIP() << "no vector kernel on this processor";
    for (float range : { 2.5f, 1.02f }) // the largest factor within a stretch
        voicetest::forEachPhaseWrap (
            [range]
            {
                SCOPED_TRACE (testing::Message() << "glides up to a factor of " << range);
                std::mt19937 g (1234);
                std::uniform_real_distribution<float> unit (0.0f, 1.0f);
                for (int k = 0; k < 3000; ++k)
                {
                    KernelCase c (k, 1 + (k / 8) % 8, g, unit);
                    float hz[kStretch];
                    const float step = std::pow (range, (unit (g) - 0.5f) / 8.0f);
                    hz[0] = 20.0f + 5000.0f * unit (g) * unit (g);
                    for (int i = 1; i < kStretch; ++i)
                        hz[i] = hz[i - 1] * step;
                    const int ns = 1 + k % kStretch;
                    slg4::osc::renderBlockPortable (c.plan, c.tick, c.phasesA, hz, true, 48000.0f, c.fm, c.firstA, c.la,
                                                    c.ra, ns);
                    slg4::osc::renderBlockVector (c.plan, c.tick, c.phasesB, hz, true, 48000.0f, c.fm, c.firstB, c.lb,
                                                  c.rb, ns);
                    ASSERT_NO_FATAL_FAILURE (c.expectSameOutput (k, ns));
                }
            });
}
