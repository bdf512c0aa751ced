/*
 * Tests SlingrevProcessor::addModRoute and the ModKnob drop path. Each test reads slots back
 * through slot() and compares SlingrevContent::modHash before and after, to prove that a refused
 * route leaves the parameters unchanged. The last two tests use EditorFixture, whose tick lets the
 * editor poll so that its stored hash can be checked.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "ParamIds.h"
#include "widgets/ModKnob.h"
#include "widgets/SourceTile.h"

// Dropping a source tile on a modulation-target knob: a route in the first free slot
// at +0.5, nothing when that route exists or every slot is in use.
namespace
{
namespace pid = slg4::pid;

struct Slot
{
    int src, dst;
    float amt;
};

// Reads slot n's source, destination and amount from the parameter state. A source of 0 marks an
// empty slot, since stored sources count from 1.
Slot slot (SlingrevProcessor& p, int n)
{
    const auto& m = pid::mod (n);
    return { (int) kit::raw (p, m.src), (int) kit::raw (p, m.dst), kit::raw (p, m.amt) };
}

} // namespace

TEST (ModDrop, TakesTheFirstFreeSlotAtHalfAmount)
{
    SlingrevProcessor p;
    kit::clearModSlots (p);
    kit::setModSlot (p, 1, 3, slg4::dstAPos, 0.2f);
    kit::setModSlot (p, 3, 5, slg4::dstRes, -0.4f);

    // Slots 1 and 3 are taken, so the route goes to slot 2, the first free one, not to a slot
    // after the last one used.
    EXPECT_TRUE (p.addModRoute (slg4::srcRandom, slg4::dstCutoff));
    const auto s = slot (p, 2);
    EXPECT_EQ (s.src, slg4::srcRandom + 1); // choices count sources from 1
    EXPECT_EQ (s.dst, slg4::dstCutoff);
    EXPECT_FLOAT_EQ (s.amt, 0.5f);
    EXPECT_EQ (slot (p, 1).src, 3); // neighbours untouched
    EXPECT_EQ (slot (p, 3).src, 5);
    EXPECT_EQ (slot (p, 4).src, 0);
}

TEST (ModDrop, AnExistingRouteChangesNothing)
{
    SlingrevProcessor p;
    kit::clearModSlots (p);
    kit::setModSlot (p, 4, slg4::srcLfo2 + 1, slg4::dstDrive, -0.3f);
    const auto hash = SlingrevContent::modHash (p.apvts);
    EXPECT_FALSE (p.addModRoute (slg4::srcLfo2, slg4::dstDrive));
    EXPECT_EQ (SlingrevContent::modHash (p.apvts), hash);
    EXPECT_FLOAT_EQ (slot (p, 4).amt, -0.3f);
    // The same source to another destination is a new route.
    EXPECT_TRUE (p.addModRoute (slg4::srcLfo2, slg4::dstRes));
    EXPECT_EQ (slot (p, 1).dst, slg4::dstRes);
}

TEST (ModDrop, AllSixteenSlotsInUseChangesNothing)
{
    SlingrevProcessor p;
    // n % 18 equals n for 1 to 16, so sources 2 to 17 fill every slot with a nonzero source.
    for (int n = 1; n <= 16; ++n)
        kit::setModSlot (p, n, 1 + (n % 18), slg4::dstAPos, 0.1f);
    const auto hash = SlingrevContent::modHash (p.apvts);
    const int counter = p.presetCounter.load();
    EXPECT_FALSE (p.addModRoute (slg4::srcMacro1, slg4::dstVolume));
    EXPECT_EQ (SlingrevContent::modHash (p.apvts), hash);
    EXPECT_EQ (p.presetCounter.load(), counter);
}

TEST (ModDrop, SourcesAndDestinationsOutOfRangeAreRefused)
{
    SlingrevProcessor p;
    kit::clearModSlots (p);
    // Valid indices run from 0 to one below kNumSources or kNumDestinations, and each pair breaks
    // one bound. After every refusal the cleared slots must still hash to 0.
    const std::pair<int, int> bad[] = { { -1, 0 }, { slg4::kNumSources, 0 }, { 0, -1 }, { 0, slg4::kNumDestinations } };
    for (const auto& [src, dst] : bad)
        EXPECT_FALSE (p.addModRoute (src, dst)) << src << " " << dst;
    EXPECT_EQ (SlingrevContent::modHash (p.apvts), 0u);
}

TEST (ModDrop, DroppingATileOnTheCutoffKnobRoutesItAndThePollSeesIt)
{
    EditorFixture f;
    kit::clearModSlots (f.processor);
    f.tick();
    auto* cutoff = kit::modKnob (f.content, slg4::dstCutoff);
    ASSERT_NE (cutoff, nullptr);
    SourceTile tile (slg4::srcRandom);
    const juce::DragAndDropTarget::SourceDetails details (juce::var ("src:14"), &tile, {});
    ASSERT_TRUE (cutoff->isInterestedInDragSource (details));
    cutoff->itemDragEnter (details);
    cutoff->itemDropped (details);

    EXPECT_FALSE (cutoff->hover);
    const auto s = slot (f.processor, 1);
    // The drag description names source 14, and the slot stores it plus one.
    EXPECT_EQ (s.src, 15);
    EXPECT_EQ (s.dst, slg4::dstCutoff);
    EXPECT_FLOAT_EQ (s.amt, 0.5f);
    f.tick();
    EXPECT_EQ (f.content.lastModHash, SlingrevContent::modHash (f.processor.apvts));
    EXPECT_NE (f.content.lastModHash, 0u);

    // Only slot 1 was filled, so an empty slot 2 shows that the repeated drop was refused.
    cutoff->itemDropped (details); // the same route again
    EXPECT_EQ (slot (f.processor, 2).src, 0);
}

TEST (ModDrop, KnobsWithoutADestinationTakeNoDrop)
{
    EditorFixture f;
    SourceTile tile (0);
    const juce::DragAndDropTarget::SourceDetails details (juce::var ("src:0"), &tile, {});
    int plain = 0;
    // Knobs with a negative dst are counted, and each must refuse the drag.
    for (auto* knob : kit::all<ModKnob> (f.content))
        if (knob->dst < 0)
        {
            ++plain;
            EXPECT_FALSE (knob->isInterestedInDragSource (details));
        }
    EXPECT_GT (plain, 0); // the key-tracking knob at least
}
