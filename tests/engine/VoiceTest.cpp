#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "Hash.h"
#include "Rytm.h"
#include "VoiceTestSupport.h"

namespace
{
constexpr float kRate = 48000.0f;
constexpr float kTempo = 120.0f;

struct VoiceRig
{
    slg4::Patch p;
    slg4::Voice v;
    double beat = 0.0;
    float wheel = 0.0f;
    bool moves = true;
    std::vector<float> L, R;

    VoiceRig()
    {
        v.sr = kRate;
        p.osc[1].level = 0.3f;
    }

    // Renders n samples into fresh buffers (zeros unless `fill` says otherwise).
    void render (int n, float fill = 0.0f)
    {
        L.assign ((size_t) n, fill);
        R.assign ((size_t) n, fill);
        v.render (p, voicetest::harmonicBank(), kTempo, beat, wheel, L.data(), R.data(), n, moves);
        if (moves)
            beat += n * (double) kTempo / 60.0 / kRate;
    }

    void start (int note = 60, float velocity = 1.0f, float glideFrom = 0.0f)
    {
        v.start (p, note, velocity, glideFrom, 1);
    }
};

double energy (const std::vector<float>& x)
{
    double e = 0.0;
    for (float s : x)
        e += (double) s * s;
    return e;
}
} // namespace

TEST (Voice, NeverStartedVoiceAddsNothing)
{
    VoiceRig rig;
    rig.render (300, 0.25f);
    for (size_t i = 0; i < rig.L.size(); ++i)
        ASSERT_TRUE (rig.L[i] == 0.25f && rig.R[i] == 0.25f);
    EXPECT_EQ (rig.v.ctlCount, 0u);
    EXPECT_FALSE (rig.v.isActive());
}

TEST (Voice, EnvelopeEdgeTimes)
{
    VoiceRig rig;
    rig.p.env[0] = { 0.0f, 0.0f, 1.0f, 0.0f };
    rig.start();
    rig.render (1);
    EXPECT_EQ (rig.v.envLevel[0], 1.0f); // attack 0: full level at the first sample
    EXPECT_EQ (rig.v.envStage[0], slg4::env::decay);
    rig.render (50);
    EXPECT_EQ (rig.v.envLevel[0], 1.0f);

    // Release 0 covers 99% per sample: from 1 the level ends (at 0) with the third
    // sample, and the voice adds nothing to the rest of the stretch.
    rig.v.release();
    rig.render (2, 5.0f);
    EXPECT_TRUE (rig.v.isActive());
    EXPECT_NE (rig.L[1], 5.0f);
    rig.render (40, 5.0f);
    EXPECT_FALSE (rig.v.isActive());
    for (size_t i = 0; i < rig.L.size(); ++i)
        ASSERT_TRUE (rig.L[i] == 5.0f && rig.R[i] == 5.0f) << i;
    EXPECT_EQ (rig.v.ctlCount, 54u); // the third sample counted, nothing after it
}

TEST (Voice, ReleaseDuringAttackStartsFromTheLevelReached)
{
    VoiceRig rig;
    rig.p.env[0] = { 1.0f, 0.3f, 0.5f, 0.1f };
    rig.start();
    rig.render (4800);
    const float reached = rig.v.envLevel[0];
    EXPECT_NEAR (reached, 0.1f, 1e-4f);
    rig.v.release();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (rig.v.envStage[k], slg4::env::release);
    rig.render (1);
    EXPECT_FLOAT_EQ (rig.v.envLevel[0], reached * std::exp (-4.6f / (0.1f * kRate)));
}

