// Applying factory sounds: which entry, the history, the trims, and publication.
#include "FactoryList.h"
#include "Generator.h"
#include "PatchBinding.h"
#include "ProcessorFixture.h"

using namespace slg4test;

namespace
{
// Reads the entry's name straight from the list with no range check, so it is only called with
// indices the list holds, such as the clamped results below.
juce::String nameOf (int index) { return juce::String::fromUTF8 (slg4::factoryList()[(size_t) index].name); }
} // namespace

TEST (FactorySounds, IndexIsClampedToTheList)
{
    auto& p = sharedProcessor();
    // Each case pairs a requested index n with the index it should land on: anything below 0, down
    // to INT_MIN, becomes 0, and anything past 999, up to INT_MAX, becomes 999.
    const struct
    {
        int n;
        int index;
    } cases[] = {
        { -1, 0 },     { std::numeric_limits<int>::min(), 0 },   { 1000, 999 },
        { 5000, 999 }, { std::numeric_limits<int>::max(), 999 }, { 376, 376 },
        { 0, 0 },
    };
    for (const auto& c : cases)
    {
        // The clamped entry's name has to agree in three places: presetName, nameOf and the state
        // tree's "name" property.
        p.applyFactory (c.n);
        EXPECT_EQ (p.presetIndex, c.index) << c.n;
        EXPECT_EQ (p.presetName, nameOf (c.index));
        EXPECT_EQ (p.apvts.state["name"].toString(), nameOf (c.index));
    }
    // Pins entry 0's name, so a change to the list's first entry fails here.
    EXPECT_EQ (nameOf (0), "Sotig Container");
}

TEST (FactorySounds, HistoryKeepsTheThirtySoundsBeforeTheLatestCalls)
{
    auto p = freshProcessor();
    ASSERT_TRUE (p->history.empty());
    const int counter = p->presetCounter.load();
    // Thirty-one calls with entries 1 to 31, but the history keeps only 30 copies, while the
    // counter rises once for every call.
    for (int i = 1; i <= 31; ++i)
        p->applyFactory (i);
    ASSERT_EQ (p->history.size(), 30u);
    EXPECT_EQ (p->presetCounter.load(), counter + 31);
    // Copy k was taken by call k + 1, before it wrote anything: it holds entry k's sound.
    // The copy of entry 0 (the first call's) is gone.
    EXPECT_EQ (p->history.front()["name"].toString(), nameOf (1));
    EXPECT_EQ (p->history.back()["name"].toString(), nameOf (30));
    // Each copy holds the whole tree of 162 children, the same count a saved state block holds.
    EXPECT_EQ (p->history.back().getNumChildren(), 162);
}

TEST (FactorySounds, SameEntryTwiceGivesSameValuesAndTwoCopies)
{
    auto p = freshProcessor();
    p->applyFactory (250);
    const auto values = fingerprint (Access::stagingPatch (*p));
    const int counter = p->presetCounter.load();
    p->applyFactory (250);
    // Sounds are generated from category and seed, so the same entry gives the same values; the
    // second call still counts and still adds a copy.
    EXPECT_EQ (fingerprint (Access::stagingPatch (*p)), values);
    EXPECT_EQ (p->presetCounter.load(), counter + 1);
    EXPECT_EQ (p->history.size(), 2u);
}

TEST (FactorySounds, AppliedSoundIsPublishedAtOnce)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 64);
    processOne (*p, 64);
    // A block has just taken the patch over, so the flag starts clear and only applyFactory can
    // set it.
    ASSERT_FALSE (Access::patchDirty (*p).load());

    p->applyFactory (625);
    EXPECT_TRUE (Access::patchDirty (*p).load());
    slg4::Patch fromParameters;
    // Builds a patch from the raw parameter values alone, to check that what was published equals
    // what the parameters now say.
    slg4::readPatch (fromParameters, [&] (const juce::String& id) { return rawValue (*p, id); });
    EXPECT_EQ (fingerprint (Access::sharedPatch (*p)), fingerprint (fromParameters));
    // The next block takes the published patch over.
    processOne (*p, 64);
    EXPECT_EQ (fingerprint (Access::audioPatch (*p)), fingerprint (fromParameters));
}

TEST (FactorySounds, TrimsAreAppliedThenLimitedByTheParameters)
{
    auto& p = sharedProcessor();
    const auto& list = slg4::factoryList();
    for (int index : { 0, 45, 128, 376, 568, 999 })
    {
        SCOPED_TRACE (index);
        const auto& e = list[(size_t) index];
        const auto generated = slg4::generate (e.category, e.seed);
        p.applyFactory (index);
        // For example, a generated warmth of 0.9 with a trim of 0.1 gives 0.95, not 1.0; level is
        // limited at 1.5 and cutoff to 20..16000.
        EXPECT_NEAR (rawValue (p, pid::warmth), std::min (generated.warmth + e.warmthAdd, 0.95f), 1.0e-5f);
        EXPECT_NEAR (rawValue (p, pid::level), std::min (e.levelMul * generated.level, 1.5f), 1.0e-5f);
        const float cutoff = juce::jlimit (20.0f, 16000.0f, e.cutoffMul * generated.cutoff);
        // The tolerance scales with the cutoff, since values run from 20 to 16000.
        EXPECT_NEAR (rawValue (p, pid::cutoff), cutoff, cutoff * 1.0e-5f);
    }
    // Entry 376 reaches the end of the level range exactly.
    p.applyFactory (376);
    // An exact comparison, because this entry's trimmed level lands on 1.5 itself.
    EXPECT_EQ (rawValue (p, pid::level), 1.5f);
}

TEST (FactorySounds, WarmthTrimIsLimitedForEveryStep)
{
    // Any entry whose generated warmth plus its trim passes 0.95 is limited there.
    auto& p = sharedProcessor();
    const auto& list = slg4::factoryList();
    int checked = 0;
    // Stops after three entries past the limit; entries within the limit are passed over.
    for (int index = 0; index < (int) list.size() && checked < 3; ++index)
    {
        const auto& e = list[(size_t) index];
        const auto generated = slg4::generate (e.category, e.seed);
        if (generated.warmth + e.warmthAdd <= 0.95f)
            continue;
        p.applyFactory (index);
        EXPECT_NEAR (rawValue (p, pid::warmth), 0.95f, 1.0e-6f) << index;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no factory entry passes the warmth limit";
}

TEST (FactorySounds, SameSeedInAnotherCategoryIsAnotherSound)
{
    auto& p = sharedProcessor();
    // Entries 0 and 125 share a seed (checked below), so the difference comes from their
    // categories.
    p.applyFactory (0);
    const auto first = fingerprint (Access::stagingPatch (p));
    p.applyFactory (125);
    EXPECT_NE (fingerprint (Access::stagingPatch (p)), first);
    EXPECT_EQ (slg4::factoryList()[0].seed, slg4::factoryList()[125].seed);
}

TEST (FactorySounds, BpmIsNotPartOfASound)
{
    auto& p = sharedProcessor();
    p.setParam (pid::bpm, 150.0f);
    p.applyFactory (300);
    EXPECT_NEAR (rawValue (p, pid::bpm), 150.0f, 1.0e-4f);
    // Sets bpm back to 126 so the 150 does not carry over into later tests that use the shared
    // processor.
    p.setParam (pid::bpm, 126.0f);
}
