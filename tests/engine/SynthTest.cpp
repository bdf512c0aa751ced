/*
 * Checks the synth's own bookkeeping around its voices and master chain: how prepare sizes and
 * clears the delay lines, which voice a note takes or steals, where a second note's pitch starts,
 * what note-off releases and what render writes. Most tests use a fixture prepared at 48 kHz with
 * the sine test bank and a default patch. They reach straight into public state (voice stamps,
 * envelope stages, line write positions), both to force a situation and to check the result.
 * Stamps follow the note counter, so the order of noteOn calls decides which voice counts as
 * oldest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Synth.h"
#include "SynthTestSupport.h"

namespace
{
using slg4::Patch;
using slg4::Synth;

// Equal-tempered pitch with note 69 at 440 Hz: note 57 gives 440 * 2^(-12/12) = 220 Hz, the lastHz
// the preparation test expects.
float noteHz (int note) { return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f); }

struct SynthTest : ::testing::Test
{
    Synth synth;
    Patch patch;

    void SetUp() override { synth.prepare (48000.0f, &slg4test::sineBank()); }

    // Returns the index of a gated voice holding the note, or -1 if there is none. The loop keeps
    // the last match, so two voices on one note report the higher index. Releasing voices are
    // skipped because their gate is off.
    int voiceOf (int note) const
    {
        int found = -1;
        for (int i = 0; i < slg4::kNumVoices; ++i)
            if (synth.voices[i]->note == note && synth.voices[i]->gate)
                found = i;
        return found;
    }
};

// ---- preparation ----------------------------------------------------------------

struct LineLengths
{
    float rate;
    size_t echo, reverb, chorus;
};

class PrepareSizes : public ::testing::TestWithParam<LineLengths>
{
};

// Both rows grow with the rate; the chorus line, for one, is a twentieth of it (2400 at 48 kHz,
// 2205 at 44.1 kHz). Every voice must also carry the new rate and start idle.
TEST_P (PrepareSizes, LinesHaveTheirLengthsAndVoicesTheRate)
{
    const auto c = GetParam();
    Synth s;
    s.prepare (c.rate, &slg4test::sineBank());

    EXPECT_EQ (s.echoL.size(), c.echo);
    EXPECT_EQ (s.echoR.size(), c.echo);
    for (const auto& line : s.revLine)
        EXPECT_EQ (line.size(), c.reverb);
    EXPECT_EQ (s.chorusLine.size(), c.chorus);
    for (const auto& v : s.voices)
    {
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->sr, c.rate);
        EXPECT_FALSE (v->isActive());
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, PrepareSizes,
                          ::testing::Values (LineLengths { 48000.0f, 100799, 9608, 2400 },
                                             LineLengths { 44100.0f, 92609, 8828, 2205 }));

// No note plays, so only the effect lines advance. 25 calls of 4096 samples (102400 in all) carry
// every write position past the 44.1 kHz lengths. A lower-rate prepare must then bring each
// position back inside its shorter line, and a second of a held note must stay finite.
TEST (SynthPrepare, LowerRateBringsWritePositionsInsideTheShorterLines)
{
    Synth s;
    Patch p;
    p.chorus = 1.0f;
    p.delayMix = 0.6f;
    p.revMix = 0.6f;
    s.prepare (192000.0f, &slg4test::sineBank());

    // Far enough that every write position lies beyond the 44.1 kHz line lengths.
    std::vector<float> L (4096), R (4096);
    for (int done = 0; done < 100000; done += 4096)
        s.render (p, 120.0f, 0.0, L.data(), R.data(), 4096);
    ASSERT_GT (s.echoPos, 92609);
    ASSERT_GT (s.revPos[0], 8828);
    ASSERT_GT (s.chorusPos, 2205);

    s.prepare (44100.0f, &slg4test::sineBank());
    EXPECT_LT (s.echoPos, (int) s.echoL.size());
    EXPECT_LT (s.chorusPos, (int) s.chorusLine.size());
    for (int k = 0; k < slg4::kReverbLines; ++k)
        EXPECT_LT (s.revPos[k], (int) s.revLine[k].size());

    s.noteOn (p, 60, 1.0f);
    for (int done = 0; done < 44100; done += 4096)
    {
        s.render (p, 120.0f, 0.0, L.data(), R.data(), 4096);
        for (int i = 0; i < 4096; ++i)
            ASSERT_TRUE (std::isfinite (L[(size_t) i]) && std::isfinite (R[(size_t) i]));
    }
}

TEST_F (SynthTest, PrepareReplacesVoicesAndClearsLinesButKeepsNoteHistory)
{
    patch.delayMix = 0.5f;
    synth.modWheel = 0.4f;
    synth.noteOn (patch, 57, 0.9f);
    std::vector<float> L (2048), R (2048);
    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 2048);
    // The echo must have been written first, or the all-zero check after prepare would prove
    // nothing.
    ASSERT_TRUE (std::any_of (synth.echoL.begin(), synth.echoL.end(), [] (float v) { return v != 0.0f; }));

    synth.prepare (48000.0f, &slg4test::sineBank());

    for (const auto& v : synth.voices)
    {
        EXPECT_EQ (v->note, -1);
        EXPECT_FALSE (v->isActive());
    }
    EXPECT_TRUE (std::all_of (synth.echoL.begin(), synth.echoL.end(), [] (float v) { return v == 0.0f; }));
    // One noteOn happened, so the counter reads 1, and note 57 left 220 Hz as the last pitch;
    // prepare keeps both, along with the wheel.
    EXPECT_EQ (synth.noteCounter, 1);
    EXPECT_FLOAT_EQ (synth.lastHz, 220.0f);
    EXPECT_FLOAT_EQ (synth.modWheel, 0.4f);
}

// ---- voice choice -----------------------------------------------------------------

TEST_F (SynthTest, PolyNotesTakeTheFirstIdleVoice)
{
    for (int i = 0; i < 5; ++i)
        synth.noteOn (patch, 60 + i, 1.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (voiceOf (60 + i), i);

    // Voice 1 falls silent: it is the first idle one again, before 5..7.
    synth.voices[1]->envStage[0] = slg4::env::idle;
    synth.noteOn (patch, 70, 1.0f);
    EXPECT_EQ (voiceOf (70), 1);
    synth.noteOn (patch, 71, 1.0f);
    EXPECT_EQ (voiceOf (71), 5);
    // This is the seventh noteOn, so its stamp is 7.
    EXPECT_EQ (synth.voices[5]->stamp, 7);
}

TEST_F (SynthTest, NinthNoteStealsTheOldestStartEvenWhenAYoungerVoiceReleases)
{
    for (int i = 0; i < 8; ++i)
        synth.noteOn (patch, 40 + i, 1.0f);
    synth.noteOff (45); // voice 5 releasing: still busy
    ASSERT_TRUE (synth.voices[5]->isActive());

    // Voice 5 is releasing but still busy, so the steal goes by the oldest stamp: voice 0 (stamp
    // 1), then voice 1 (stamp 2).
    synth.noteOn (patch, 80, 1.0f);
    EXPECT_EQ (voiceOf (80), 0);
    synth.noteOn (patch, 81, 1.0f);
    EXPECT_EQ (voiceOf (81), 1);
}

TEST_F (SynthTest, EqualOldestStampsGoToTheLowerIndex)
{
    for (int i = 0; i < 8; ++i)
        synth.noteOn (patch, 40 + i, 1.0f);
    // The smallest stamp, 4, sits at indices 1, 3 and 4; index 1 must win.
    const int64_t stamps[8] = { 9, 4, 7, 4, 4, 8, 9, 5 };
    for (int i = 0; i < 8; ++i)
        synth.voices[i]->stamp = stamps[i];

    synth.noteOn (patch, 90, 1.0f);
    EXPECT_EQ (voiceOf (90), 1);
}

TEST_F (SynthTest, MonoAlwaysTakesVoiceZeroAndHasNoNoteStack)
{
    patch.mono = true;
    synth.noteOn (patch, 60, 1.0f);
    synth.noteOn (patch, 64, 0.5f);
    for (int i = 1; i < slg4::kNumVoices; ++i)
        EXPECT_FALSE (synth.voices[i]->isActive());
    auto& v = *synth.voices[0];
    EXPECT_EQ (v.note, 64);
    // This is the second noteOn, so the stamp is 2 even though the same voice was reused.
    EXPECT_EQ (v.stamp, 2);

    synth.noteOff (60); // an older held key: nothing happens
    EXPECT_TRUE (v.gate);
    EXPECT_EQ (v.envStage[0], slg4::env::attack);

    synth.noteOff (64); // the newest: silence follows though 60 is still held
    EXPECT_FALSE (v.gate);
    EXPECT_EQ (v.envStage[0], slg4::env::release);
}

TEST_F (SynthTest, MonoRestartKeepsTheEnvelopeLevel)
{
    patch.mono = true;
    patch.env[0].A = 0.5f;
    synth.noteOn (patch, 60, 1.0f);
    std::vector<float> L (4800), R (4800);
    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 4800);
    // 4800 samples are 0.1 s at 48 kHz, partway into the 0.5 attack, so the level is well above
    // zero.
    const float level = synth.voices[0]->envLevel[0];
    ASSERT_GT (level, 0.1f);

    synth.noteOn (patch, 67, 1.0f);
    // A restart must not drop the level back; only the stage returns to attack.
    EXPECT_EQ (synth.voices[0]->envLevel[0], level);
    EXPECT_EQ (synth.voices[0]->envStage[0], slg4::env::attack);
}

// ---- glide start --------------------------------------------------------------------

struct GlideCase
{
    bool mono;
    float glide;
    bool glidesFromPrevious;
};

class GlideStart : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P (GlideStart, SecondNoteStartsAtThePreviousPitchOnlyWithGlide)
{
    const auto c = GetParam();
    Synth s;
    s.prepare (48000.0f, &slg4test::sineBank());
    Patch p;
    p.mono = c.mono;
    p.glide = c.glide;

    s.noteOn (p, 57, 1.0f);
    // The first note after start has nowhere to glide from.
    EXPECT_FLOAT_EQ (s.voices[0]->curHz, noteHz (57));
    EXPECT_FLOAT_EQ (s.lastHz, noteHz (57));

    s.noteOn (p, 69, 1.0f);
    // Mono reuses voice 0, while a poly second note takes the next idle voice, 1.
    const auto& v = *s.voices[c.mono ? 0 : 1];
    EXPECT_EQ (v.note, 69);
    EXPECT_FLOAT_EQ (v.targetHz, 440.0f);
    // With glide the voice starts at 220 Hz (note 57) and heads for 440 Hz; without it, it starts
    // on its target.
    EXPECT_FLOAT_EQ (v.curHz, c.glidesFromPrevious ? noteHz (57) : 440.0f);
    EXPECT_FLOAT_EQ (s.lastHz, 440.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, GlideStart,
                          ::testing::Values (GlideCase { false, 0.0f, false }, GlideCase { true, 0.0f, false },
                                             GlideCase { false, 0.1f, true }, GlideCase { true, 0.1f, true }));

// ---- note-off -----------------------------------------------------------------------

TEST_F (SynthTest, OneNoteOffReleasesEveryHeldVoiceOfThatNote)
{
    synth.noteOn (patch, 60, 1.0f);
    // Two voices, 0 and 1, now hold note 60.
    synth.noteOn (patch, 60, 0.5f);
    synth.noteOn (patch, 62, 1.0f);
    ASSERT_TRUE (synth.voices[0]->gate && synth.voices[1]->gate);

    synth.noteOff (60);
    for (int i : { 0, 1 })
    {
        EXPECT_FALSE (synth.voices[i]->gate);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (synth.voices[i]->envStage[k], slg4::env::release);
    }
    EXPECT_TRUE (synth.voices[2]->gate);
    EXPECT_EQ (synth.voices[2]->envStage[0], slg4::env::attack);
}

TEST_F (SynthTest, NoteOffOfAReleasingVoiceChangesNothing)
{
    synth.noteOn (patch, 60, 1.0f);
    std::vector<float> L (512), R (512);
    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 512);
    synth.noteOff (60);
    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 64);
    // A copy taken after one release and 64 samples, to show that a second note-off restarts
    // nothing.
    const slg4::Voice before = *synth.voices[0];

    synth.noteOff (60);
    const auto& v = *synth.voices[0];
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (v.envStage[k], before.envStage[k]);
        EXPECT_EQ (v.envLevel[k], before.envLevel[k]);
    }
}

// ---- render ---------------------------------------------------------------------------

TEST_F (SynthTest, SilentSynthWithoutEffectsRendersExactZerosOverTheWholeStretch)
{
    // Prefilled with 7 and -7 so that any sample render touches is visible; only the first n may
    // change.
    std::vector<float> L (300, 7.0f), R (300, -7.0f);
    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (L[(size_t) i] == 0.0f && R[(size_t) i] == 0.0f) << i;
    EXPECT_EQ (L[256], 7.0f); // nothing beyond n
    EXPECT_EQ (R[299], -7.0f);

    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 0);
    // Zero and negative counts must write nothing, checked at the first sample past the earlier
    // stretch.
    synth.render (patch, 120.0f, 0.0, L.data() + 256, R.data() + 256, -3);
    EXPECT_EQ (L[256], 7.0f);
}

TEST (SynthRender, UnpreparedSynthRendersSilenceAndIgnoresNotes)
{
    Synth s;
    Patch p;
    // Without prepare, notes are ignored and render still fills the whole buffer with zeros.
    s.noteOn (p, 60, 1.0f);
    s.noteOff (60);
    std::vector<float> L (64, 1.0f), R (64, 1.0f);
    s.render (p, 120.0f, 0.0, L.data(), R.data(), 64);
    EXPECT_TRUE (std::all_of (L.begin(), L.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (R.begin(), R.end(), [] (float v) { return v == 0.0f; }));
}

TEST_F (SynthTest, VoicesSoundAndTheTailOutlivesThem)
{
    patch.revMix = 0.5f;
    patch.env[0].R = 0.005f;
    synth.noteOn (patch, 60, 1.0f);
    std::vector<float> L (4800), R (4800);
    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 4800);
    EXPECT_GT (*std::max_element (L.begin(), L.end()), 0.05f);

    synth.noteOff (60);
    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 4800);
    // The short release has ended within the 4800 samples rendered after note-off.
    ASSERT_FALSE (synth.voices[0]->isActive());
    synth.render (patch, 120.0f, 0.0, L.data(), R.data(), 4800);
    // No voice left: what remains is the reverb's tail.
    EXPECT_GT (std::abs (L[100]) + std::abs (R[100]), 0.0f);
}

// A song position that stands still must sound the same however the stretch is cut:
// the rhythm source on the volume would otherwise restart at every call.
TEST_F (SynthTest, StandingPositionDoesNotDependOnHowTheStretchIsCut)
{
    patch.mods.push_back ({ 15, 13, -1.0f }); // "Rytm 1" on "Volym"
    patch.mods.push_back ({ 0, 10, 1.0f });   // LFO 1 on "Cutoff"
    patch.lfo[0].shape = 8;                   // Euklid follows the position too
    patch.eu[0].hits = 16;

    Synth whole, cut;
    whole.prepare (48000.0f, &slg4test::sineBank());
    cut.prepare (48000.0f, &slg4test::sineBank());
    whole.noteOn (patch, 60, 1.0f);
    cut.noteOn (patch, 60, 1.0f);

    const double beat = 3.97;
    std::vector<float> wl (2048), wr (2048), cl (2048), cr (2048);
    // The final false keeps the position at 3.97 beats on every call. The 16 calls of 128 samples
    // therefore see the same position as the single 2048-sample call, and both outputs must match
    // to the bit.
    whole.render (patch, 120.0f, beat, wl.data(), wr.data(), 2048, false);
    for (int off = 0; off < 2048; off += 128)
        cut.render (patch, 120.0f, beat, cl.data() + off, cr.data() + off, 128, false);

    for (size_t i = 0; i < wl.size(); ++i)
    {
        ASSERT_EQ (wl[i], cl[i]) << i;
        ASSERT_EQ (wr[i], cr[i]) << i;
    }
}
} // namespace