TEST (Voice, RestartWhileReleasingRisesFromThePresentLevel)
{
    VoiceRig rig;
    rig.p.filter = 2;
    rig.start();
    rig.render (5000);
    rig.v.release();
    rig.render (2000);
    const slg4::Voice before = rig.v;
    ASSERT_TRUE (before.isActive());
    ASSERT_LT (before.envLevel[0], 0.5f);

    rig.start (64, 0.5f);
    EXPECT_EQ (rig.v.envLevel[0], before.envLevel[0]);                          // no jump at the start
    EXPECT_FALSE (std::equal (before.phaseA, before.phaseA + 8, rig.v.phaseA)); // new phases
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (rig.v.filtState[c][k], before.filtState[c][k]); // filter keeps its memory
    rig.render (1);
    EXPECT_FLOAT_EQ (rig.v.envLevel[0], before.envLevel[0] + 1.0f / (0.003f * kRate));
}

TEST (Voice, HeldNoteAtSustainZeroStaysActiveUntilReleased)
{
    VoiceRig rig;
    rig.p.env[0] = { 0.001f, 0.01f, 0.0f, 0.01f };
    rig.start();
    rig.render (48000);
    EXPECT_TRUE (rig.v.isActive());
    EXPECT_LT (rig.v.envLevel[0], 1e-30f);
    rig.v.release();
    rig.render (48);
    EXPECT_FALSE (rig.v.isActive());
}

TEST (Voice, SourcesReachTheModulationSum)
{
    // Each source routed to pan (the one destination the sum leaves unclamped).
    VoiceRig base;
    base.p.mac[2] = 0.625f;
    base.p.eu[1] = slg4::EuP { true, 16, 16, 0, 0, 0.5f };
    base.p.lfo[3].shape = 2; // saw
    base.p.lfo[3].sync = false;
    base.p.lfo[3].rate = 187.5f;
    struct Case
    {
        int src;
        float expected; // source value; the slot's amount is 0.5
    };
    const float firstRandom = slg4::unitFromState (slg4::xorshiftStep (base.v.rng = 0x92d68ca2u));
    const Case cases[] = {
        { 3, 1.0f - 2.0f * 0.0625f }, // the saw after its first tick
        { 4, 0.0f },                  // envelope before its first step
        { 7, 0.75f },                 // velocity
        { 8, 0.5f },                  // note 72: (72 - 60) / 24
        { 9, 0.3f },                  // mod wheel
        { 12, 0.625f },               // macro 3
        { 14, 2.0f * firstRandom - 1.0f },
        { 16, 1.0f }, // rhythm 2 hits at the start of every step
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.src);
        VoiceRig rig = base;
        rig.v.rng = 0x92d68ca2u;
        rig.p.mods = { { c.src, 14, 0.5f } };
        rig.wheel = 0.3f;
        rig.start (72, 0.75f);
        rig.render (1);
        EXPECT_FLOAT_EQ (rig.v.ctlPan, 0.5f * c.expected);
    }
}

TEST (Voice, DestinationsScaleAndClamp)
{
    // Macro 1 at 1 through a slot of the given amount to one destination.
    struct Case
    {
        int dst;
        float amount;
        float slg4::Voice::*field;
        float expected;
    };
    using V = slg4::Voice;
    const Case cases[] = {
        { 0, 0.25f, &V::ctlPosA, 0.25f },  { 0, 2.0f, &V::ctlPosA, 1.0f },    { 0, -1.0f, &V::ctlPosA, 0.0f },
        { 1, 0.5f, &V::ctlWarpA, 0.5f },   { 2, 0.5f, &V::ctlPitchA, 12.0f }, { 3, 1.0f, &V::ctlLevelA, 1.5f },
        { 4, 0.3f, &V::ctlPosB, 0.3f },    { 5, -0.2f, &V::ctlWarpB, 0.0f },  { 6, -1.0f, &V::ctlPitchB, -24.0f },
        { 7, 0.5f, &V::ctlLevelB, 0.8f },  { 8, 0.4f, &V::ctlSub, 0.4f },     { 9, 2.0f, &V::ctlNoise, 1.0f },
        { 11, 1.0f, &V::ctlRes, 0.98f },   { 12, 0.5f, &V::ctlDrive, 0.6f },  { 13, -0.5f, &V::ctlVolume, 0.5f },
        { 13, 3.0f, &V::ctlVolume, 2.0f }, { 14, -3.0f, &V::ctlPan, -3.0f },  { 15, 1.0f, &V::ctlPitchA, 0.5f },
        { 15, 1.0f, &V::ctlPitchB, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "destination " << c.dst << " amount " << c.amount);
        VoiceRig rig;
        rig.p.mac[0] = 1.0f;
        rig.p.mods = { { 10, c.dst, c.amount } };
        rig.start();
        rig.render (1);
        EXPECT_FLOAT_EQ (rig.v.*c.field, c.expected);
    }

    // Two slots on one destination add up.
    VoiceRig twice;
    twice.p.mac[0] = 1.0f;
    twice.p.mods = { { 10, 2, 0.25f }, { 10, 2, 0.25f } };
    twice.start();
    twice.render (1);
    EXPECT_FLOAT_EQ (twice.v.ctlPitchA, 12.0f);
}

