#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LevelTestSupport.h"
#include "VoiceTestSupport.h"
#include "reference/ReferenceVoice.h"

// The engine's voice hoists per-call and per-tick work out of its sample loop; the
// plain transcription in reference/ does not. Both run the same notes from the same
// state here and must agree to within float rounding.
namespace
{
struct Case
{
    std::string name;
    slg4::Patch patch;
    float sr = 48000.0f;
    bool positionMoves = true;
};

struct Difference
{
    double maxAudio = 0.0; // largest output difference
    double peak = 0.0;     // largest reference output
    double maxPhase = 0.0;
    double maxFilter = 0.0;
};

void compareStates (const slg4::Voice& a, const slg4::Voice& b, Difference& d)
{
    for (int u = 0; u < slg4::kMaxUnison; ++u)
    {
        d.maxPhase = std::max (d.maxPhase, (double) std::fabs (a.phaseA[u] - b.phaseA[u]));
        d.maxPhase = std::max (d.maxPhase, (double) std::fabs (a.phaseB[u] - b.phaseB[u]));
    }
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            d.maxFilter = std::max (d.maxFilter, (double) std::fabs (a.filtState[c][k] - b.filtState[c][k]));
    EXPECT_EQ (a.rng, b.rng);
    EXPECT_EQ (a.ctlCount, b.ctlCount);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (a.envStage[k], b.envStage[k]) << "envelope " << k;
        EXPECT_EQ (a.envLevel[k], b.envLevel[k]) << "envelope " << k;
    }
    EXPECT_EQ (a.curHz, b.curHz);
}

// Both channels equal to the bit (NaN never equal); otherwise the first sample that is not.
testing::AssertionResult sameSound (const std::vector<float>& lf, const std::vector<float>& rf,
                                    const std::vector<float>& lr, const std::vector<float>& rr)
{
    for (size_t i = 0; i < lf.size(); ++i)
        if (! (lf[i] == lr[i] && rf[i] == rr[i]))
            return testing::AssertionFailure()
                   << "sample " << i << ": " << lf[i] << ", " << rf[i] << " against " << lr[i] << ", " << rr[i];
    return testing::AssertionSuccess();
}

// Plays two overlapping notes (the second glides from the first when the patch
// glides), releases, and runs the tail out, in calls of many sizes.
Difference play (const Case& c)
{
    const auto& bank = voicetest::harmonicBank();
    slg4::Voice fast;
    fast.sr = c.sr;
    slg4::Voice ref = fast;

    const float bpm = 126.0f;
    double beat = 3.7;
    float wheel = 0.0f;
    static const int sizes[] = { 1, 7, 16, 33, 64, 256, 3, 100, 15, 17 };
    std::vector<float> lf, rf, lr, rr;
    Difference d;
    int call = 0;

    auto run = [&] (int total)
    {
        while (total > 0)
        {
            const int n = std::min (total, sizes[call++ % 10]);
            lf.assign ((size_t) n, 0.0f);
            rf.assign ((size_t) n, 0.0f);
            lr = lf;
            rr = rf;
            fast.render (c.patch, bank, bpm, beat, wheel, lf.data(), rf.data(), n, c.positionMoves);
            voiceref::render (ref, c.patch, bank, bpm, beat, wheel, lr.data(), rr.data(), n, c.positionMoves);
            for (int i = 0; i < n; ++i)
            {
                d.maxAudio = std::max ({ d.maxAudio, (double) std::fabs (lf[(size_t) i] - lr[(size_t) i]),
                                         (double) std::fabs (rf[(size_t) i] - rr[(size_t) i]) });
                d.peak =
                    std::max ({ d.peak, (double) std::fabs (lr[(size_t) i]), (double) std::fabs (rr[(size_t) i]) });
                ASSERT_TRUE (std::isfinite (lf[(size_t) i]) && std::isfinite (rf[(size_t) i]));
            }
            if (c.positionMoves)
                beat += n * (double) bpm / 60.0 / c.sr;
            wheel = std::fmod (wheel + 0.13f, 1.0f);
            total -= n;
        }
    };

    fast.start (c.patch, 57, 0.9f, 0.0f, 1);
    voiceref::start (ref, c.patch, 57, 0.9f, 0.0f, 1);
    run (1500);
    const float from = c.patch.glide > 0.0f ? fast.targetHz : 0.0f;
    fast.start (c.patch, 71, 0.4f, from, 2);
    voiceref::start (ref, c.patch, 71, 0.4f, from, 2);
    run (2500);
    fast.release();
    voiceref::release (ref);
    run ((int) (c.sr * 0.6f));
    compareStates (fast, ref, d);
    return d;
}

slg4::Patch base()
{
    slg4::Patch p;
    p.osc[1].level = 0.5f;
    p.osc[1].table = 3;
    p.osc[0].pos = 0.3f;
    p.osc[1].pos = 0.8f;
    p.env[0].R = 0.1f;
    return p;
}

