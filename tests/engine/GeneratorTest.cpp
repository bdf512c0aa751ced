/*
 * Tests the seeded draws and the patch generator. It checks exact seeds, states and first draws
 * for known inputs, how index, range and chance round, and that products and sums round
 * separately. It also checks that generation is deterministic and that every factory recipe keeps
 * its category's invariants over eight categories of 125 positions. Any category and seed must
 * give an in-range patch that plays finite, audible audio. drawsYielding plants a chosen value in
 * the next draw by running the random step backwards, and fingerprint compares patches bit for
 * bit, so -0 and 0 are told apart.
 */
#include <gtest/gtest.h>

#include "Generator.h"
#include "SeededDraws.h"
#include "Synth.h"
#include "SynthTestSupport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Eight categories of 125 positions give the 8 x 125 = 1000 recipes these tests walk through.
constexpr int kCategories = 8;
constexpr int kPerCategory = 125;

// Position 0 gives seed 7 and position 124 gives 7 + 31 x 124 = 3851, the two seeds the first and
// last factory sound tests use.
unsigned factorySeed (int position) { return 7u + 31u * static_cast<unsigned> (position); }

uint32_t floatBits (float f)
{
    // memcpy reads the bits without breaking aliasing rules; comparing bits tells -0 from 0, which
    // float equality does not.
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

// Inverse of one xorshift step, so a test can place a chosen value in the next draw.
uint32_t unshiftLeft (uint32_t y, int s)
{
    // x starts with its low s bits right, and each pass of x = y ^ (x << s) rights s more, so 32 /
    // s + 1 passes recover all 32: three passes for s = 13.
    uint32_t x = y;
    for (int i = 0; i < 32 / s + 1; ++i)
        x = y ^ (x << s);
    return x;
}

uint32_t unshiftRight (uint32_t y, int s)
{
    uint32_t x = y;
    for (int i = 0; i < 32 / s + 1; ++i)
        x = y ^ (x >> s);
    return x;
}

// Undoes one step by inverting its three shifts from last to first, so stepping forward from the
// result gives `next` again.
uint32_t stateBefore (uint32_t next) { return unshiftLeft (unshiftRight (unshiftLeft (next, 5), 17), 13); }

slg4::SeededDraws drawsYielding (uint32_t low24)
{
    // The seed is overwritten at once; only the state set below matters.
    slg4::SeededDraws r (0, 0);
    // The high byte is fixed and the low 24 bits are chosen; the cases below read the draw as
    // low24 / 2^24, so 0x800000 is u = 0.5 and 0 is u = 0.
    r.x = stateBefore (0x5A000000u | low24);
    return r;
}

// Mod sources in slot order, so a patch's routing can be compared with one expected list.
std::vector<int> sources (const slg4::Patch& p)
{
    std::vector<int> s;
    for (const auto& m : p.mods)
        s.push_back (m.src);
    return s;
}

// Every field with its bits: two patches are the same sound only when all agree.
std::vector<uint32_t> fingerprint (const slg4::Patch& p)
{
    // Fields go in one fixed order, ints as their two's-complement bits and floats as their raw
    // bits, so two vectors are equal only when every field matches exactly.
    std::vector<uint32_t> v;
    auto f = [&v] (float x) { v.push_back (floatBits (x)); };
    auto i = [&v] (int32_t x) { v.push_back (static_cast<uint32_t> (x)); };
    for (const auto& o : p.osc)
    {
        i (o.table);
        f (o.pos);
        i (o.warp);
        f (o.warpAmt);
        i (o.oct);
        f (o.semi);
        f (o.fine);
        f (o.level);
        i (o.uni);
        f (o.detune);
        f (o.blend);
        f (o.width);
        i (o.on);
    }
    f (p.sub);
    f (p.noise);
    i (p.filter);
    f (p.cutoff);
    f (p.res);
    f (p.drive);
    f (p.keytrack);
    f (p.fenvAmt);
    i (p.filterOn);
    for (const auto& e : p.env)
    {
        f (e.A);
        f (e.D);
        f (e.S);
        f (e.R);
    }
    for (const auto& l : p.lfo)
    {
        i (l.shape);
        f (l.rate);
        i (l.sync);
        f (l.beats);
        i (l.retrig);
        f (l.smooth);
        i (l.euHits);
        i (l.euSteps);
    }
    for (const auto& m : p.mods)
    {
        i (m.src);
        i (m.dst);
        f (m.amt);
    }
    for (float m : p.mac)
        f (m);
    for (const auto& e : p.eu)
    {
        i (e.on);
        i (e.steps);
        i (e.hits);
        i (e.rot);
        i (e.rate);
        f (e.decay);
    }
    f (p.magi);
    i (p.mono);
    f (p.glide);
    f (p.level);
    f (p.warmth);
    f (p.dist);
    f (p.chorus);
    f (p.delayMix);
    f (p.delayFb);
    f (p.delayTime);
    f (p.revMix);
    f (p.revSize);
    return v;
}

// The ranges of the patch model, which the bound parameters allow; a generated
// value outside them would be moved when the sound is applied.
void expectWithinModelRanges (const slg4::Patch& p, const std::string& where)
{
    SCOPED_TRACE (where);
    // isfinite is checked first, so NaN and infinities fail every range.
    auto in = [] (float x, float lo, float hi) { return std::isfinite (x) && x >= lo && x <= hi; };
    for (const auto& o : p.osc)
    {
        EXPECT_TRUE (o.table >= 0 && o.table <= 11);
        EXPECT_TRUE (in (o.pos, 0, 1));
        EXPECT_TRUE (o.warp >= 0 && o.warp < slg4::kNumWarps);
        EXPECT_TRUE (in (o.warpAmt, 0, 1));
        EXPECT_TRUE (o.oct >= -3 && o.oct <= 3);
        EXPECT_TRUE (in (o.semi, -24, 24));
        EXPECT_TRUE (in (o.fine, -100, 100));
        EXPECT_TRUE (in (o.level, 0, 1));
        EXPECT_TRUE (o.uni >= 1 && o.uni <= 8);
        EXPECT_TRUE (in (o.detune, 0, 1) && in (o.width, 0, 1) && in (o.blend, 0, 1));
    }
    EXPECT_TRUE (in (p.sub, 0, 1) && in (p.noise, 0, 1));
    // The upper bound is exclusive here: a generated patch must never pick kNumFilterTypes, which
    // the filter tests play as no filter.
    EXPECT_TRUE (p.filter >= 0 && p.filter < slg4::kNumFilterTypes);
    EXPECT_TRUE (in (p.cutoff, 20, 16000));
    EXPECT_TRUE (in (p.res, 0, 0.98f) && in (p.drive, 0, 1) && in (p.fenvAmt, -1, 1));
    for (const auto& e : p.env)
        EXPECT_TRUE (in (e.A, 0.001f, 5) && in (e.D, 0.005f, 5) && in (e.S, 0, 1) && in (e.R, 0.005f, 5));
    for (const auto& l : p.lfo)
    {
        EXPECT_TRUE (l.shape >= 0 && l.shape <= 8);
        EXPECT_TRUE (in (l.rate, 0.02f, 30));
        EXPECT_TRUE (in (l.beats, 0.2f, 64));
        EXPECT_TRUE (l.euHits >= 1 && l.euHits <= 16 && l.euSteps >= 1 && l.euSteps <= 16);
    }
    for (const auto& e : p.eu)
    {
        EXPECT_TRUE (e.steps >= 1 && e.steps <= 32);
        // At least two hits and fewer hits than steps, so a pattern is never a single hit or every
        // step.
        EXPECT_TRUE (e.hits >= 2 && e.hits < e.steps) << e.hits << " of " << e.steps;
        EXPECT_TRUE (e.rot >= 0 && e.rot < e.steps);
        EXPECT_TRUE (e.rate >= 0 && e.rate <= 4);
        EXPECT_TRUE (in (e.decay, 0.01f, 1.5f));
    }
    for (const auto& m : p.mods)
    {
        EXPECT_TRUE (m.src >= 0 && m.src <= 17);
        EXPECT_TRUE (m.dst >= 0 && m.dst <= 15);
        EXPECT_TRUE (in (m.amt, -1, 1));
    }
    EXPECT_TRUE (in (p.magi, 0, 1) && in (p.glide, 0, 0.5f) && in (p.level, 0, 1.5f));
    EXPECT_TRUE (in (p.warmth, 0, 1) && in (p.chorus, 0, 1) && in (p.delayMix, 0, 0.6f));
    EXPECT_TRUE (in (p.delayTime, 0.25f, 2) && in (p.revMix, 0, 0.6f) && in (p.revSize, 0, 1));
}
} // namespace