TEST (Voice, CutoffFollowsKeyEnvelopeAndModulation)
{
    struct Case
    {
        int note;
        float keytrack, fenv, mod, expected;
    };
    const float c4 = 440.0f * std::pow (2.0f, -9.0f / 12.0f); // 261.6 Hz
    const Case cases[] = {
        { 60, 1.0f, 0.0f, 0.0f, 1000.0f * c4 / 261.6f },
        { 72, 1.0f, 0.0f, 0.0f, 1000.0f * 2.0f * c4 / 261.6f },
        { 72, 0.5f, 0.0f, 0.0f, 1000.0f * std::sqrt (2.0f * c4 / 261.6f) },
        { 72, 0.0f, 0.0f, 0.2f, 2000.0f }, // 5 octaves per unit of modulation
        { 72, 0.0f, 0.0f, -1.0f, 31.25f },
        { 72, 0.0f, 0.0f, -2.0f, 20.0f },   // clamped at 20 Hz
        { 72, 0.0f, 1.0f, 0.0f, 21600.0f }, // the envelope opens 6 octaves, clamped at 0.45 sr
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " keytrack " << c.keytrack << " env " << c.fenv);
        VoiceRig rig;
        rig.p.cutoff = 1000.0f;
        rig.p.keytrack = c.keytrack;
        rig.p.fenvAmt = c.fenv;
        rig.p.mac[0] = 1.0f;
        rig.p.mods = { { 10, 10, c.mod } };
        rig.v.envLevel[1] = 1.0f; // as if the filter envelope stood at its top
        rig.start (c.note);
        rig.render (1);
        EXPECT_NEAR (rig.v.ctlCutoff, c.expected, c.expected * 1e-5f);
        EXPECT_FLOAT_EQ (rig.v.ctlG, std::tan (3.14159265f * rig.v.ctlCutoff / kRate));
    }
}

TEST (Voice, VolumeAndPanScaleTheOutputExactly)
{
    auto output = [] (float amount, int dst)
    {
        VoiceRig rig;
        rig.p.mac[0] = 1.0f;
        if (dst >= 0)
            rig.p.mods = { { 10, dst, amount } };
        rig.start();
        rig.render (2000);
        return std::make_pair (rig.L, rig.R);
    };
    const auto centre = output (0.0f, -1);
    ASSERT_GT (energy (centre.first), 1.0);
    const auto louder = output (1.0f, 13);
    const auto silent = output (-1.0f, 13);
    const auto right = output (1.5f, 14); // beyond 1 acts as 1
    for (size_t i = 0; i < centre.first.size(); ++i)
    {
        ASSERT_EQ (louder.first[i], 2.0f * centre.first[i]);
        ASSERT_EQ (silent.first[i], 0.0f);
        ASSERT_EQ (right.first[i], 0.0f);
        ASSERT_EQ (right.second[i], 2.0f * centre.second[i]);
    }
}