// 0 .. count - 1, then `past`, a value outside them.
std::vector<int> allAndOnePast (int count, int past)
{
    std::vector<int> values;
    for (int v = 0; v < count; ++v)
        values.push_back (v);
    values.push_back (past);
    return values;
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    out.push_back ({ "default", slg4::Patch {} });

    for (int w : allAndOnePast (slg4::kNumWarps, slg4::kNumWarps + 2)) // an unknown warp reads plainly
    {
        slg4::Patch p = base();
        p.osc[0].warp = w;
        p.osc[0].warpAmt = 0.7f;
        p.osc[0].uni = 3;
        p.osc[1].warp = w;
        p.osc[1].warpAmt = 0.4f;
        p.osc[1].uni = 2;
        p.mods.push_back ({ 0, 1, 0.3f });  // LFO 1 on A warp
        p.mods.push_back ({ 1, 5, -0.5f }); // LFO 2 on B warp
        out.push_back ({ "warp" + std::to_string (w), p });
    }

    for (int f : allAndOnePast (slg4::kNumFilterTypes, slg4::kNumFilterTypes + 2)) // an unknown type: none
    {
        slg4::Patch p = base();
        p.filter = f;
        p.res = 0.9f;
        p.drive = 0.6f;
        p.fenvAmt = 0.5f;
        p.keytrack = 1.0f;
        p.mods.push_back ({ 0, 10, 0.4f }); // LFO 1 on cutoff
        p.mods.push_back ({ 5, 11, 0.3f }); // Env 2 on resonance
        out.push_back ({ "filter" + std::to_string (f), p });
    }

    for (int s = 0; s <= 9; ++s)
    {
        slg4::Patch p = base();
        p.lfo[0].shape = s;
        p.lfo[0].sync = s % 2 == 0;
        p.lfo[0].beats = 0.5f;
        p.lfo[0].rate = s == 7 ? 2.0f : 7.3f;
        p.lfo[0].smooth = s % 3 == 0 ? 0.4f : 0.0f;
        p.lfo[0].retrig = s != 4;
        p.lfo[1].shape = (s + 4) % 9;
        p.lfo[1].rate = 30.0f;
        p.lfo[1].sync = false;
        p.mods.push_back ({ 0, 0, 0.5f });  // A position
        p.mods.push_back ({ 0, 2, 0.1f });  // A pitch
        p.mods.push_back ({ 0, 10, 0.5f }); // cutoff
        p.mods.push_back ({ 1, 14, 0.8f }); // pan
        p.mods.push_back ({ 1, 4, 0.8f });  // B position
        p.noise = s == 4 ? 0.3f : 0.0f;     // shares the random generator with S&H
        out.push_back ({ "lfo" + std::to_string (s), p });
    }

    for (int u = 1; u <= 8; ++u)
    {
        slg4::Patch p = base();
        p.osc[0].uni = u;
        p.osc[1].uni = 9 - u;
        p.osc[0].detune = 0.7f;
        p.osc[1].width = 1.0f;
        p.osc[1].blend = 0.3f;
        out.push_back ({ "unison" + std::to_string (u), p });
    }

    {
        slg4::Patch p = base();
        p.glide = 0.05f;
        p.osc[0].uni = 4;
        out.push_back ({ "glide", p });
        p.glide = 0.5f;
        p.sub = 0.7f;
        out.push_back ({ "slowGlideSub", p });
    }

    {
        // Every source on every destination.
        slg4::Patch p = base();
        for (int s = 0; s < 16; ++s)
            p.mods.push_back ({ (s * 7) % 18, s, (s % 2 == 0 ? 0.35f : -0.25f) });
        p.mods.push_back ({ 16, 13, 0.5f });
        p.mods.push_back ({ 17, 10, 0.5f });
        p.mac[0] = 0.5f;
        p.mac[3] = 1.0f;
        p.magi = 0.6f;
        out.push_back ({ "everyDestination", p });
    }

    {
        // Pitch modulation far past the sample rate, with the bend warp reading it.
        slg4::Patch p = base();
        p.osc[0].oct = 3;
        p.osc[0].semi = 24.0f;
        p.osc[0].warp = 1;
        p.osc[0].warpAmt = 1.0f;
        p.osc[0].uni = 8;
        p.osc[1].oct = -3;
        p.osc[1].semi = -24.0f;
        for (int k = 0; k < 4; ++k)
        {
            p.mods.push_back ({ 8, 2, 1.0f });   // Ton on A pitch
            p.mods.push_back ({ 13, 6, -1.0f }); // Makro 4 on B pitch
        }
        p.mods.push_back ({ 13, 15, 1.0f }); // Fin
        p.mac[3] = 1.0f;
        out.push_back ({ "pitchExtremes", p });
    }

    {
        slg4::Patch p = base();
        p.sub = 0.8f;
        p.noise = 0.4f;
        p.filterOn = false;
        out.push_back ({ "subNoiseNoFilter", p });
    }

    {
        // All three envelopes in a held decay at once, each one read.
        slg4::Patch p = base();
        p.env[0] = { 0.001f, 0.8f, 0.3f, 0.1f };
        p.env[1] = { 0.002f, 0.5f, 0.2f, 0.1f };
        p.env[2] = { 0.001f, 1.2f, 0.6f, 0.1f };
        p.fenvAmt = 0.4f;
        p.mods.push_back ({ slg4::srcEnv3, slg4::dstAPitch, 0.2f });
        p.mods.push_back ({ slg4::srcEnv2, slg4::dstBPos, 0.5f });
        out.push_back ({ "threeDecays", p });
    }

    {
        slg4::Patch p = base();
        p.eu[0].rate = 2;
        p.eu[1].hits = 7;
        p.eu[1].steps = 12;
        p.eu[2].rate = 4;
        p.magi = 0.8f;
        p.mods.push_back ({ 15, 10, 0.6f });
        p.mods.push_back ({ 16, 0, 0.6f });
        p.mods.push_back ({ 17, 13, -0.5f });
        p.lfo[2].shape = 8;
        p.mods.push_back ({ 2, 3, 0.5f });
        out.push_back ({ "rhythm", p });
        out.push_back ({ "rytmStill", p, 48000.0f, false });
    }

    std::mt19937 g (20240611u);
    const float rates[] = { 8000.0f, 22050.0f, 44100.0f, 96000.0f, 192000.0f, 384000.0f };
    for (int k = 0; k < 12; ++k)
        out.push_back ({ "random" + std::to_string (k), voicetest::randomPatch (g), rates[k % 6], k % 4 != 3 });
    return out;
}
} // namespace