TEST (SeededDraws, FirstFactorySoundSeedingAndFirstDraw)
{
    // Fixed numbers for category 0, seed 7, the first factory sound, so any change to the seeding
    // or to the random step shows.
    EXPECT_EQ (slg4::SeededDraws::seedValue (0, 7), 0xBC0427C0u);
    slg4::SeededDraws r (0, 7);
    EXPECT_EQ (r.x, 0x48818B5Du);
    EXPECT_EQ (r.draws, 0);
    const float u = r.draw();
    EXPECT_EQ (r.x, 0x44A8E2A8u);
    // draw returns the next u and counts it in draws.
    EXPECT_EQ (u, 0.6597085f);
    EXPECT_EQ (r.draws, 1);
}

TEST (SeededDraws, CategoryBitsAreTakenAsUnsigned)
{
    // -1 x 7919 wraps modulo 2^32, the same as 0xFFFFFFFF x 7919.
    const uint32_t expected = (0xFFFFFFFFu * 7919u + 5u * 977u) * 0x9E3779B1u + 12345u;
    EXPECT_EQ (slg4::SeededDraws::seedValue (-1, 5), expected);
}

TEST (SeededDraws, IndexStaysBelowNAndExactMultiplesRoundDown)
{
    struct Case
    {
        uint32_t low24;
        int n;
        int expected;
    };
    // u = 0.5 x 2 is exactly 1: the small negative offset makes it 0, not 1.
    const Case cases[] = {
        { 0x000000u, 6, 0 }, { 0xFFFFFFu, 2, 1 }, { 0xFFFFFFu, 7, 6 }, { 0xFFFFFFu, 10, 9 }, { 0xFFFFFFu, 16, 15 },
        { 0x800000u, 2, 0 }, { 0x800000u, 4, 1 }, { 0x400000u, 4, 0 }, { 0x800020u, 2, 1 },
    };
    for (const auto& c : cases)
    {
        // index (n) truncates u x n - 0.000001. For 0x800020 at n = 2, u is about 0.5000019, and
        // 1.0000038 - 0.000001 gives 1. For 0xFFFFFF at n = 16, the result is 15.999998, hence 15.
        auto r = drawsYielding (c.low24);
        EXPECT_EQ (r.index (c.n), c.expected) << std::hex << c.low24 << " n " << std::dec << c.n;
    }
}

