/*
 * Checks the wavetable bank against a plain reference build and against fixed properties. A shared
 * bank of twelve tables is built once and indexed as ten levels of 32 frames of 1024 samples. The
 * helpers compare frames through each float's raw bits, so negative zero and any rounding
 * difference count as mismatches. The spectrum tests call the closed-form spectra directly. The
 * build tests feed buildTable hand-written spectra to probe normalisation, band limiting and
 * values carried over between frames.
 */
#include <gtest/gtest.h>

#include "Names.h"
#include "ReferenceTableBuild.h"
#include "Wavetable.h"
#include "WavetableSpectra.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Function-local static: the bank is built on the first call and then shared by every test in the
// process, so the expensive build runs once.
const std::vector<slg4::Table>& bank()
{
    static const std::vector<slg4::Table> tables = slg4::buildAllTables();
    return tables;
}

// Flat layout of a table: blocks of 32768 samples per level, each holding 32 frames of 1024. For
// example, level 2, frame 3, sample 5 is 65536 + 3072 + 5 = 68613, and a whole table is 10 × 32768
// = 327680 samples.
size_t sampleIndex (int level, int frame, int i) { return static_cast<size_t> (level * 32768 + frame * 1024 + i); }

// The phase 2π·i/1024 in float. The grouping fixes the rounding, and the pure-sine test compares
// std::sin of this value exactly, so regrouping the product can change the last bit.
float sampleTime (int i) { return (static_cast<float> (i) * 6.2831855f) * 0.0009765625f; }

// Raw bits rather than ==, so 0.0 and -0.0 differ and two identical NaNs compare equal.
uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// Compares the listed frames at every level bit for bit; reports the first difference.
::testing::AssertionResult sameFrames (const slg4::Table& actual, const slg4::Table& expected,
                                       const std::vector<int>& frames)
{
    // A size mismatch is reported before any sample is read.
    if (actual.samples.size() != expected.samples.size())
        return ::testing::AssertionFailure() << "sizes " << actual.samples.size() << " and " << expected.samples.size();
    for (int level = 0; level < 10; ++level)
        for (int frame : frames)
            for (int i = 0; i < 1024; ++i)
            {
                const float a = actual.samples[sampleIndex (level, frame, i)];
                const float e = expected.samples[sampleIndex (level, frame, i)];
                if (bitsOf (a) != bitsOf (e))
                    return ::testing::AssertionFailure() << actual.name << " level " << level << " frame " << frame
                                                         << " sample " << i << ": " << a << " instead of " << e;
            }
    return ::testing::AssertionSuccess();
}

std::vector<int> allFrames()
{
    std::vector<int> frames;
    for (int f = 0; f < 32; ++f)
        frames.push_back (f);
    return frames;
}

// Largest absolute value in level 0 of one frame; a silent frame gives 0 because the search starts
// there.
float levelZeroPeak (const slg4::Table& table, int frame)
{
    float peak = 0.0f;
    for (int i = 0; i < 1024; ++i)
        peak = std::max (peak, std::fabs (table.samples[sampleIndex (0, frame, i)]));
    return peak;
}
} // namespace

// The parallel build against the plain transcription, on frames that cover both ends of
// the morph, its first step and its middle (the spectra of Kör change phase per frame).
class WavetableReference : public ::testing::TestWithParam<int>
{
};

TEST_P (WavetableReference, BitForBitOnSampledFrames)
{
    const int t = GetParam();
    const std::vector<int> frames { 0, 1, 15, 30, 31 };
    const auto expected =
        slg4ref::buildFrames (slg4::kTableNamesUtf8[t], slg4ref::referenceSpectrum (t, frames), frames);
    EXPECT_TRUE (sameFrames (bank()[static_cast<size_t> (t)], expected, frames));
}

// Parameters 0 to 11, one per table. Test names use the index, because gtest names must be plain
// alphanumeric and a table name holds non-ASCII text.
INSTANTIATE_TEST_SUITE_P (EveryTable, WavetableReference, ::testing::Range (0, 12),
                          [] (const auto& info) { return "Table" + std::to_string (info.param); });

// Every frame of every table: about two seconds in an optimised build.
TEST (WavetableBank, WholeBankMatchesReference)
{
    const auto frames = allFrames();
    for (int t = 0; t < 12; ++t)
    {
        const auto expected =
            slg4ref::buildFrames (slg4::kTableNamesUtf8[t], slg4ref::referenceSpectrum (t, frames), frames);
        EXPECT_TRUE (sameFrames (bank()[static_cast<size_t> (t)], expected, frames));
    }
}