TEST (VoiceReference, FastVoiceMatchesPlainTranscription)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        const Difference d = play (c);
        EXPECT_LE (d.maxAudio, 1e-6 * std::max (1.0, d.peak)) << "peak " << d.peak;
        EXPECT_LE (d.maxPhase, 1e-6);
        EXPECT_LE (d.maxFilter, 1e-5);
    }
}

// Voices rendered together must give what rendering them one after another gives: the
// same sums in the same order, every voice's state the same. Odd counts leave a lane
// pair half empty; voices that end mid-call and voices whose control ticks fall at
// different samples exercise the bookkeeping. Gliding voices (from a fifth below or an
// octave and more above, through several band-limit levels) take the same path. Every
// form this processor has runs: the filter's lanes for each instruction set (and none),
// the oscillator's kernels.
TEST (VoiceReference, VoicesRenderedTogetherMatchOneAfterAnother)
{
    const auto& bank = voicetest::harmonicBank();
    leveltest::forEachLevel (
        slg4::cpu::Level::portable,
        [&] (slg4::cpu::Level)
        {
            for (float glide : { 0.0f, 0.03f })
                for (int filter : allAndOnePast (slg4::kNumFilterTypes, -1)) // -1: the filter off
                    for (int count : { 1, 2, 3, 5, 8, 9 })
                    {
                        SCOPED_TRACE ("filter " + std::to_string (filter) + ", voices " + std::to_string (count)
                                      + ", glide " + std::to_string (glide));
                        slg4::Patch p = base();
                        p.filter = filter;
                        p.res = 0.7f;
                        p.filterOn = filter >= 0;
                        p.osc[0].uni = glide > 0.0f ? 5 : 2;
                        p.osc[1].uni = glide > 0.0f ? 3 : 1;
                        p.env[0].R = 0.004f;
                        p.glide = glide;
                        p.mods.push_back ({ slg4::srcLfo1, slg4::dstCutoff, 0.5f });
                        p.mods.push_back ({ slg4::srcNote, slg4::dstPan, 0.7f }); // every voice pans differently
                        // Rhythm values are shared by voices that tick on the same sample.
                        p.mods.push_back ({ slg4::srcRytm2, slg4::dstVolume, -0.6f });
                        p.eu[1].rate = 3;
                        p.eu[1].decay = 0.02f;
                        p.magi = 0.5f;

                        std::vector<slg4::Voice> fast ((size_t) count), ref;
                        for (int v = 0; v < count; ++v)
                        {
                            fast[(size_t) v].sr = 44100.0f;
                            const float from =
                                glide > 0.0f ? (v % 2 == 0 ? 55.0f : 3000.0f + 500.0f * (float) v) : 0.0f;
                            fast[(size_t) v].start (p, 40 + 3 * v, 0.5f + 0.05f * v, from, v + 1);
                            // Different tick phases: some voices have run a few samples already.
                            std::vector<float> scratch ((size_t) v * 5 + 1);
                            fast[(size_t) v].render (p, bank, 120.0f, 0.0, 0.0f, scratch.data(), scratch.data(), v * 5);
                        }
                        ref = fast;
                        std::vector<slg4::Voice*> pointers;
                        for (auto& v : fast)
                            pointers.push_back (&v);

                        std::vector<float> lf (700, 0.1f), rf (700, -0.1f);
                        std::vector<float> lr = lf, rr = rf;
                        int done = 0;
                        for (int n : { 100, 37, 250, 313 })
                        {
                            if (done == 137) // release some voices so that they end mid-call
                                for (int v = 0; v < count; v += 2)
                                {
                                    fast[(size_t) v].release();
                                    voiceref::release (ref[(size_t) v]);
                                }
                            slg4::renderVoices (pointers.data(), count, p, bank, 120.0f, 1.5, 0.3f, lf.data() + done,
                                                rf.data() + done, n);
                            for (auto& v : ref)
                                if (v.isActive())
                                    voiceref::render (v, p, bank, 120.0f, 1.5, 0.3f, lr.data() + done, rr.data() + done,
                                                      n);
                            done += n;
                        }
                        ASSERT_TRUE (sameSound (lf, rf, lr, rr));
                        for (int v = 0; v < count; ++v)
                        {
                            Difference d;
                            compareStates (fast[(size_t) v], ref[(size_t) v], d);
                            EXPECT_EQ (d.maxFilter, 0.0);
                            EXPECT_EQ (fast[(size_t) v].warmLp2[1], ref[(size_t) v].warmLp2[1]);
                            EXPECT_EQ (fast[(size_t) v].diodeHp[0], ref[(size_t) v].diodeHp[0]);
                            EXPECT_EQ (fast[(size_t) v].combPos[1], ref[(size_t) v].combPos[1]);
                        }
                    }
        });
}