TEST (SeededDraws, RangeAndChanceAtTheEnds)
{
    auto r = drawsYielding (0);
    // range (lo, hi) is lo + u x (hi - lo): u = 0 gives 140 exactly, and u = 0.5 gives -12 + 12 =
    // 0.
    EXPECT_EQ (r.range (140.0f, 600.0f), 140.0f);
    r = drawsYielding (0x800000u);
    EXPECT_EQ (r.range (-12.0f, 12.0f), 0.0f);
    r = drawsYielding (0x800000u);
    EXPECT_FALSE (r.chance (0.5f)) << "0.5 is not greater than u = 0.5";
    r = drawsYielding (0x7FFFFFu);
    // 0x7FFFFF is just under 0.5, so chance (0.5) is true; chance holds when its argument is
    // greater than u.
    EXPECT_TRUE (r.chance (0.5f));
}

// Fused multiply-add would change about nine in ten factory sounds in the last bit;
// the volatile stores here force the separate roundings the generator must match.
TEST (SeededDraws, ProductsAndSumsAreRoundedSeparately)
{
    slg4::SeededDraws r (3, 1234);
    int mismatches = 0;
    // Each pass advances r twice, once by range and once by index, so 20000 passes compare 40000
    // draws.
    for (int i = 0; i < 20000; ++i)
    {
        // Draws on a copy to learn the u that r's next call will use, then makes that call on r
        // itself.
        auto probe = r;
        const float u = probe.draw();
        volatile float span = 600.0f - 140.0f;
        volatile float product = u * span;
        const float expectedRange = 140.0f + product;
        mismatches += r.range (140.0f, 600.0f) != expectedRange;

        probe = r;
        const float v = probe.draw();
        volatile float scaled = v * 7.0f;
        volatile float shifted = scaled + -0.000001f;
        mismatches += r.index (7) != static_cast<int> (shifted);
    }
    EXPECT_EQ (mismatches, 0);
}

