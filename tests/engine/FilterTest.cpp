#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FilterCore.h"
#include "FilterLanes.h"
#include "Patch.h"
#include "Voice.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// One filtered sample of channel ch (0 left, 1 right) of voice v, warmth stage included:
// the voice's control values made into coefficients, then the formula on one channel.
float filterSample (slg4::Voice& v, const slg4::Patch& p, float x, int ch)
{
    slg4::filt::Coeffs c;
    slg4::filt::makeCoeffs (c, p.filter, v.ctlRes, v.ctlDrive, v.ctlG, v.ctlCutoff, v.sr);
    c.warmA = slg4::filt::warmthCoeff (p.warmth, v.sr);
    slg4::filt::Channel s = slg4::filt::channelOf (v, ch == 1 ? 1 : 0);
    float y = 0.0f;
    slg4::filt::withType (c.type, [&] (auto type) { y = slg4::filt::process<decltype (type)::value> (c, s, s, x); });
    return y;
}

// The saturation curve as given: odd, 1 at 3, 172/171 from 4 on.
float satCurve (float v)
{
    const float c = std::fmin (std::fmax (v, -4.0f), 4.0f);
    return c * (27.0f + c * c) / (27.0f + 9.0f * (c * c));
}

struct FilterRig
{
    slg4::Voice v;
    slg4::Patch p;

    FilterRig (int type, float cutoff, float res, float drive, float sr = 48000.0f)
    {
        v.sr = sr;
        p.filter = type;
        p.warmth = 0.0f;
        v.ctlCutoff = cutoff;
        v.ctlRes = res;
        v.ctlDrive = drive;
        v.ctlG = std::tan (kPi * cutoff / sr);
    }

    // Runs x through channel ch n times; returns the last output.
    float run (float x, int n, int ch = 0)
    {
        float y = 0.0f;
        for (int i = 0; i < n; ++i)
            y = filterSample (v, p, x, ch);
        return y;
    }

    // Peak output level of a sine at `hz` (amplitude 0.05, after settling).
    float gainAt (float hz)
    {
        float peak = 0.0f;
        for (int i = 0; i < 24000; ++i)
        {
            const float y = filterSample (v, p, 0.05f * std::sin (2.0f * kPi * hz * (float) i / v.sr), 0);
            if (i > 12000)
                peak = std::max (peak, std::fabs (y));
        }
        return peak / 0.05f;
    }
};
} // namespace

TEST (Filter, DcGainOfEachCharacterWithoutResonance)
{
    // Input stage at drive 0 is sat(x); the warmth stage passes DC unchanged. Without
    // resonance the ladders pass their own (saturating) input stage at unity gain.
    const float x = 0.3f;
    const float x1 = satCurve (x);
    struct Case
    {
        int type;
        float dc;
    };
    const Case cases[] = {
        { 0, satCurve (x1) },        // ladder
        { 1, satCurve (1.3f * x1) }, // diode ladder
        { 2, satCurve (1.2f * x1) }, // state-variable low-pass, saturated out
        { 3, 0.0f },                 // state-variable band-pass
        { 4, 1.8f * x1 },            // comb: 0.6 x (1 + 1 / (1 - 0.5))
        { 7, x1 },                   // unknown character: the driven input passes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        FilterRig rig (c.type, 1000.0f, 0.0f, 0.0f);
        EXPECT_NEAR (rig.run (x, 20000), c.dc, 1e-4f);
    }
}

TEST (Filter, InputStageBoundsAndDrives)
{
    for (float drive : { 0.0f, 0.5f, 1.0f })
    {
        FilterRig rig (9, 1000.0f, 0.0f, drive);
        EXPECT_NEAR (rig.run (1e6f, 4000), (172.0f / 171.0f) / (1.0f + drive), 1e-5f);
        EXPECT_NEAR (rig.run (-50.0f, 4000), -(172.0f / 171.0f) / (1.0f + drive), 1e-5f);
    }
    // At drive 0 the stage is sat(x), not a bypass.
    FilterRig rig (9, 1000.0f, 0.0f, 0.0f);
    EXPECT_NEAR (rig.run (2.0f, 4000), 62.0f / 63.0f, 1e-5f);
    EXPECT_NEAR (rig.run (3.0f, 4000), 1.0f, 1e-5f);
}