// Voices that tick on the same sample share the sine of their LFOs, the cutoff's
// modulation factor and the filter coefficient when their arguments are equal: here
// voices struck together with the same cutoff take each other's results, one whose LFO
// runs a tick ahead and one at another sample rate do not, and everyone's sound and
// control values must be what rendering each one alone gives.
TEST (VoiceReference, VoicesInStepShareTickResultsExactly)
{
    const auto& bank = voicetest::harmonicBank();
    slg4::Patch p = base();
    p.keytrack = 0.0f; // one cutoff for every note
    p.lfo[1].sync = false;
    p.lfo[1].rate = 5.0f;
    p.mods.push_back ({ slg4::srcLfo1, slg4::dstCutoff, 0.6f });
    p.mods.push_back ({ slg4::srcLfo2, slg4::dstAPos, 0.4f });

    constexpr int count = 6;
    std::vector<slg4::Voice> fast (count), ref;
    for (int v = 0; v < count; ++v)
    {
        fast[(size_t) v].sr = v == 3 ? 44100.0f : 48000.0f;
        fast[(size_t) v].start (p, 48 + 7 * v, 0.7f, 0.0f, v + 1);
    }
    std::vector<float> scratch (16);
    fast[4].render (p, bank, 120.0f, 0.0, 0.0f, scratch.data(), scratch.data(), 16); // one tick ahead
    ref = fast;
    std::vector<slg4::Voice*> pointers;
    for (auto& v : fast)
        pointers.push_back (&v);

    std::vector<float> lf (1000, 0.0f), rf (1000, 0.0f);
    std::vector<float> lr = lf, rr = rf;
    int done = 0;
    for (int n : { 256, 100, 644 })
    {
        slg4::renderVoices (pointers.data(), count, p, bank, 120.0f, 0.5, 0.0f, lf.data() + done, rf.data() + done, n);
        for (auto& v : ref)
            voiceref::render (v, p, bank, 120.0f, 0.5, 0.0f, lr.data() + done, rr.data() + done, n);
        done += n;
    }
    ASSERT_TRUE (sameSound (lf, rf, lr, rr));
    for (int v = 0; v < count; ++v)
    {
        SCOPED_TRACE ("voice " + std::to_string (v));
        Difference d;
        compareStates (fast[(size_t) v], ref[(size_t) v], d);
        EXPECT_EQ (d.maxFilter, 0.0);
        EXPECT_EQ (fast[(size_t) v].ctlG, ref[(size_t) v].ctlG);
        EXPECT_EQ (fast[(size_t) v].ctlCutoff, ref[(size_t) v].ctlCutoff);
        EXPECT_EQ (fast[(size_t) v].ctlPosA, ref[(size_t) v].ctlPosA);
        EXPECT_EQ (fast[(size_t) v].lfoPhase[0], ref[(size_t) v].lfoPhase[0]);
    }
}
