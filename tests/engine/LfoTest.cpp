#include <gtest/gtest.h>

#include <cmath>

#include "Hash.h"
#include "Patch.h"
#include "Voice.h"
#include "VoiceTestSupport.h"

namespace
{
// Free-running LFO whose phase moves by exactly 1/16 per tick at 48 kHz.
slg4::LfoP freeLfo (int shape, float rate = 187.5f)
{
    slg4::LfoP p;
    p.shape = shape;
    p.sync = false;
    p.rate = rate;
    return p;
}

float tick (slg4::Voice& v, const slg4::LfoP& p, int i = 0, double beat = 0.0, float bpm = 120.0f)
{
    return slg4::VoiceTestAccess::lfoValue (v, p, i, bpm, beat);
}
} // namespace

TEST (Lfo, ShapesAtKnownPhases)
{
    struct Case
    {
        int shape;
        float expected[4]; // after ticks 1, 4, 8 and 12 (phases 1/16, 1/4, 1/2, 3/4)
    };
    const Case cases[] = {
        { 0, { 0.38268343f, 1.0f, 0.0f, -1.0f } }, { 1, { 0.75f, 0.0f, -1.0f, 0.0f } },
        { 2, { 0.875f, 0.5f, 0.0f, -0.5f } },      { 3, { 1.0f, 1.0f, -1.0f, -1.0f } },
        { 9, { 0.0f, 0.0f, 0.0f, 0.0f } }, // beyond the last shape
        { -1, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        slg4::Voice v;
        const auto p = freeLfo (c.shape);
        float got[13];
        for (int t = 1; t <= 12; ++t)
            got[t] = tick (v, p);
        EXPECT_NEAR (got[1], c.expected[0], 1e-6f);
        EXPECT_NEAR (got[4], c.expected[1], 1e-6f);
        EXPECT_NEAR (got[8], c.expected[2], 1e-6f);
        EXPECT_NEAR (got[12], c.expected[3], 1e-6f);
    }
}

TEST (Lfo, SyncedRateFollowsTempoWithShortestCycle)
{
    slg4::LfoP p;
    p.shape = 2;
    p.sync = true;
    p.beats = 2.0f; // 120 bpm: one cycle per second
    slg4::Voice v;
    tick (v, p);
    EXPECT_FLOAT_EQ (v.lfoPhase[0], 16.0f / 48000.0f);

    p.beats = 0.01f; // limited to 0.03 beats
    slg4::Voice a, b;
    tick (a, p);
    p.beats = 0.03f;
    tick (b, p);
    EXPECT_EQ (a.lfoPhase[0], b.lfoPhase[0]);
}

TEST (Lfo, ExactWrapIsANewCycle)
{
    // 3000 Hz at 48 kHz moves the phase by exactly 1 per tick: every tick wraps to 0,
    // and a sample-and-hold draws once per tick, never more.
    const auto p = freeLfo (4, 3000.0f);
    slg4::Voice v;
    uint32_t expectRng = v.rng;
    for (int t = 0; t < 5; ++t)
    {
        const float value = tick (v, p);
        EXPECT_EQ (v.lfoPhase[0], 0.0f);
        slg4::xorshiftStep (expectRng);
        EXPECT_EQ (v.rng, expectRng);
        EXPECT_EQ (value, slg4::unitFromState (expectRng) * 2.0f - 1.0f);
    }
    // Far above sr / 16 the fractional part remains; still one draw per tick.
    const auto fast = freeLfo (4, 30000.0f);
    slg4::xorshiftStep (expectRng);
    tick (v, fast);
    EXPECT_EQ (v.rng, expectRng);
    EXPECT_GE (v.lfoPhase[0], 0.0f);
    EXPECT_LT (v.lfoPhase[0], 1.0f);
}

TEST (Lfo, RandomShapesStartFromZeroAfterRetrigger)
{
    slg4::Patch patch;
    patch.lfo[0] = freeLfo (4, 1.0f);
    patch.lfo[1] = freeLfo (5, 1.0f);
    slg4::Voice v;
    v.lfoHeld[0] = 0.7f;
    v.lfoHeld[1] = 0.7f;
    v.lfoPrev[1] = -0.4f;
    v.start (patch, 60, 1.0f, 0.0f, 1);
    // First cycle: S&H holds the cleared value, Mjuk glides from its old start towards 0.
    EXPECT_EQ (tick (v, patch.lfo[0], 0), 0.0f);
    const float first = tick (v, patch.lfo[1], 1);
    EXPECT_LT (first, -0.39f);
    float last = first;
    for (int t = 0; t < 2500; ++t)
        last = tick (v, patch.lfo[1], 1);
    EXPECT_GT (last, -0.1f);
    EXPECT_LE (last, 0.0f);
}

TEST (Lfo, BouncingBallStaysWithinRange)
{
    const auto p = freeLfo (6, 0.5f);
    slg4::Voice v;
    float lowest = 1.0f;
    int bounces = 0;
    float previousVelocity = 0.0f;
    for (int t = 0; t < 6000; ++t) // one cycle at 0.5 Hz is 6000 ticks
    {
        const float value = tick (v, p);
        ASSERT_GE (value, -1.0f);
        ASSERT_LE (value, 1.0f);
        lowest = std::min (lowest, value);
        bounces += previousVelocity < 0.0f && v.bounceVel[0] > 0.0f;
        previousVelocity = v.bounceVel[0];
    }
    EXPECT_LT (lowest, -0.9f); // it falls to the floor
    EXPECT_GE (bounces, 2);    // and bounces, losing height
}

TEST (Lfo, EuclidHitsOnStepsAndHoldsWhenPositionStands)
{
    slg4::LfoP p;
    p.shape = 8;
    p.euSteps = 8;
    p.euHits = 3; // hits on steps 0, 3 and 6 of each bar
    slg4::Voice v;
    const float decay = std::exp (-16.0f / (0.12f * 48000.0f));
    const bool hits[8] = { true, false, false, true, false, false, true, false };
    for (int step = 0; step < 16; ++step)
    {
        v.lfoHeld[0] = 0.5f;
        const float value = tick (v, p, 0, step * 0.5); // 8 steps per 4 beats
        EXPECT_FLOAT_EQ (value, 2.0f * (hits[step % 8] ? decay : 0.5f * decay) - 1.0f) << "step " << step;
    }

    // A position that stands still triggers nothing new: the value decays to -1.
    slg4::Voice still;
    float value = tick (still, p, 0, 3.0 * 0.5);
    EXPECT_GT (value, 0.9f);
    for (int t = 0; t < 20000; ++t)
        value = tick (still, p, 0, 3.0 * 0.5);
    EXPECT_EQ (value, -1.0f);

    // Negative positions give valid steps: step -2 is 6 mod 8, a hit.
    slg4::Voice negative;
    EXPECT_GT (tick (negative, p, 0, -1.0), 0.9f);
    EXPECT_EQ (negative.euLast[0], -2);

    // Hits at or above the steps hit every step.
    p.euHits = 9;
    slg4::Voice every;
    for (int step = 0; step < 8; ++step)
        EXPECT_FLOAT_EQ (tick (every, p, 0, step * 0.5), 2.0f * decay - 1.0f);
}

TEST (Lfo, SmoothingFollowsWithItsCoefficient)
{
    auto p = freeLfo (3, 0.1f); // square: +1 for the first half cycle
    p.smooth = 1.0f;
    slg4::Voice v;
    EXPECT_NEAR (tick (v, p), 0.02f, 1e-6f);
    EXPECT_NEAR (tick (v, p), 0.02f + 0.98f * 0.02f, 1e-6f);
    p.smooth = 0.0f; // off: the raw value, the smoothing state left alone
    EXPECT_EQ (tick (v, p), 1.0f);
    EXPECT_NEAR (v.lfoSmooth[0], 0.02f + 0.98f * 0.02f, 1e-6f);
}

// The chaos shape integrates the Lorenz system; a single Euler step per tick diverges
// once the step passes about 0.025 (about 2 Hz at 48 kHz). Each tick is divided into
// steps of at most 0.01, and a state that still becomes non-finite starts over.
TEST (Lfo, ChaosStaysBoundedAtEveryRateAndSampleRate)
{
    struct Case
    {
        float sr, rate, seconds;
    };
    const Case cases[] = {
        { 8000.0f, 30.0f, 180.0f }, { 384000.0f, 30.0f, 180.0f }, { 48000.0f, 2.0f, 60.0f },
        { 48000.0f, 7.0f, 30.0f },  { 22050.0f, 12.0f, 30.0f },   { 192000.0f, 0.02f, 10.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz at " << c.sr);
        slg4::Voice v;
        v.sr = c.sr;
        const auto p = freeLfo (7, c.rate);
        const int ticks = (int) (c.sr / 16.0f * c.seconds);
        float lo = 1.0f, hi = -1.0f;
        for (int t = 0; t < ticks; ++t)
        {
            const float value = tick (v, p, 2);
            ASSERT_TRUE (value >= -1.0f && value <= 1.0f) << "tick " << t;
            lo = std::min (lo, value);
            hi = std::max (hi, value);
        }
        ASSERT_TRUE (std::isfinite (v.lorenzX[2]) && std::isfinite (v.lorenzY[2]) && std::isfinite (v.lorenzZ[2]));
        if (c.rate >= 2.0f)
            EXPECT_GT (hi - lo, 0.5f); // still moving through the attractor, not stuck
    }
}

TEST (Lfo, ChaosTakesOneEulerStepWhileSmall)
{
    const auto p = freeLfo (7, 0.5f); // step 0.0064 at 48 kHz
    slg4::Voice v;
    const float h = 0.5f * 0.0008f * 16.0f * 48000.0f / 48000.0f;
    const float x = 1.0f, y = 1.0f, z = 20.0f;
    const float value = tick (v, p);
    EXPECT_EQ (v.lorenzX[0], x + (y - x) * 10.0f * h);
    EXPECT_EQ (v.lorenzY[0], y + ((28.0f - z) * x - y) * h);
    EXPECT_EQ (v.lorenzZ[0], z + (x * y - 2.667f * z) * h);
    EXPECT_EQ (value, v.lorenzX[0] / 20.0f);
}

TEST (Lfo, ChaosRestartsFromABrokenState)
{
    const auto p = freeLfo (7, 1.0f);
    slg4::Voice v;
    v.lorenzY[3] = std::numeric_limits<float>::infinity();
    const float value = tick (v, p, 3);
    EXPECT_EQ (v.lorenzX[3], 4.0f);
    EXPECT_EQ (v.lorenzY[3], 1.0f);
    EXPECT_EQ (v.lorenzZ[3], 20.0f);
    EXPECT_EQ (value, 0.2f);
}

TEST (Lfo, AbsurdTempoKeepsEveryShapeFinite)
{
    for (int shape = 0; shape <= 8; ++shape)
        for (float bpm : { 0.0f, -500.0f, 1e9f, std::numeric_limits<float>::infinity() })
        {
            slg4::LfoP p;
            p.shape = shape;
            p.smooth = 0.3f;
            slg4::Voice v;
            for (int t = 0; t < 200; ++t)
            {
                const float value = slg4::VoiceTestAccess::lfoValue (v, p, 1, bpm, t * 1e12);
                ASSERT_TRUE (std::isfinite (value)) << "shape " << shape << " bpm " << bpm;
            }
        }
}
