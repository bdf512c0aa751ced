#include <gtest/gtest.h>

#include "Names.h"

#include <thread>

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST (Names, ListSizes)
{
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
    EXPECT_EQ (slg4::srcNames()[0], "-");
    EXPECT_EQ (slg4::srcNames()[5], "Volym-env");   // choice 5 is engine source 4
    EXPECT_EQ (slg4::srcNames()[18], "Rytm 3");
}

TEST (Names, DestinationListSplitsIntoSixteenNonEmptyEntries)
{
    const auto& d = slg4::dstNames();
    ASSERT_EQ (d.size(), 16);
    for (const auto& s : d)
        EXPECT_FALSE (s.isEmpty());
    EXPECT_EQ (d[10], "Cutoff");
    EXPECT_EQ (d[15], "Fin");
    EXPECT_EQ (d[2], utf8 ("A tonh\xc3\xb6jd"));
}

TEST (Names, NonAsciiNamesStayUtf8)
{
    EXPECT_EQ (slg4::tableNames()[10], utf8 ("K\xc3\xb6r"));
    EXPECT_EQ (slg4::tableNames()[10].toStdString(), std::string ("K\xc3\xb6r"));
    EXPECT_EQ (slg4::warpNames()[1], utf8 ("B\xc3\xb6j"));
    EXPECT_EQ (slg4::lfoShapeNames()[2], utf8 ("S\xc3\xa5g"));
    EXPECT_EQ (slg4::dstNames()[7], utf8 ("B niv\xc3\xa5"));
}

TEST (Names, SameTextsCarryDifferentValuesInDifferentLists)
{
    EXPECT_TRUE (slg4::tableNames().contains ("Sync") && slg4::warpNames().contains ("Sync"));
    EXPECT_TRUE (slg4::tableNames().contains ("FM") && slg4::warpNames().contains ("FM"));
    EXPECT_EQ (slg4::beatNames()[0], "1/16");
    EXPECT_EQ (slg4::euRateNames()[0], "1/16");
    EXPECT_EQ (slg4::delayNames()[0], "1/16");
    EXPECT_EQ (slg4::beatValues()[0], 0.25f);
    EXPECT_EQ (slg4::delayValues()[1], 0.5f);
    EXPECT_EQ (slg4::kEuRate[0], 4.0);
    EXPECT_EQ (slg4::kEuRate[1], 2.0);
}

TEST (Names, ValueTables)
{
    EXPECT_EQ (slg4::beatNames()[4], "1 takt");
    EXPECT_EQ (slg4::beatValues()[4], 4.0f);
    EXPECT_EQ (slg4::delayNames()[2], "3/16");
    EXPECT_EQ (slg4::delayValues()[2], 0.75f);
    EXPECT_EQ (slg4::euRateNames()[2], "1/16T");
    EXPECT_EQ (slg4::kEuRate[2], 6.0);
    EXPECT_EQ (slg4::kEuRate[4], 3.0);
    EXPECT_EQ (slg4::beatValues()[8], 64.0f);
    EXPECT_EQ (slg4::delayValues()[5], 2.0f);
}

TEST (Names, BuiltOnceAcrossThreads)
{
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
    EXPECT_EQ (srcNames().size(), kNumSources + 1);
    EXPECT_EQ (dstNames().size(), kNumDestinations);
    EXPECT_EQ (lfoShapeNames().size(), kNumLfoShapes);
    EXPECT_EQ (warpNames().size(), kNumWarps);
    EXPECT_EQ (filterNames().size(), kNumFilterTypes);
    EXPECT_EQ (euRateNames().size(), kNumEuRates);
    EXPECT_EQ (std::size (kEuRate), (size_t) kNumEuRates);
    EXPECT_EQ ((size_t) beatNames().size(), beatValues().size());
    EXPECT_EQ ((size_t) delayNames().size(), delayValues().size());

    const struct
    {
        const juce::StringArray& list;
        int index;
        const char* name;
    } cases[] = {
        { srcNames(), srcLfo1 + 1, "LFO 1" },
        { srcNames(), srcLfo4 + 1, "LFO 4" },
        { srcNames(), srcAmpEnv + 1, "Volym-env" },
        { srcNames(), srcEnv3 + 1, "Env 3" },
        { srcNames(), srcVelocity + 1, "Velocity" },
        { srcNames(), srcNote + 1, "Ton" },
        { srcNames(), srcModWheel + 1, "Modhjul" },
        { srcNames(), srcMacro1 + 1, "Makro 1" },
        { srcNames(), srcMacro4 + 1, "Makro 4" },
        { srcNames(), srcRandom + 1, "Slump" },
        { srcNames(), srcRytm1 + 1, "Rytm 1" },
        { srcNames(), srcRytm3 + 1, "Rytm 3" },
        { dstNames(), dstAPos, "A position" },
        { dstNames(), dstAPitch, "A tonh\xc3\xb6jd" },
        { dstNames(), dstBWarp, "B varp" },
        { dstNames(), dstBLevel, "B niv\xc3\xa5" },
        { dstNames(), dstSub, "Sub" },
        { dstNames(), dstNoise, "Brus" },
        { dstNames(), dstCutoff, "Cutoff" },
        { dstNames(), dstRes, "Resonans" },
        { dstNames(), dstDrive, "Drive" },
        { dstNames(), dstVolume, "Volym" },
        { dstNames(), dstPan, "Panorering" },
        { dstNames(), dstFine, "Fin" },
        { lfoShapeNames(), shapeSine, "Sinus" },
        { lfoShapeNames(), shapeSaw, "S\xc3\xa5g" },
        { lfoShapeNames(), shapeSquare, "Fyrkant" },
        { lfoShapeNames(), shapeSampleHold, "S&H" },
        { lfoShapeNames(), shapeSoft, "Mjuk" },
        { lfoShapeNames(), shapeBounce, "Studs" },
        { lfoShapeNames(), shapeChaos, "Kaos" },
        { lfoShapeNames(), shapeEuclid, "Euklid" },
        { warpNames(), osc::plain, "Ingen" },
        { warpNames(), osc::bend, "B\xc3\xb6j" },
        { warpNames(), osc::hardSync, "Sync" },
        { warpNames(), osc::mirror, "Spegel" },
        { warpNames(), osc::phaseMod, "FM" },
        { warpNames(), osc::fold, "Vik" },
        { warpNames(), osc::crush, "Kross" },
        { filterNames(), filt::ladder, "Stege" },
        { filterNames(), filt::diode, "Diod" },
        { filterNames(), filt::scream, "Skrik" },
        { filterNames(), filt::sweep, "Svep" },
        { filterNames(), filt::comb, "Kam" },
        { euRateNames(), euRate16th, "1/16" },
        { euRateNames(), euRate8th, "1/8" },
        { euRateNames(), euRate16thTriplet, "1/16T" },
        { euRateNames(), euRate32nd, "1/32" },
        { euRateNames(), euRate8thTriplet, "1/8T" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.list[c.index], utf8 (c.name)) << c.index;

    // The rates' steps per beat follow their names, not their size.
    EXPECT_EQ (kEuRate[euRate16thTriplet], 6.0);
    EXPECT_EQ (kEuRate[euRate32nd], 8.0);
    EXPECT_EQ (kEuRate[euRate8thTriplet], 3.0);
}
