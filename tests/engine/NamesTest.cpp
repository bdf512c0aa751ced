/*
 * Checks the slg4 display-name lists and their value tables. It pins each list's length and chosen
 * entries, and checks that non-ASCII entries equal their UTF-8-decoded text. It also checks that
 * texts shared between lists keep each list's own numbers, that concurrent first calls return one
 * object, and that each list's length and order match the engine's enumeration constants. The
 * lists come back by reference from functions and are read by index throughout.
 */
#include <gtest/gtest.h>

#include "Names.h"

#include <thread>

namespace
{
// Reads the escaped multibyte literals as UTF-8, so they compare as the same characters the lists
// hold.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Each name at its index in the list.
void expectAt (const juce::StringArray& list, std::initializer_list<std::pair<int, const char*>> places)
{
    // The index goes into the failure message to name the wrong place; juce::StringArray returns
    // an empty string past its end, so a misplaced enumerator fails rather than reads out of
    // range.
    for (const auto& [index, name] : places)
        EXPECT_EQ (list[index], utf8 (name)) << index;
}
} // namespace

TEST (Names, ListSizes)
{
    // Literal counts; the enumeration-length test further down ties the same lists to the engine's
    // constants, so a resized list must agree with both.
    EXPECT_EQ (slg4::tableNames().size(), 12);
    EXPECT_EQ (slg4::warpNames().size(), 7);
    EXPECT_EQ (slg4::filterNames().size(), 5);
    EXPECT_EQ (slg4::lfoShapeNames().size(), 9);
    EXPECT_EQ (slg4::beatNames().size(), 9);
    EXPECT_EQ (slg4::euRateNames().size(), 5);
    EXPECT_EQ (slg4::srcNames().size(), 19);
    EXPECT_EQ (slg4::dstNames().size(), 16);
    EXPECT_EQ (slg4::delayNames().size(), 6);
}

TEST (Names, SourceNumbering)
{
    // Entry 0 is the no-source choice, which shifts every source one place later.
    EXPECT_EQ (slg4::srcNames()[0], "-");
    EXPECT_EQ (slg4::srcNames()[5], "Volym-env"); // choice 5 is engine source 4
    // The last entry, index 18 of 19.
    EXPECT_EQ (slg4::srcNames()[18], "Rytm 3");
}

TEST (Names, DestinationListSplitsIntoSixteenNonEmptyEntries)
{
    const auto& d = slg4::dstNames();
    // ASSERT rather than EXPECT, so a wrong length stops the test before the indexed checks.
    ASSERT_EQ (d.size(), 16);
    for (const auto& s : d)
        EXPECT_FALSE (s.isEmpty());
    EXPECT_EQ (d[10], "Cutoff");
    EXPECT_EQ (d[15], "Fin");
    // Compared through utf8 because the entry holds non-ASCII bytes.
    EXPECT_EQ (d[2], utf8 ("A tonh\xc3\xb6jd"));
}

TEST (Names, NonAsciiNamesStayUtf8)
{
    EXPECT_EQ (slg4::tableNames()[10], utf8 ("K\xc3\xb6r"));
    // The round trip back to std::string must give the same bytes as the literal.
    EXPECT_EQ (slg4::tableNames()[10].toStdString(), std::string ("K\xc3\xb6r"));
    EXPECT_EQ (slg4::warpNames()[1], utf8 ("B\xc3\xb6j"));
    EXPECT_EQ (slg4::lfoShapeNames()[2], utf8 ("S\xc3\xa5g"));
    EXPECT_EQ (slg4::dstNames()[7], utf8 ("B niv\xc3\xa5"));
}

TEST (Names, SameTextsCarryDifferentValuesInDifferentLists)
{
    // The same texts live in two lists at their own indices, so a value chosen in one list cannot
    // be looked up by position in another.
    EXPECT_TRUE (slg4::tableNames().contains ("Sync") && slg4::warpNames().contains ("Sync"));
    EXPECT_TRUE (slg4::tableNames().contains ("FM") && slg4::warpNames().contains ("FM"));
    EXPECT_EQ (slg4::beatNames()[0], "1/16");
    EXPECT_EQ (slg4::euRateNames()[0], "1/16");
    EXPECT_EQ (slg4::delayNames()[0], "1/16");
    // "1/16" is 0.25 here but 4.0 in kEuRate (steps per beat), so each choice must read its own
    // table.
    EXPECT_EQ (slg4::beatValues()[0], 0.25f);
    EXPECT_EQ (slg4::delayValues()[1], 0.5f);
    EXPECT_EQ (slg4::kEuRate[0], 4.0);
    EXPECT_EQ (slg4::kEuRate[1], 2.0);
}

