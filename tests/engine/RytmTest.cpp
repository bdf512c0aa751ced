#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Patch.h"
#include "Rytm.h"
#include "reference/ReferenceVoice.h"

namespace
{
constexpr float kTempo = 120.0f;

// Value at the very start of step `step` (steps of 1/16 at rate index 0).
float atStep (const slg4::EuP& e, int step, float magi = 0.0f)
{
    return slg4::euValue (e, 0, step / slg4::kEuRate[e.rate], kTempo, magi);
}

slg4::EuP pattern (int steps, int hits, int rot = 0)
{
    slg4::EuP e;
    e.steps = steps;
    e.hits = hits;
    e.rot = rot;
    e.decay = 0.05f;
    return e;
}
} // namespace

TEST (Rytm, HitsFallOnTheEuclideanSteps)
{
    struct Case
    {
        int steps, hits, rot;
        std::vector<int> hitSteps; // within the first cycle
    };
    const Case cases[] = {
        { 16, 4, 0, { 0, 4, 8, 12 } }, { 16, 4, 1, { 1, 5, 9, 13 } },
        { 8, 3, 0, { 0, 3, 6 } },      { 5, 2, 2, { 0, 2 } }, // rotation 0 would hit 0 and 3
        { 4, 9, 0, { 0, 1, 2, 3 } },                          // hits above steps: every step
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.steps << " steps, " << c.hits << " hits, rotation " << c.rot);
        const auto e = pattern (c.steps, c.hits, c.rot);
        for (int cycle = 0; cycle < 2; ++cycle)
            for (int s = 0; s < c.steps; ++s)
            {
                const bool hit = std::find (c.hitSteps.begin(), c.hitSteps.end(), s) != c.hitSteps.end();
                const float v = atStep (e, cycle * c.steps + s);
                if (hit)
                    EXPECT_EQ (v, 1.0f) << "step " << s;
                else
                    EXPECT_LT (v, 1.0f) << "step " << s;
            }
    }
}

TEST (Rytm, ValueDecaysInRealTimeFromTheHit)
{
    // One hit per 16 steps: at 120 bpm the decay time of 0.25 s is half a beat.
    auto e = pattern (16, 1);
    e.decay = 0.25f;
    EXPECT_EQ (slg4::euValue (e, 0, 0.0, kTempo, 0.0f), 1.0f);
    EXPECT_NEAR (slg4::euValue (e, 0, 0.5, kTempo, 0.0f), std::exp (-1.0), 1e-6);
    EXPECT_NEAR (slg4::euValue (e, 0, 1.0, kTempo, 0.0f), std::exp (-2.0), 1e-6);
    // At half the tempo the same beat position lies twice as far in time.
    EXPECT_NEAR (slg4::euValue (e, 0, 0.5, kTempo / 2, 0.0f), std::exp (-2.0), 1e-6);
    // The decay time is at least 0.01 s.
    e.decay = 0.0f;
    EXPECT_NEAR (slg4::euValue (e, 0, 0.005, kTempo, 0.0f), std::exp (-0.25), 1e-6);
}

TEST (Rytm, SilentCases)
{
    auto e = pattern (16, 4);
    EXPECT_EQ (slg4::euValue (e, 0, -0.001, kTempo, 0.0f), 0.0f);
    EXPECT_EQ (slg4::euValue (e, 0, std::nan (""), kTempo, 0.0f), 0.0f);
    e.on = false;
    EXPECT_EQ (slg4::euValue (e, 0, 1.0, kTempo, 0.0f), 0.0f);
    for (int steps : { 0, -3 })
        for (float magi : { 0.0f, 1.0f })
            EXPECT_EQ (slg4::euValue (pattern (steps, 4), 0, 1.0, kTempo, magi), 0.0f);
    EXPECT_EQ (slg4::euValue (pattern (16, 0), 0, 1.0, kTempo, 0.0f), 0.0f);
}

TEST (Rytm, RateIndexIsClamped)
{
    for (double beat : { 0.0, 0.3, 1.7, 5.25 })
    {
        auto e = pattern (7, 3);
        e.rate = 0;
        const float first = slg4::euValue (e, 0, beat, kTempo, 0.0f);
        e.rate = -2;
        EXPECT_EQ (slg4::euValue (e, 0, beat, kTempo, 0.0f), first);
        e.rate = 4;
        const float last = slg4::euValue (e, 0, beat, kTempo, 0.0f);
        e.rate = 9;
        EXPECT_EQ (slg4::euValue (e, 0, beat, kTempo, 0.0f), last);
    }
}

TEST (Rytm, AbsurdTempoStaysWithinRange)
{
    const auto e = pattern (16, 16);
    for (float bpm : { 0.0f, -120.0f, 1e-30f, 1e30f })
        for (double beat : { 0.0, 0.1, 3.0 })
        {
            const float v = slg4::euValue (e, 0, beat, bpm, 0.5f);
            EXPECT_GE (v, 0.0f);
            EXPECT_LE (v, 1.0f);
        }
}

