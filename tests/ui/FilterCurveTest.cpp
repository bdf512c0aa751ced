#include <gtest/gtest.h>

#include "views/FilterCurve.h"

#include <cmath>

#include "Patch.h"

// The response curve against the filter panel's design: values in dB at chosen ratios
// of frequency to cutoff, typed here from the design's formulas and edge cases.
namespace
{
using filtercurve::Settings;

constexpr float kCutoff = 1000.0f;

Settings make (int type, float res, float drive = 0.0f, bool on = true)
{
    Settings s;
    s.on = on;
    s.type = type;
    s.cutoff = kCutoff;
    s.res = res;
    s.drive = drive;
    return s;
}

struct GainCase
{
    const char* what;
    int type;
    float res, drive, ratio, expectedDb;
};

const GainCase kGainCases[] = {
    // Stege: 0 dB far below, -3 dB at the cutoff, 80 dB per decade above; res 1 adds 22 dB.
    { "ladder far below", 0, 0.0f, 0.0f, 0.01f, 0.0f },
    { "ladder at cutoff", 0, 0.0f, 0.0f, 1.0f, -3.0103f },
    { "ladder decade above", 0, 0.0f, 0.0f, 10.0f, -80.0000f },
    { "ladder two decades above", 0, 0.0f, 0.0f, 100.0f, -160.0000f },
    { "ladder peak", 0, 1.0f, 0.0f, 1.0f, 18.9897f },
    { "ladder peak half res", 0, 0.5f, 0.0f, 1.0f, -3.0103f + 5.5f },
    // Diod: a further 40 (0.15 - r) dB below 0.15 of the cutoff.
    { "diode at cutoff", 1, 0.0f, 0.0f, 1.0f, -3.0103f },
    { "diode low cut", 1, 0.0f, 0.0f, 0.1f, -2.0000f },
    { "diode at 0.15", 1, 0.0f, 0.0f, 0.15f, 0.0f },
    { "diode peak", 1, 1.0f, 0.0f, 1.0f, -3.0103f + 17.6f },
    // Skrik: 1.2 peak and 2 dB per unit of drive on the whole curve.
    { "scream hot", 2, 1.0f, 1.0f, 1.0f, 25.3897f },
    { "scream drive only", 2, 0.0f, 0.5f, 1.0f, -2.0103f },
    { "scream far below", 2, 0.0f, 1.0f, 0.01f, 2.0f },
    { "scream decade above", 2, 0.0f, 0.0f, 10.0f, -40.0004f },
    // Svep: a V in log frequency, 6 dB per octave at res 0, 3 dB at res 1.
    { "sweep tip", 3, 0.0f, 0.0f, 1.0f, 0.0f },
    { "sweep octave above", 3, 0.0f, 0.0f, 2.0f, -6.0f },
    { "sweep octave below", 3, 0.0f, 0.0f, 0.5f, -6.0f },
    { "sweep two octaves res 1", 3, 1.0f, 0.0f, 4.0f, 22.0f / 271.0f - 6.0f },
    { "sweep tip res 1", 3, 1.0f, 0.0f, 1.0f, 22.0f },
    // Kam: ripples with period 1 in r, amplitude 12 res.
    { "comb at cutoff", 4, 1.0f, 0.0f, 1.0f, 12.0f - 6.0f - 0.90309f },
    { "comb half way", 4, 1.0f, 0.0f, 1.5f, -12.0f - 6.0f - 1.19382f },
    { "comb res 0", 4, 0.0f, 0.0f, 3.0f, -6.0f - 1.80618f },
    // Any value outside the characters is the comb.
    { "past the characters is comb", slg4::kNumFilterTypes + 2, 1.0f, 0.0f, 1.0f, 12.0f - 6.0f - 0.90309f },
    { "none is comb", slg4::filt::none, 1.0f, 0.0f, 1.0f, 12.0f - 6.0f - 0.90309f },
    { "type -1 is comb", -1, 0.5f, 0.0f, 2.0f, 6.0f - 6.0f - 1.43136f },
};
} // namespace