TEST (Names, ValueTables)
{
    // "1 takt" is 4.0, while 1/16 is 0.25 at index 0.
    EXPECT_EQ (slg4::beatNames()[4], "1 takt");
    EXPECT_EQ (slg4::beatValues()[4], 4.0f);
    // 3/16 is 3 × 0.25 = 0.75.
    EXPECT_EQ (slg4::delayNames()[2], "3/16");
    EXPECT_EQ (slg4::delayValues()[2], 0.75f);
    EXPECT_EQ (slg4::euRateNames()[2], "1/16T");
    // A sixteenth triplet fits 3 where 2 sixteenths go: 4 × 3 / 2 = 6 steps per beat, and "1/8T"
    // at index 4 gives 2 × 3 / 2 = 3.
    EXPECT_EQ (slg4::kEuRate[2], 6.0);
    EXPECT_EQ (slg4::kEuRate[4], 3.0);
    EXPECT_EQ (slg4::beatValues()[8], 64.0f);
    EXPECT_EQ (slg4::delayValues()[5], 2.0f);
}

TEST (Names, BuiltOnceAcrossThreads)
{
    // Zeroed, so a thread that never wrote leaves nullptr and fails the comparison.
    const juce::StringArray* seen[4] {};
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread ([&seen, t] { seen[t] = &slg4::srcNames(); });
    for (auto& t : threads)
        t.join();
    for (auto* s : seen)
        EXPECT_EQ (s, &slg4::srcNames());
}

// Every choice the engine reads by name counts its display list, and the names stand
// at the design's places in it (a source's entry sits one after its number, past "-").
TEST (Names, EachEnumerationMatchesItsListInLengthAndOrder)
{
    using namespace slg4;
    // One more than the sources for the leading "-".
    EXPECT_EQ (srcNames().size(), kNumSources + 1);
    EXPECT_EQ (dstNames().size(), kNumDestinations);
    EXPECT_EQ (lfoShapeNames().size(), kNumLfoShapes);
    EXPECT_EQ (warpNames().size(), kNumWarps);
    EXPECT_EQ (filterNames().size(), kNumFilterTypes);
    EXPECT_EQ (euRateNames().size(), kNumEuRates);
    // The steps-per-beat array must also be exactly one entry per rate.
    EXPECT_EQ (std::size (kEuRate), (size_t) kNumEuRates);
    // Cast so both sides of the comparison are size_t.
    EXPECT_EQ ((size_t) beatNames().size(), beatValues().size());
    EXPECT_EQ ((size_t) delayNames().size(), delayValues().size());

    // Each source's entry sits at its enumerator plus one.
    expectAt (srcNames(), { { srcLfo1 + 1, "LFO 1" },
                            { srcLfo4 + 1, "LFO 4" },
                            { srcAmpEnv + 1, "Volym-env" },
                            { srcEnv3 + 1, "Env 3" },
                            { srcVelocity + 1, "Velocity" },
                            { srcNote + 1, "Ton" },
                            { srcModWheel + 1, "Modhjul" },
                            { srcMacro1 + 1, "Makro 1" },
                            { srcMacro4 + 1, "Makro 4" },
                            { srcRandom + 1, "Slump" },
                            { srcRytm1 + 1, "Rytm 1" },
                            { srcRytm3 + 1, "Rytm 3" } });
    // Destinations have no leading entry, so the enumerators index directly.
    expectAt (dstNames(), { { dstAPos, "A position" },
                            { dstAPitch, "A tonh\xc3\xb6jd" },
                            { dstBWarp, "B varp" },
                            { dstBLevel, "B niv\xc3\xa5" },
                            { dstSub, "Sub" },
                            { dstNoise, "Brus" },
                            { dstCutoff, "Cutoff" },
                            { dstRes, "Resonans" },
                            { dstDrive, "Drive" },
                            { dstVolume, "Volym" },
                            { dstPan, "Panorering" },
                            { dstFine, "Fin" } });
    expectAt (lfoShapeNames(), { { shapeSine, "Sinus" },
                                 { shapeSaw, "S\xc3\xa5g" },
                                 { shapeSquare, "Fyrkant" },
                                 { shapeSampleHold, "S&H" },
                                 { shapeSoft, "Mjuk" },
                                 { shapeBounce, "Studs" },
                                 { shapeChaos, "Kaos" },
                                 { shapeEuclid, "Euklid" } });
    // The warp enumerators live in osc and index the warp list directly.
    expectAt (warpNames(), { { osc::plain, "Ingen" },
                             { osc::bend, "B\xc3\xb6j" },
                             { osc::hardSync, "Sync" },
                             { osc::mirror, "Spegel" },
                             { osc::phaseMod, "FM" },
                             { osc::fold, "Vik" },
                             { osc::crush, "Kross" } });
    expectAt (filterNames(), { { filt::ladder, "Stege" },
                               { filt::diode, "Diod" },
                               { filt::scream, "Skrik" },
                               { filt::sweep, "Svep" },
                               { filt::comb, "Kam" } });
    expectAt (euRateNames(), { { euRate16th, "1/16" },
                               { euRate8th, "1/8" },
                               { euRate16thTriplet, "1/16T" },
                               { euRate32nd, "1/32" },
                               { euRate8thTriplet, "1/8T" } });

    // The rates' steps per beat follow their names, not their size.
    EXPECT_EQ (kEuRate[euRate16thTriplet], 6.0);
    // 1/32 gives 8 steps per beat even though it stands after the sixteenth triplet in the list.
    EXPECT_EQ (kEuRate[euRate32nd], 8.0);
    EXPECT_EQ (kEuRate[euRate8thTriplet], 3.0);
}
