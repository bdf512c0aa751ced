// Preparation as a fresh start of the master chain, and rendering at every sample rate
// a host can hand over, from 1 Hz to 384 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "FilterCore.h"
#include "Synth.h"
#include "SynthTestSupport.h"

namespace
{
using slg4::Patch;
using slg4::Synth;

// Every effect on, loud, with modulation and unison: the widest use of the chain.
Patch busyPatch()
{
    Patch p;
    p.dist = 0.7f;
    p.chorus = 0.8f;
    p.delayMix = 0.6f;
    p.delayFb = 0.65f;
    p.delayTime = 0.25f;
    p.revMix = 0.7f;
    p.revSize = 1.0f;
    p.osc[0].uni = 4;
    p.osc[1].uni = 3;
    p.cutoff = 18000.0f;
    p.res = 0.9f;
    p.drive = 0.8f;
    p.warmth = 0.9f;
    p.mods.push_back ({ slg4::srcLfo1, slg4::dstCutoff, 0.8f });
    p.mods.push_back ({ slg4::srcLfo2, slg4::dstAPitch, 0.5f });
    return p;
}

// Renders `seconds` of three held notes (at least 4096 samples) and reports whether
// every sample was finite; `peak` receives the largest magnitude.
bool rendersFinite (Synth& s, const Patch& p, float rate, float seconds, float& peak)
{
    s.noteOn (p, 48, 1.0f);
    s.noteOn (p, 60, 0.8f);
    s.noteOn (p, 91, 0.6f);
    const int total = std::max (4096, (int) (rate * seconds));
    std::vector<float> L (512), R (512);
    peak = 0.0f;
    for (int done = 0; done < total; done += 512)
    {
        s.render (p, 120.0f, 0.0, L.data(), R.data(), 512);
        for (int i = 0; i < 512; ++i)
        {
            if (! std::isfinite (L[(size_t) i]) || ! std::isfinite (R[(size_t) i]))
                return false;
            peak = std::max ({ peak, std::fabs (L[(size_t) i]), std::fabs (R[(size_t) i]) });
        }
    }
    return true;
}

// Fills every state of the master chain with NaN, as a NaN that once reached it leaves them.
void poisonChain (Synth& s)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    s.follower = s.sendLp = s.echoLpL = s.echoLpR = s.chorusPhase = nan;
    for (auto& d : s.revDamp)
        d = nan;
    for (auto* line : { &s.echoL, &s.echoR, &s.chorusLine })
        std::fill (line->begin(), line->end(), nan);
    for (auto& line : s.revLine)
        std::fill (line.begin(), line.end(), nan);
}
} // namespace

TEST (SynthPrepare, ResetsEveryStateOfTheMasterChain)
{
    Synth s;
    s.prepare (48000.0f, &slg4test::sineBank());
    const Patch p = busyPatch();
    float peak = 0.0f;
    ASSERT_TRUE (rendersFinite (s, p, 48000.0f, 0.2f, peak));
    poisonChain (s);
    s.echoPos = 17;
    s.chorusPos = 5;
    s.revPos[3] = 11;

    s.prepare (48000.0f, &slg4test::sineBank());

    EXPECT_EQ (s.follower, 0.0f);
    EXPECT_EQ (s.sendLp, 0.0f);
    EXPECT_EQ (s.echoLpL, 0.0f);
    EXPECT_EQ (s.echoLpR, 0.0f);
    EXPECT_EQ (s.chorusPhase, 0.0f);
    EXPECT_EQ (s.echoPos, 0);
    EXPECT_EQ (s.chorusPos, 0);
    for (int k = 0; k < slg4::kReverbLines; ++k)
    {
        EXPECT_EQ (s.revDamp[k], 0.0f) << k;
        EXPECT_EQ (s.revPos[k], 0) << k;
    }
    // A prepared synth sounds again, finite from its first sample.
    EXPECT_TRUE (rendersFinite (s, p, 48000.0f, 0.5f, peak));
    EXPECT_GT (peak, 0.01f);
}

TEST (SynthPrepare, EveryRateRendersFiniteAudio)
{
    const float rates[] = { 1.0f,    7.0f,    19.0f,    20.0f,    44.0f,    100.0f,   500.0f,    1000.0f,  1256.0f,
                            4000.0f, 8000.0f, 11025.0f, 22050.0f, 44100.0f, 96000.0f, 192000.0f, 384000.0f };
    Synth s;
    for (const float rate : rates)
    {
        s.prepare (rate, &slg4test::sineBank());
        float peak = 0.0f;
        EXPECT_TRUE (rendersFinite (s, busyPatch(), rate, 2.0f, peak)) << rate << " Hz";
        EXPECT_LT (peak, 1.0f) << rate << " Hz"; // the soft clipper's ceiling holds
    }
}

// Below 40 Hz the Nyquist frequency lies under the cutoff's usual floor of 20 Hz: a
// cutoff held down there must stay below it, or every filter character feeds back
// without bound. Modulation pulls the cutoff as low as it goes, for each character.
TEST (SynthPrepare, CutoffAtItsFloorStaysFiniteAtRatesBelowForty)
{
    const float rates[] = { 1.0f, 19.0f, 21.0f, 25.0f, 30.0f, 33.0f, 39.0f, 40.0f, 41.0f };
    for (int filter = 0; filter < slg4::kNumFilterTypes; ++filter)
        for (const float rate : rates)
        {
            Patch p;
            p.filter = filter;
            p.cutoff = 200.0f;
            p.res = 0.98f;
            p.keytrack = 0.0f;
            p.mods.push_back ({ slg4::srcMacro1, slg4::dstCutoff, -1.0f });
            p.mac[0] = 1.0f;
            Synth s;
            s.prepare (rate, &slg4test::sineBank());
            float peak = 0.0f;
            EXPECT_TRUE (rendersFinite (s, p, rate, 2.0f, peak)) << "filter " << filter << ", " << rate << " Hz";
        }
}

TEST (SynthPrepare, SendFilterStaysStableBelowItsCorner)
{
    // A step into the chain at 100 Hz: with the send filter's coefficient above 2 its
    // state would grow without bound; it must settle on the input instead.
    Synth s;
    s.prepare (100.0f, &slg4test::sineBank());
    Patch p;
    p.revMix = 0.5f;
    for (int i = 0; i < 2000; ++i)
    {
        float x = 0.5f, y = 0.5f;
        slg4test::fxSample (s, p, 120.0f, x, y);
        ASSERT_TRUE (std::isfinite (x) && std::isfinite (y)) << i;
    }
    EXPECT_NEAR (s.sendLp, 0.5f, 1e-6f);
}