TEST (Voice, GlideApproachesTheTargetExponentially)
{
    VoiceRig still;
    still.start (69);
    still.render (1);
    EXPECT_EQ (still.v.curHz, 440.0f);

    VoiceRig rig;
    rig.p.glide = 0.1f;
    rig.start (81, 1.0f, 440.0f);
    EXPECT_EQ (rig.v.curHz, 440.0f);
    rig.render ((int) (0.1f * kRate));
    EXPECT_NEAR ((880.0f - rig.v.curHz) / 440.0f, std::exp (-1.0f), 1e-3f);
    // In single precision the last steps round away below a float's resolution: the
    // glide settles a fraction of a cent short of the target.
    rig.render ((int) (2.0f * kRate));
    EXPECT_NEAR (rig.v.curHz, 880.0f, 0.5f);
}

TEST (Voice, SubAndNoiseOnlyMoveWhenHeard)
{
    VoiceRig rig;
    rig.start();
    const uint32_t rng = rig.v.rng;
    rig.render (500);
    EXPECT_EQ (rig.v.subPhase, 0.0f);
    EXPECT_EQ (rig.v.rng, rng); // no noise: no draws (the LFOs are not random here)

    rig.p.sub = 0.5f;
    rig.p.noise = 0.5f;
    rig.render (32); // the tick at the next multiple of 16 takes the new levels
    EXPECT_GT (rig.v.subPhase, 0.0f);
    // The levels arrive at the tick at 512; from there on one draw per sample.
    uint32_t expect = rng;
    for (int i = 0; i < 32 - (512 - 500); ++i)
        slg4::xorshiftStep (expect);
    EXPECT_EQ (rig.v.rng, expect);
}

TEST (Voice, ControlValuesChangeOnlyAtTicks)
{
    VoiceRig rig;
    rig.start();
    rig.render (21); // ticks at samples 0 and 16; the next at 32
    rig.p.mac[0] = 1.0f;
    rig.p.mods = { { 10, 2, 0.5f } };
    rig.start (62); // a restart keeps the counter and the control values
    rig.render (11);
    EXPECT_EQ (rig.v.ctlPitchA, 0.0f);
    EXPECT_EQ (rig.v.ctlCount, 32u);
    rig.render (1);
    EXPECT_EQ (rig.v.ctlPitchA, 12.0f);
}

TEST (Voice, SwitchingTheFilterOffLeavesItsStateForLater)
{
    VoiceRig rig;
    rig.p.filter = 1;
    rig.start();
    rig.render (1000);
    const slg4::Voice on = rig.v;
    rig.p.filterOn = false;
    rig.render (1000);
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (rig.v.filtState[c][k], on.filtState[c][k]);
        EXPECT_EQ (rig.v.warmLp2[c], on.warmLp2[c]);
        EXPECT_EQ (rig.v.diodeHp[c], on.diodeHp[c]);
    }
}

// With the song position standing still the rhythm generators and the Euclid shape see
// one position: the sound must not depend on how the calls cut the stretch.
TEST (Voice, StandingPositionIsTheSameWithinAndAcrossCalls)
{
    slg4::Patch p;
    p.osc[1].level = 0.3f;
    p.eu[0] = slg4::EuP { true, 16, 5, 0, 0, 0.05f };
    p.lfo[0].shape = 8;
    p.mods = { { 15, 10, 0.8f }, { 15, 0, 0.5f }, { 0, 13, 0.3f } };
    const double beat = 3.3;
    std::vector<std::vector<float>> outputs;
    for (int block : { 7, 64, 256, 1000 })
    {
        slg4::Voice v;
        v.start (p, 60, 1.0f, 0.0f, 1);
        std::vector<float> L (4000, 0.0f), R (4000, 0.0f);
        for (int done = 0; done < 4000; done += block)
        {
            const int n = std::min (block, 4000 - done);
            v.render (p, voicetest::harmonicBank(), kTempo, beat, 0.0f, L.data() + done, R.data() + done, n, false);
        }
        outputs.push_back (L);
        EXPECT_FLOAT_EQ (v.ctlPosA, 0.5f * slg4::euValue (p.eu[0], 0, beat, kTempo, 0.0f));
    }
    for (size_t k = 1; k < outputs.size(); ++k)
        EXPECT_EQ (outputs[k], outputs[0]) << "block size " << k;
}