// Rotation and hit changes for bar and generator, from the hash's definition computed
// outside this code base (base rotation 0, 4 hits). u is the bar's test value.
TEST (Rytm, BarVariationMatchesTheHashDefinition)
{
    struct Case
    {
        int index;
        uint32_t bar;
        float u;
        int rot, hits;
    };
    const Case cases[] = {
        { 0, 0, 0.40325f, 4, 3 },     { 0, 1, 0.458335f, 1, 5 },           { 0, 2, 0.086122f, 3, 5 },
        { 0, 1000, 0.467094f, 2, 3 }, { 0, 4294967295u, 0.112627f, 3, 3 }, { 1, 0, 0.312993f, 0, 4 },
        { 1, 3, 0.633051f, 2, 5 },    { 1, 1000, 0.982376f, 2, 4 },        { 2, 1, 0.33109f, 0, 5 },
        { 2, 7, 0.474128f, 4, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "generator " << c.index << ", bar " << c.bar);
        int rot = 0, hits = 4;
        slg4::applyBarVariation (c.index, c.bar, c.u + 0.0001f, rot, hits);
        EXPECT_EQ (rot, c.rot);
        EXPECT_EQ (hits, c.hits);
        rot = 0;
        hits = 4;
        slg4::applyBarVariation (c.index, c.bar, c.u - 0.0001f, rot, hits);
        EXPECT_EQ (rot, 0);
        EXPECT_EQ (hits, 4);
    }
}

TEST (Rytm, VariationNeedsMagiAndDiffersPerGenerator)
{
    const auto e = pattern (16, 4);
    int differing = 0;
    for (int step = 0; step < 64 * 16; step += 3)
    {
        const double beat = step / 4.0 + 0.01;
        // magi 0 never varies.
        EXPECT_EQ (slg4::euValue (e, 1, beat, kTempo, 0.0f), slg4::euValue (e, 1, beat, kTempo, -1.0f));
        differing += slg4::euValue (e, 0, beat, kTempo, 1.0f) != slg4::euValue (e, 2, beat, kTempo, 1.0f);
    }
    EXPECT_GT (differing, 20);

    // With no hits at all, magi lets some bars gain one.
    const auto none = pattern (16, 0);
    int sounding = 0;
    for (int bar = 0; bar < 64; ++bar)
        sounding += slg4::euValue (none, 0, bar * 4.0 + 3.9, kTempo, 1.0f) > 0.0f;
    EXPECT_GT (sounding, 0);
    EXPECT_LT (sounding, 64);
}

// The generator walks back over at most 64 steps, bar by bar when the bars vary; the
// reference tries every candidate on its own. They must agree everywhere, bar lines,
// negative steps near the start and searches that find nothing included.
TEST (Rytm, MatchesCandidateByCandidateSearch)
{
    std::mt19937 g (7);
    std::uniform_int_distribution<int> steps (1, 32), hits (0, 33), rot (0, 31), rate (0, 4), index (0, 2);
    std::uniform_real_distribution<double> beat (0.0, 200.0);
    int nonzero = 0;
    for (int k = 0; k < 20000; ++k)
    {
        slg4::EuP e = pattern (steps (g), hits (g), rot (g));
        e.rate = rate (g);
        e.decay = 0.3f;
        const int i = index (g);
        const double b = k % 10 == 0 ? beat (g) / 100.0 : beat (g);
        const float magi = k % 3 == 0 ? 0.0f : (k % 3 == 1 ? 1.0f : 0.6f);
        const float fast = slg4::euValue (e, i, b, kTempo, magi);
        ASSERT_EQ (fast, voiceref::euValue (e, i, b, kTempo, magi))
            << e.steps << " steps " << e.hits << " hits rot " << e.rot << " rate " << e.rate << " gen " << i << " beat "
            << b << " magi " << magi;
        nonzero += fast > 0.0f;
    }
    EXPECT_GT (nonzero, 10000);
}

// A render call keeps each generator's last hit search in a memo for the steps that
// follow; walking positions forwards and backwards over bar lines, and jumping, with one
// memo per generator setting must give the plain search's value every time.
TEST (Rytm, HitMemoGivesThePlainValue)
{
    std::mt19937 g (11);
    std::uniform_int_distribution<int> steps (1, 32), hits (0, 33), rot (0, 31), rate (0, 4);
    std::uniform_real_distribution<double> jump (0.0, 64.0);
    for (int k = 0; k < 300; ++k)
    {
        slg4::EuP e = pattern (steps (g), hits (g), rot (g));
        e.rate = rate (g);
        const float magi = k % 2 == 0 ? 0.0f : 0.7f;
        slg4::EuHitMemo memo;
        double b = jump (g);
        for (int t = 0; t < 200; ++t)
        {
            b += t % 50 == 49 ? jump (g) - 32.0 : (t < 150 ? 0.037 : -0.029);
            ASSERT_EQ (slg4::euValue (e, k % 3, b, kTempo, magi, memo), slg4::euValue (e, k % 3, b, kTempo, magi))
                << "setting " << k << " beat " << b;
        }
    }
}