TEST (Generator, FirstFactorySound)
{
    int draws = 0;
    // The overload with a counter reports how many draws the recipe took; each draw shifts all
    // later ones, so the count pins the order of the rules.
    const auto p = slg4::generate (0, 7, draws);
    EXPECT_EQ (draws, 66);
    EXPECT_EQ (p.lfo[0].euHits, 5);
    EXPECT_EQ (p.lfo[0].euSteps, 12);
    EXPECT_EQ (p.lfo[3].euHits, 2);
    EXPECT_EQ (p.lfo[3].euSteps, 16);
    EXPECT_EQ (p.osc[0].uni, 3);
    EXPECT_EQ (p.osc[0].warp, 2);
    EXPECT_EQ (p.osc[1].table, 2);
    EXPECT_EQ (p.osc[1].semi, 7.0f);
    // Compared by bits, so a change in the cutoff's last bit fails.
    EXPECT_EQ (floatBits (p.cutoff), floatBits (506.84723f));
    EXPECT_TRUE (p.mono);
    EXPECT_EQ (p.glide, 0.0f);
    EXPECT_EQ (floatBits (p.magi), floatBits (0.43927011f));
    EXPECT_EQ (p.eu[0].steps, 5);
    EXPECT_EQ (p.eu[0].hits, 2);
    EXPECT_EQ (p.eu[0].rot, 3);
    // The last four sources, 10 to 13, are the closing macro routes.
    EXPECT_EQ (sources (p), (std::vector<int> { 0, 1, 7, 15, 16, 17, 10, 11, 12, 13 }));
    // BAS fixed settings that take no draw.
    EXPECT_EQ (p.lfo[0].shape, 8);
    EXPECT_EQ (p.lfo[2].shape, 6);
    EXPECT_EQ (p.env[1].R, 0.1f);
    EXPECT_EQ (p.level, 0.7f);
}

TEST (Generator, LastFactorySound)
{
    int draws = 0;
    // Category 7, position 124: seed 7 + 31 x 124 = 3851.
    const auto p = slg4::generate (7, 3851, draws);
    EXPECT_EQ (draws, 53);
    EXPECT_TRUE (p.osc[1].on);
    // ASSERT, because the dst checks below index slots that must exist.
    ASSERT_EQ (sources (p), (std::vector<int> { 5, 5, 5, 14, 15, 16, 10, 11, 12, 13 }));
    EXPECT_EQ (p.mods[0].dst, 2); // A pitch
    EXPECT_EQ (p.mods[1].dst, 6); // B pitch
    EXPECT_EQ (p.mods[2].dst, 0);
    EXPECT_EQ (p.mods[4].dst, 10); // Rytm 1 to cutoff
}

TEST (Generator, SequencesOpenWithADepthlessVolumeGate)
{
    for (int pos = 0; pos < kPerCategory; ++pos)
    {
        const auto p = slg4::generate (4, factorySeed (pos));
        ASSERT_GE (p.mods.size(), 5u);
        EXPECT_EQ (p.mods[0].src, 0);
        EXPECT_EQ (p.mods[0].dst, 13);
        // The amount must carry its sign bit: EXPECT_EQ on floats would accept +0 too, so the bits
        // are compared.
        EXPECT_EQ (floatBits (p.mods[0].amt), 0x80000000u) << "position " << pos;
    }
}