TEST (WavetableBank, SameBitsOnAnyNumberOfThreads)
{
    // Each thread count's result is compared byte for byte with the shared bank, so the build
    // output must not depend on the thread count.
    for (int threads : { 1, 3 })
    {
        const auto other = slg4::buildAllTables (threads);
        ASSERT_EQ (other.size(), bank().size());
        for (size_t t = 0; t < other.size(); ++t)
            EXPECT_EQ (std::memcmp (other[t].samples.data(), bank()[t].samples.data(), 327680 * sizeof (float)), 0)
                << other[t].name << " on " << threads << " threads";
    }
}

TEST (WavetableBank, TwelveNamedTablesInListOrder)
{
    ASSERT_EQ (bank().size(), 12u);
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ (bank()[static_cast<size_t> (t)].name, slg4::tableNames()[t].toStdString());
    // Checks that the UTF-8 bytes of a non-ASCII name come through the build unchanged.
    EXPECT_EQ (bank()[10].name, "K\xc3\xb6r");
}

TEST (WavetableBank, EveryFrameIsFiniteAndPeaksAtOne)
{
    for (const auto& table : bank())
    {
        // Asserted first so that the loops below index within 327680 samples.
        ASSERT_EQ (table.samples.size(), 327680u) << table.name;
        for (float s : table.samples)
            ASSERT_TRUE (std::isfinite (s)) << table.name;
        for (int f = 0; f < 32; ++f)
            EXPECT_EQ (levelZeroPeak (table, f), 1.0f) << table.name << " frame " << f;
    }
}

TEST (WavetableBank, LevelsEightAndNineAreTheSameSine)
{
    for (const auto& table : bank())
        EXPECT_EQ (
            std::memcmp (table.samples.data() + 8 * 32768, table.samples.data() + 9 * 32768, 32768 * sizeof (float)), 0)
            << table.name;
}

// With the FM index at 0 and only one partial in Additiv, frame 0 is sin(t) at every level.
TEST (WavetableBank, FirstFrameOfFmAndAdditivIsAPureSine)
{
    for (int t : { 2, 5 })
    {
        const auto& table = bank()[static_cast<size_t> (t)];
        for (int level = 0; level < 10; ++level)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (table.samples[sampleIndex (level, 0, i)], std::sin (sampleTime (i)))
                    << table.name << " level " << level << " sample " << i;
    }
}

TEST (WavetableSpectra, GlasStartsWithTheFundamentalAndEvenHarmonics)
{
    const auto glas = slg4::closedFormSpectrum (9);
    for (int k = 1; k <= 256; ++k)
    {
        // Preset to -1 so that a spectrum leaving either output unwritten fails the checks.
        float amp = -1.0f, phase = -1.0f;
        glas (0.0f, k, amp, phase);
        EXPECT_EQ (phase, 0.0f);
        if (k == 1)
            EXPECT_EQ (amp, 1.0f);
        else if (k % 2 == 1)
            EXPECT_EQ (amp, 0.0f) << k;
        else
            EXPECT_FLOAT_EQ (amp, 0.6f / std::sqrt (k / 2.0f)) << k;
    }
}

// Where the sinc's peak sits exactly on a harmonic, d = 0 gives 1, not 0/0.
TEST (WavetableSpectra, SyncPeakOnAHarmonicIsFinite)
{
    const auto sync = slg4::closedFormSpectrum (6);
    struct Case
    {
        float morph;
        int k;
        float amp;
    };
    // At morph 0 the peak sits on harmonic 1 and at morph 1 on harmonic 7, where the expected
    // amplitude is 1/√7.
    for (const auto& c : { Case { 0.0f, 1, 1.0f }, Case { 1.0f, 7, 1.0f / std::sqrt (7.0f) } })
    {
        float amp = 0.0f, phase = 0.0f;
        sync (c.morph, c.k, amp, phase);
        EXPECT_EQ (amp, c.amp) << "morph " << c.morph;
    }
    for (int f = 0; f < 32; ++f)
        for (int k = 1; k <= 256; ++k)
        {
            float amp = 0.0f, phase = 0.0f;
            // Morph f/31 covers the 32 frame positions from 0 to 1.
            sync (static_cast<float> (f) / 31.0f, k, amp, phase);
            ASSERT_TRUE (std::isfinite (amp)) << "frame " << f << " k " << k;
        }
}