TEST (Filter, ResonanceRaisesTheCutoffAboveThePassBand)
{
    for (int type : { 0, 1, 2 })
    {
        SCOPED_TRACE (type);
        FilterRig flat (type, 1000.0f, 0.0f, 0.0f);
        FilterRig sharp (type, 1000.0f, 0.9f, 0.0f);
        const float flatRatio = flat.gainAt (1000.0f) / flat.gainAt (100.0f);
        const float sharpRatio = sharp.gainAt (1000.0f) / sharp.gainAt (100.0f);
        EXPECT_LT (flatRatio, 1.0f);
        EXPECT_GT (sharpRatio, 1.5f * flatRatio);
    }
    // The band-pass passes its centre and rejects far below it.
    FilterRig band (3, 1000.0f, 0.5f, 0.0f);
    EXPECT_GT (band.gainAt (1000.0f), 5.0f * band.gainAt (50.0f));
}

TEST (Filter, LowPassesAttenuateHighFrequencies)
{
    for (int type : { 0, 1, 2 })
    {
        FilterRig rig (type, 500.0f, 0.0f, 0.0f);
        EXPECT_LT (rig.gainAt (8000.0f), 0.01f) << "type " << type;
    }
    // Warmth alone (pass-through character) darkens the top.
    FilterRig bright (9, 500.0f, 0.0f, 0.0f), dark (9, 500.0f, 0.0f, 0.0f);
    dark.p.warmth = 1.0f;
    EXPECT_LT (dark.gainAt (6000.0f), 0.7f * bright.gainAt (6000.0f));
}

TEST (Filter, CombDelayFollowsTheCutoff)
{
    struct Case
    {
        float sr, cutoff;
        int delay;
    };
    const Case cases[] = {
        { 8000.0f, 30.0f, 200 }, // below 40 Hz: sr / 40
        { 8000.0f, 400.0f, 20 },
        { 8000.0f, 3600.0f, 2 },   // the top cutoff: 2 samples
        { 96000.0f, 20.0f, 2047 }, // long delays stop at the line
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoff << " Hz at " << c.sr);
        FilterRig rig (4, c.cutoff, 0.0f, 0.0f, c.sr);
        std::vector<float> out (2100);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = filterSample (rig.v, rig.p, i == 0 ? 0.5f : 0.0f, 0);
        // The echo: the first sample after the direct impulse's decay that jumps up.
        int echo = -1;
        for (int i = 2; i < (int) out.size() && echo < 0; ++i)
            if (out[(size_t) i] > out[(size_t) i - 1] + 0.01f)
                echo = i;
        EXPECT_EQ (echo, c.delay);
    }
}

TEST (Filter, ChannelsKeepSeparateStates)
{
    FilterRig rig (0, 800.0f, 0.5f, 0.2f);
    for (int i = 0; i < 100; ++i)
        filterSample (rig.v, rig.p, 0.4f, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (rig.v.filtState[1][k], 0.0f);
    EXPECT_EQ (rig.v.warmLp2[1], 0.0f);
    EXPECT_NE (rig.v.filtState[0][3], 0.0f);
    // The right channel starting from zero gives what the left gave from zero.
    slg4::Voice fresh = rig.v;
    for (auto& s : fresh.filtState[0])
        s = 0.0f;
    fresh.warmLp1[0] = fresh.warmLp2[0] = 0.0f;
    EXPECT_EQ (filterSample (rig.v, rig.p, 0.4f, 1), filterSample (fresh, rig.p, 0.4f, 0));
}

TEST (Filter, ExtremeInputsStayFinite)
{
    for (int type = 0; type <= slg4::kNumFilterTypes; ++type) // every character, then none
        for (float res : { 0.0f, 0.98f })
        {
            FilterRig rig (type, 15000.0f, res, 1.0f, 32000.0f);
            rig.v.ctlCutoff = 0.45f * 32000.0f;
            rig.v.ctlG = std::tan (kPi * 0.45f);
            for (int i = 0; i < 5000; ++i)
            {
                const float x = (i % 3 == 0) ? 1e30f : ((i % 3 == 1) ? -1e30f : 0.0f);
                const float y = filterSample (rig.v, rig.p, x, i & 1);
                ASSERT_TRUE (std::isfinite (y)) << "type " << type << " res " << res << " sample " << i;
                ASSERT_LT (std::fabs (y), 100.0f);
            }
        }
}