TEST (Generator, SameArgumentsSamePatchOtherArgumentsOtherPatch)
{
    // Each patch is generated twice with the same arguments, so any state carried between calls
    // would show as a difference.
    for (int c = 0; c < kCategories; ++c)
        EXPECT_EQ (fingerprint (slg4::generate (c, 1402)), fingerprint (slg4::generate (c, 1402))) << c;
    // The same seed in two categories, and two seeds in one category.
    EXPECT_NE (fingerprint (slg4::generate (0, 7)), fingerprint (slg4::generate (1, 7)));
    EXPECT_NE (fingerprint (slg4::generate (7, 7)), fingerprint (slg4::generate (7, 38)));
}

// What every factory recipe must give: the slot and draw counts, the category's
// fixed level, and mono and glide only where the category allows them.
TEST (Generator, EveryFactoryRecipeKeepsItsCategoryInvariants)
{
    // Each category's fixed level, indexed by category number.
    const float levels[kCategories] = { 0.7f, 0.5f, 0.55f, 0.4f, 0.5f, 0.45f, 0.45f, 0.55f };
    for (int c = 0; c < kCategories; ++c)
    {
        int fewest = 1000, most = 0;
        for (int pos = 0; pos < kPerCategory; ++pos)
        {
            int draws = 0;
            const auto p = slg4::generate (c, factorySeed (pos), draws);
            const std::string where = "category " + std::to_string (c) + " position " + std::to_string (pos);
            SCOPED_TRACE (where);
            fewest = std::min (fewest, draws);
            most = std::max (most, draws);
            EXPECT_GE (p.mods.size(), 7u);
            EXPECT_LE (p.mods.size(), 12u);
            EXPECT_GE (draws, 48);
            EXPECT_LE (draws, 68);
            EXPECT_EQ (p.level, levels[c]);
            // Only categories 0 and 1 are mono. Category 0's glide is not checked, category 1 must
            // glide between 0.02 and 0.08, and the rest must not glide at all.
            EXPECT_EQ (p.mono, c <= 1);
            if (c == 1)
            {
                EXPECT_TRUE (p.glide >= 0.02f && p.glide <= 0.08f);
            }
            else if (c != 0)
            {
                EXPECT_EQ (p.glide, 0.0f);
            }
            // The four macro routes always close the list.
            const auto n = p.mods.size();
            // Sources 10 and 13 open and close the last four slots; the two between them are not
            // checked here.
            EXPECT_EQ (p.mods[n - 4].src, 10);
            EXPECT_EQ (p.mods[n - 1].src, 13);
            for (float m : p.mac)
                EXPECT_EQ (m, 0.0f);
            expectWithinModelRanges (p, where);
        }
        // BAS always draws for its own optional slots' chances; KLONK has the fewest rules.
        if (c == 0)
        {
            EXPECT_GE (fewest, 62);
        }
        if (c == 7)
        {
            // KLONK, category 7, must reach the floor of 48 draws at some position and stay at or
            // under 59 at every one.
            EXPECT_EQ (fewest, 48);
            EXPECT_LE (most, 59);
        }
    }
}

// KLONK takes the second pitch slot only when oscillator B is on; its other own
// slots and the closing ones follow either way.
TEST (Generator, KlonkSecondPitchSlotFollowsOscillatorB)
{
    int withB = 0, withoutB = 0;
    for (int pos = 0; pos < kPerCategory; ++pos)
    {
        const auto p = slg4::generate (7, factorySeed (pos));
        ASSERT_GE (p.mods.size(), 3u);
        EXPECT_EQ (p.mods[0].src, 5);
        EXPECT_EQ (p.mods[0].dst, 2);
        // The second slot counts only when it routes source 5 to destination 6; any other second
        // slot means B was off.
        const bool second = p.mods[1].src == 5 && p.mods[1].dst == 6;
        EXPECT_EQ (second, p.osc[1].on) << "position " << pos;
        (p.osc[1].on ? withB : withoutB)++;
    }
    // Both counts must be nonzero; otherwise the 125 positions never exercised one of the two
    // branches, and the check above would prove nothing for it.
    EXPECT_GT (withB, 0);
    EXPECT_GT (withoutB, 0);
}