TEST (FilterCurve, GainAtChosenRatios)
{
    for (const auto& c : kGainCases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (filtercurve::gainDb (make (c.type, c.res, c.drive), c.ratio * kCutoff), c.expectedDb, 0.002f);
    }
}

TEST (FilterCurve, SwitchedOffIsFlatAtZeroDb)
{
    for (int type = 0; type < slg4::kNumFilterTypes; ++type)
        for (float ratio : { 0.02f, 1.0f, 15.0f })
            EXPECT_EQ (filtercurve::gainDb (make (type, 1.0f, 1.0f, false), ratio * kCutoff), 0.0f);
}

TEST (FilterCurve, FrequenciesRunTwentyHertzToTwentyKilohertzInLogSteps)
{
    EXPECT_NEAR (filtercurve::frequencyAt (0), 20.0f, 1.0e-3f);
    EXPECT_NEAR (filtercurve::frequencyAt (40), 200.0f, 1.0e-2f);
    EXPECT_NEAR (filtercurve::frequencyAt (60), 632.456f, 1.0e-2f);
    EXPECT_NEAR (filtercurve::frequencyAt (120), 20000.0f, 1.0f);
}

// A missing parameter reads as 0, and a cutoff of 0 would divide by zero.
TEST (FilterCurve, BadCutoffAndSettingsGiveFiniteGains)
{
    for (float cutoff : { 0.0f, -5.0f, NAN, INFINITY })
        for (int type = 0; type < slg4::kNumFilterTypes; ++type)
        {
            auto s = make (type, 0.5f, 0.5f);
            s.cutoff = cutoff;
            for (int i = 0; i < filtercurve::kPoints; ++i)
                EXPECT_TRUE (std::isfinite (filtercurve::gainDb (s, filtercurve::frequencyAt (i))))
                    << "cutoff " << cutoff << " type " << type << " point " << i;
        }

    auto s = make (0, NAN, NAN);
    EXPECT_NEAR (filtercurve::gainDb (s, kCutoff), -3.0103f, 0.002f);
}

// The curve area of the panel at 352 x 300: (12, 66, 328, 74).
TEST (FilterCurve, PointsSitInTheAreaWithZeroDbAtThirtyFivePercent)
{
    const juce::Rectangle<float> area { 12.0f, 66.0f, 328.0f, 74.0f };

    const auto off = filtercurve::points (make (0, 1.0f, 0.0f, false), area);
    for (size_t i = 0; i < off.size(); ++i)
    {
        EXPECT_NEAR (off[i].y, 66.0f + 0.35f * 74.0f, 1.0e-4f);
        EXPECT_NEAR (off[i].x, 12.0f + (float) i * 328.0f / 120.0f, 1.0e-4f);
    }

    // Skrik at res 1 and drive 1 peaks near 25.4 dB at the cutoff, above the area: held 2 inside its top.
    auto hot = make (2, 1.0f, 1.0f);
    hot.cutoff = filtercurve::frequencyAt (60);
    const auto pts = filtercurve::points (hot, area);
    EXPECT_FLOAT_EQ (pts[60].y, 68.0f);
    // Far above the cutoff the ladder falls below the area: held 2 inside its bottom.
    const auto low = filtercurve::points (make (0, 0.0f), area);
    EXPECT_FLOAT_EQ (low[120].y, 138.0f);
    // -3 dB at a cutoff on a point: 3 / 70 of the height below the 0 dB line.
    auto ladder = make (0, 0.0f);
    ladder.cutoff = filtercurve::frequencyAt (60);
    EXPECT_NEAR (filtercurve::points (ladder, area)[60].y, 66.0f + 0.35f * 74.0f + 3.0103f * 74.0f / 70.0f, 1.0e-3f);
}