// The random spectra draw per harmonic, not per frame: their phases never move.
TEST (WavetableSpectra, MetallAndTarvikPhasesDoNotDependOnTheFrame)
{
    for (int t : { 3, 4 })
        for (int k = 1; k <= 256; ++k)
        {
            float amp = 0.0f, first = 0.0f, last = 0.0f;
            // amp is overwritten by the second call; only the phases are compared.
            slg4::closedFormSpectrum (t) (0.0f, k, amp, first);
            slg4::closedFormSpectrum (t) (1.0f, k, amp, last);
            ASSERT_EQ (first, last) << slg4::kTableNamesUtf8[t] << " k " << k;
        }
}

TEST (WavetableBuild, EmptySpectrumThrows)
{
    // A default-constructed Spectrum is an empty std::function, and calling it throws
    // std::bad_function_call.
    EXPECT_THROW (slg4::buildTable ("leer", slg4::Spectrum {}), std::bad_function_call);
}

// A silent frame is divided by 1e-6 and stays silent; a faint one is lifted by 1e6 only.
TEST (WavetableBuild, SilentAndFaintFramesAreDividedByTheFloor)
{
    const auto table = slg4::buildTable ("tyst",
                                         [] (float morph, int k, float& amp, float& phase)
                                         {
                                             // lround undoes the morph = frame/31 mapping: morph
                                             // 2/31 gives frame 2.
                                             const int frame = static_cast<int> (std::lround (morph * 31.0f));
                                             amp = 0.0f;
                                             if (frame == 1 && k == 1)
                                                 amp = 1e-8f;
                                             if (frame >= 2 && k == 3)
                                                 amp = 2.0f;
                                             phase = 0.0f;
                                         });
    for (int level = 0; level < 10; ++level)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (table.samples[sampleIndex (level, 0, i)], 0.0f);

    // 1e-8 lifted by 1e6 gives a peak of 0.01.
    EXPECT_NEAR (levelZeroPeak (table, 1), 0.01f, 1e-6f);
    // Amplitude 2 is normalised down to exactly 1.
    EXPECT_EQ (levelZeroPeak (table, 2), 1.0f);
    // Harmonic 3 lies above levels 7 to 9 (two harmonics and fewer): silent there.
    for (int level = 7; level < 10; ++level)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (table.samples[sampleIndex (level, 2, i)], 0.0f) << "level " << level;
}

// Every way a harmonic can reach the synthesis: zero or negative-zero phase, a phase
// shared by some frames and not others, a phase per frame, zero and negative amplitudes,
// and values a spectrum leaves unwritten, which carry over from the frame before.
TEST (WavetableBuild, MixedSpectrumMatchesReference)
{
    const slg4::Spectrum mixed = [] (float morph, int k, float& amp, float& phase)
    {
        const int frame = static_cast<int> (std::lround (morph * 31.0f));
        switch (k)
        {
            case 1:
                amp = 1.0f;
                phase = 0.0f;
                break;
            case 2:
                amp = -0.5f;
                // Negative zero, which the bit-exact comparison tells apart from +0.
                phase = -0.0f;
                break;
            case 3:
                amp = 0.3f;
                phase = 1.25f;
                break;
            case 5:
                amp = 0.25f;
                phase = 0.1f + morph;
                break;
            case 8:
                amp = 0.2f;
                // Even frames share phase 2.5; odd frames each get their own.
                phase = (frame % 2 == 0) ? 2.5f : 0.5f * morph;
                break;
            case 13:
                // Cycles through +0, -0 and a negative amplitude as the frame advances.
                amp = (frame % 3 == 0) ? 0.0f : (frame % 3 == 1 ? -0.0f : -0.7f);
                phase = 0.7f;
                break;
            case 34:
                if (frame == 0)
                {
                    amp = 0.4f;
                    phase = 3.0f;
                }
                break; // unwritten afterwards: frame 0's values persist
            case 144:
                // Zero at frame 0 and growing with the morph.
                amp = 0.05f * morph;
                phase = 0.0f;
                break;
            case 255:
                amp = 0.01f;
                phase = 6.0f;
                break;
            default:
                amp = 0.0f;
                phase = 0.0f;
                break;
        }
    };
    // The reference builds all 32 frames from the same lambda the engine receives.
    const auto expected = slg4ref::buildFrames ("blandad", mixed, allFrames());
    const auto actual = slg4::buildTable ("blandad", mixed);
    EXPECT_EQ (actual.name, "blandad");
    EXPECT_TRUE (sameFrames (actual, expected, allFrames()));
}