TEST (Generator, AnyCategoryNumberAndSeedGivesAPlayablePatch)
{
    // Numbers outside 0..7, out to INT_MIN and INT_MAX, paired with seeds from 0 to UINT_MAX.
    const int categories[] = { -1, 8, 9, 1000, -125, INT_MIN, INT_MAX };
    const unsigned seeds[] = { 0u, 7u, 3851u, 0x80000000u, UINT_MAX };
    for (int c : categories)
        for (unsigned s : seeds)
        {
            int draws = 0;
            const auto p = slg4::generate (c, s, draws);
            const std::string where = "category " + std::to_string (c) + " seed " + std::to_string (s);
            SCOPED_TRACE (where);
            // The KLONK rules, which are also the only ones with 48..59 draws.
            EXPECT_EQ (p.level, 0.55f);
            EXPECT_EQ (p.env[1].A, 0.001f);
            EXPECT_EQ (p.env[1].R, 0.05f);
            EXPECT_EQ (p.mods[0].src, 5);
            EXPECT_GE (draws, 48);
            EXPECT_LE (draws, 59);
            EXPECT_GE (p.mods.size(), 7u);
            EXPECT_LE (p.mods.size(), 12u);
            expectWithinModelRanges (p, where);
        }
    for (int c = 0; c < kCategories; ++c)
        expectWithinModelRanges (slg4::generate (c, UINT_MAX), "huge seed, category " + std::to_string (c));
    // Category 8 seeds differently from 7 although it plays by the same rules.
    EXPECT_NE (fingerprint (slg4::generate (8, 7)), fingerprint (slg4::generate (7, 7)));
}

// Whatever category and seed a caller passes, the patch plays finite audio.
TEST (Generator, OddCategoriesAndSeedsPlayFiniteAudio)
{
    const std::pair<int, unsigned> recipes[] = { { -1, 7u },         { INT_MIN, UINT_MAX }, { INT_MAX, 0u },
                                                 { 8, 0x80000000u }, { 0, UINT_MAX },       { 3, UINT_MAX },
                                                 { 4, 0u },          { 6, 123456789u } };
    std::vector<float> L (512), R (512);
    for (const auto& [category, seed] : recipes)
    {
        const auto p = slg4::generate (category, seed);
        slg4::Synth synth;
        // A fresh synth for each recipe, so no voice or effect tail carries over from the previous
        // one.
        synth.prepare (48000.0f, &slg4test::sineBank());
        // Notes 36, 60 and 96 span five octaves, at three velocities.
        synth.noteOn (p, 36, 1.0f);
        synth.noteOn (p, 60, 0.5f);
        synth.noteOn (p, 96, 0.8f);
        bool finite = true;
        float peak = 0.0f;
        double beat = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            // Released after 25 of the 40 blocks, so the last 15 render the release tails.
            if (block == 25)
                for (int note : { 36, 60, 96 })
                    synth.noteOff (note);
            synth.render (p, 126.0f, beat, L.data(), R.data(), (int) L.size());
            // Advances the beat by one block: 512 x 126 / 60 / 48000 = 0.0224 beats.
            beat += 512.0 * 126.0 / 60.0 / 48000.0;
            for (size_t i = 0; i < L.size(); ++i)
            {
                finite = finite && std::isfinite (L[i]) && std::isfinite (R[i]);
                peak = std::max (peak, std::abs (L[i]));
            }
        }
        EXPECT_TRUE (finite) << "category " << category << " seed " << seed;
        // Finite output is not enough: a recipe that renders only silence fails here.
        EXPECT_GT (peak, 0.001f) << "silent: category " << category << " seed " << seed;
    }
}
