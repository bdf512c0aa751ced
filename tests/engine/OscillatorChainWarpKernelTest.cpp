/*
 * Checks that the AVX2 vector oscillator kernel gives bit-identical results to the portable
 * kernel. It covers the bend and fold warps over every unison count and stretch length, unison
 * phases that land exactly on 1, and frequencies right at the band-limit level edges. Each case
 * builds an osc::Plan with makePlan and then an osc::Tick with makeTick from an OscP. Both kernels
 * get copies of the same phases, and the test compares their left, right and first-voice outputs
 * and the phases they write back. Every test skips on processors without AVX2 and runs its body
 * through voicetest::forEachPhaseWrap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <random>
#include <string>

#include "OscillatorCore.h"
#include "VoiceTestSupport.h"

namespace
{
// An oscillator on the ramp bank without detune: its plan and its tick at warp amount
// `amount` (position 0, no pitch offset, full level).
struct RampOscillator
{
    // Filled by makePlan from the oscillator settings and the ramp bank.
    slg4::osc::Plan plan;
    // Filled by makeTick, which reads the plan, so the plan must be made first.
    slg4::osc::Tick tick;
};

RampOscillator rampOscillator (int warp, int uni, float amount)
{
    slg4::OscP o;
    o.warp = warp;
    o.uni = uni;
    o.detune = 0.0f;
    RampOscillator r;
    // false builds the plan for oscillator A rather than B.
    slg4::osc::makePlan (r.plan, o, voicetest::rampBank(), false);
    // The arguments are position 0, the warp amount, no pitch offset and full level.
    slg4::osc::makeTick (r.tick, r.plan, o, 0.0f, amount, 0.0f, 1.0f);
    return r;
}
} // namespace

// The vector kernel runs the bend and fold warps two unison voices at a time, and an odd
// voice or a short stretch on its own: every unison count with every stretch length must
// still give the portable kernel's bits, phases included.
TEST (Oscillator, ChainWarpKernelsAgreeToTheBitForEveryUnisonCountAndStretch)
{
    // Without AVX2 there is no vector kernel to compare.
    if (! leveltest::has (slg4::cpu::Level::avx2))
        GTEST_SKIP() << "no vector kernel on this processor";
    voicetest::forEachPhaseWrap (
        []
        {
            // A fixed seed, so a failing case replays with the same draws.
            std::mt19937 g (7);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            // Warps 1 and 5 are bend and fold; ns runs through every stretch length up to
            // kControlInterval, so the kernel's pair-of-voices path and its odd-voice and
            // short-stretch leftovers are all reached.
            for (int warp : { 1, 5 })
                for (int uni = 1; uni <= slg4::kMaxUnison; ++uni)
                    for (int ns = 1; ns <= slg4::kControlInterval; ++ns)
                    {
                        SCOPED_TRACE ("warp " + std::to_string (warp) + ", unison " + std::to_string (uni)
                                      + ", samples " + std::to_string (ns));
                        slg4::OscP o;
                        // Varies the table from case to case.
                        o.table = (uni + ns) % 12;
                        o.warp = warp;
                        o.uni = uni;
                        o.detune = unit (g);
                        o.blend = unit (g);
                        o.width = unit (g);
                        slg4::osc::Plan plan;
                        slg4::osc::makePlan (plan, o, voicetest::harmonicBank(), false);
                        slg4::osc::Tick tick;
                        // The arguments are a random position and warp amount, a pitch offset
                        // uniform in −12..12 semitones, and level 0.5.
                        slg4::osc::makeTick (tick, plan, o, unit (g), unit (g), 24.0f * unit (g) - 12.0f, 0.5f);
                        float phasesA[slg4::kMaxUnison], phasesB[slg4::kMaxUnison];
                        // Voices past uni get phases too, so the final comparison catches a kernel
                        // that moves a voice it should leave alone.
                        for (int u = 0; u < slg4::kMaxUnison; ++u)
                            phasesA[u] = phasesB[u] = unit (g);
                        // fm stays all zero, so the FM input adds nothing here.
                        float hz[slg4::kControlInterval], fm[slg4::kControlInterval] {};
                        // A fixed frequency between 30 and 3030 Hz for the whole stretch.
                        const float f = 30.0f + 3000.0f * unit (g);
                        std::fill (hz, hz + slg4::kControlInterval, f);
                        float la[slg4::kControlInterval] {}, ra[slg4::kControlInterval] {},
                            lb[slg4::kControlInterval] {}, rb[slg4::kControlInterval] {},
                            firstA[slg4::kControlInterval] {}, firstB[slg4::kControlInterval] {};
                        // Not gliding, so the vector kernel gets the single value &f while the
                        // portable kernel gets the same value repeated per sample.
                        slg4::osc::renderBlockPortable (plan, tick, phasesA, hz, false, 48000.0f, fm, firstA, la, ra,
                                                        ns);
                        slg4::osc::renderBlockVector (plan, tick, phasesB, &f, false, 48000.0f, fm, firstB, lb, rb, ns);
                        for (int i = 0; i < ns; ++i)
                        {
                            // Exact float equality, not a tolerance: the kernels must agree bit
                            // for bit.
                            ASSERT_EQ (la[i], lb[i]) << "sample " << i;
                            ASSERT_EQ (ra[i], rb[i]) << "sample " << i;
                            ASSERT_EQ (firstA[i], firstB[i]) << "sample " << i;
                        }
                        // Compares all kMaxUnison phases, not just the first uni.
                        ASSERT_TRUE (std::equal (phasesA, phasesA + slg4::kMaxUnison, phasesB));
                    }
        });
}

// Phases that land exactly on 1 wrap to 0 on both kernels, the unison voices' phases
// advanced together or one by one (a quarter of the rate steps by exactly 1/4).
TEST (Oscillator, KernelsWrapAPhaseOfExactlyOneAlike)
{
    if (! leveltest::has (slg4::cpu::Level::avx2))
        GTEST_SKIP() << "no vector kernel on this processor";
    voicetest::forEachPhaseWrap (
        []
        {
            // Warps 0, 1 and 3 (plain, bend, mirror) with 1, 3 and 8 unison voices; without detune
            // every voice steps at the same rate.
            for (int warp : { 0, 1, 3 })
                for (int uni : { 1, 3, 8 })
                {
                    SCOPED_TRACE ("warp " + std::to_string (warp) + ", unison " + std::to_string (uni));
                    const auto [plan, tick] = rampOscillator (warp, uni, 0.5f);
                    float phasesA[slg4::kMaxUnison], phasesB[slg4::kMaxUnison];
                    for (int u = 0; u < slg4::kMaxUnison; ++u)
                        phasesA[u] = phasesB[u] = 0.25f * (float) (u % 4);
                    float hz[slg4::kControlInterval];
                    // 12000 / 48000 = 0.25 exactly, so each voice lands exactly on 1 every four
                    // samples.
                    std::fill (hz, hz + slg4::kControlInterval, 12000.0f);
                    float la[slg4::kControlInterval] {}, ra[slg4::kControlInterval] {}, lb[slg4::kControlInterval] {},
                        rb[slg4::kControlInterval] {};
                    // nullptr for the FM input and first-voice output; 13 samples is not a
                    // multiple of four, so stretches end mid-cycle.
                    slg4::osc::renderBlockPortable (plan, tick, phasesA, hz, false, 48000.0f, nullptr, nullptr, la, ra,
                                                    13);
                    slg4::osc::renderBlockVector (plan, tick, phasesB, hz, false, 48000.0f, nullptr, nullptr, lb, rb,
                                                  13);
                    for (int i = 0; i < 13; ++i)
                    {
                        ASSERT_EQ (la[i], lb[i]) << "sample " << i;
                        ASSERT_EQ (ra[i], rb[i]) << "sample " << i;
                    }
                    for (int u = 0; u < slg4::kMaxUnison; ++u)
                        ASSERT_EQ (phasesA[u], phasesB[u]) << "unison voice " << u;
                    // Starting from 0, 13 × 0.25 = 3.25 leaves 0.25 only if each exact 1 wrapped
                    // to 0.
                    EXPECT_EQ (phasesA[0], 0.25f); // 13 quarters on from 0
                }
        });
}

// The band-limit level changes where fu x k / 20 reaches a power of two: frequencies a
// few units in the last place either side of 20 x 2^n (with the sync warp's factor k
// too) read the same level on both kernels, gliding or not, one unison voice or eight.
TEST (Oscillator, KernelsChooseTheSameLevelAtItsEdges)
{
    if (! leveltest::has (slg4::cpu::Level::avx2))
        GTEST_SKIP() << "no vector kernel on this processor";
    voicetest::forEachPhaseWrap (
        []
        {
            // Frequencies a few floats either side of each level boundary.
            std::vector<float> edges;
            for (int n = -1; n <= 10; ++n)
            {
                // 20 × 2^n runs from 10 Hz (n = −1) to 20480 Hz (n = 10).
                float f = std::ldexp (20.0f, n);
                // Three steps down, then six consecutive floats: three below the boundary, the
                // boundary itself and two above; 12 boundaries give 72 edges.
                for (int k = 0; k < 3; ++k)
                    f = std::nextafter (f, 0.0f);
                for (int k = 0; k < 6; ++k, f = std::nextafter (f, 1e30f))
                    edges.push_back (f);
            }
            for (int warp : { 0, 2 })
                for (int uni : { 1, 8 })
                    for (bool gliding : { false, true })
                        for (size_t first = 0; first + slg4::kControlInterval <= edges.size(); first += 5)
                        {
                            SCOPED_TRACE (testing::Message() << "warp " << warp << ", unison " << uni << ", from "
                                                             << edges[first] << " Hz" << (gliding ? ", gliding" : ""));
                            // The sync warp at amount 0.75 brings its factor into the level
                            // choice; warp 0 at amount 0 has none.
                            const auto [plan, tick] = rampOscillator (warp, uni, warp == 2 ? 0.75f : 0.0f);
                            float hz[slg4::kControlInterval];
                            for (int i = 0; i < slg4::kControlInterval; ++i)
                                hz[i] = gliding ? edges[first + (size_t) i] : edges[first];
                            float phasesA[slg4::kMaxUnison] {}, phasesB[slg4::kMaxUnison] {};
                            float la[slg4::kControlInterval] {}, ra[slg4::kControlInterval] {},
                                lb[slg4::kControlInterval] {}, rb[slg4::kControlInterval] {};
                            // A 1 MHz rate keeps each phase step below 0.03 even at the highest
                            // edge.
                            slg4::osc::renderBlockPortable (plan, tick, phasesA, hz, gliding, 1e6f, nullptr, nullptr,
                                                            la, ra, slg4::kControlInterval);
                            slg4::osc::renderBlockVector (plan, tick, phasesB, hz, gliding, 1e6f, nullptr, nullptr, lb,
                                                          rb, slg4::kControlInterval);
                            // Only the left channel is compared; the ramp bank's values carry the
                            // level read, so a different level shows there.
                            for (int i = 0; i < slg4::kControlInterval; ++i)
                                ASSERT_EQ (la[i], lb[i]) << "sample " << i;
                        }
        });
}