TEST (Voice, MovingPositionReachesTheHitAtItsTick)
{
    // One hit per bar at beat 4: a call from beat 3.9 sees it at the first tick whose
    // position (beat + i x bpm / 60 / sr) has reached 4.
    VoiceRig rig;
    rig.p.eu[0] = slg4::EuP { true, 16, 1, 0, 0, 0.05f };
    rig.p.mods = { { 15, 14, 1.0f } };
    rig.start();
    rig.beat = 3.9;
    const int hitSample = 2400; // 0.1 beat at 120 bpm: 0.05 s, a multiple of 16 samples
    rig.render (hitSample);
    EXPECT_LT (rig.v.ctlPan, 0.5f);
    rig.render (1);
    EXPECT_GT (rig.v.ctlPan, 0.99f);
}

TEST (Voice, StartRenderAndReleaseAllocateNothing)
{
    std::mt19937 g (3);
    slg4::Patch p = voicetest::randomPatch (g);
    p.mods.reserve (slg4::kNumModSlots);
    slg4::Voice voices[3];
    slg4::Voice* group[3] = { &voices[0], &voices[1], &voices[2] };
    std::vector<float> L (512), R (512);
    const auto& bank = voicetest::harmonicBank();
    slg4test::ScopedAllocationCount count;
    for (int k = 0; k < 3; ++k)
        voices[k].start (p, 50 + k, 0.8f, 0.0f, k);
    voices[0].render (p, bank, kTempo, 0.0, 0.2f, L.data(), R.data(), 512);
    slg4::renderVoices (group, 3, p, bank, kTempo, 1.0, 0.2f, L.data(), R.data(), 512);
    voices[1].release();
    slg4::renderVoices (group, 3, p, bank, kTempo, 2.0, 0.2f, L.data(), R.data(), 512, false);
    EXPECT_EQ (count.count(), 0u);
}

// Any patch within the parameter ranges, any rate from 8 to 384 kHz, pitch modulation
// to the extremes: every sample finite.
TEST (Voice, RandomPatchesStayFiniteAtEveryRate)
{
    std::mt19937 g (4242);
    const float rates[] = { 8000.0f, 22050.0f, 44100.0f, 96000.0f, 192000.0f, 384000.0f };
    for (int k = 0; k < 60; ++k)
    {
        slg4::Patch p = voicetest::randomPatch (g);
        if (k % 2 == 0)
        {
            p.mods.push_back ({ 8, 2, 1.0f });  // Ton, up to +2.8, on A pitch
            p.mods.push_back ({ 8, 6, -1.0f }); // and down on B
            p.mods.push_back ({ 0, 10, 1.0f });
        }
        slg4::Voice v;
        v.sr = rates[k % 6];
        std::vector<float> L (700), R (700);
        v.start (p, k % 2 == 0 ? 127 : 0, 1.0f, 0.0f, 1);
        for (int call = 0; call < 12; ++call)
        {
            if (call == 8)
                v.release();
            std::fill (L.begin(), L.end(), 0.0f);
            std::fill (R.begin(), R.end(), 0.0f);
            v.render (p, voicetest::harmonicBank(), 60.0f + 10.0f * call, call * 1.7, 1.0f, L.data(), R.data(), 700);
            for (size_t i = 0; i < L.size(); ++i)
                ASSERT_TRUE (std::isfinite (L[i]) && std::isfinite (R[i]) && std::fabs (L[i]) < 1e4f)
                    << "patch " << k << " call " << call << " sample " << i;
        }
    }
}
