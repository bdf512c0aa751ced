#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "FactoryList.h"
#include "ParamIds.h"

// The content's 33 ms poll: the sound counter, the modulation hash, undo, the size text
// and the clock, and the button steps that already run in the constructor.
TEST (Poll, AMovedCounterRefillsTheBoxes)
{
    EditorFixture f;
    f.tick();
    f.processor.applyFactory (300);                       // category 2
    EXPECT_EQ (f.content.categoryBox.getSelectedId(), 1); // not before the tick
    f.tick();
    EXPECT_EQ (f.content.lastPresetCounter, f.processor.presetCounter.load());
    EXPECT_EQ (f.content.categoryBox.getSelectedId(), 3);
    EXPECT_EQ (f.content.soundBox.getSelectedId(), 301);
}

TEST (Poll, ModulationHashOverTheSixteenSlots)
{
    // Expected values from the design's formula: h = h * 131 + src * 1000003 + dst * 7919
    // + int(amt * 1000) over slots 1..16, wrapping in 64 bits.
    struct Case
    {
        int slot;
        float src, dst, amt;
        uint64_t hash;
    };
    const Case cases[] = {
        { 16, 1.0f, 10.0f, 0.5f, 1079693u },        // the last slot is not multiplied
        { 15, 1.0f, 10.0f, 0.5f, 1079693u * 131u }, // one slot earlier: once by 131
        { 16, 0.0f, 0.0f, -0.0009f, 0u },           // a small negative amount truncates to 0
        { 16, 0.0f, 0.0f, -0.5f, (uint64_t) -500 }, // negative values wrap as the design's bits
        { 16, 18.0f, 15.0f, 1.0f, 18u * 1000003u + 15u * 7919u + 1000u },
    };
    SlingrevProcessor p;
    for (const auto& c : cases)
    {
        kit::clearModSlots (p);
        EXPECT_EQ (SlingrevContent::modHash (p.apvts), 0u);
        kit::setModSlot (p, c.slot, c.src, c.dst, c.amt);
        EXPECT_EQ (SlingrevContent::modHash (p.apvts), c.hash) << "slot " << c.slot << " amt " << c.amt;
    }
}

TEST (Poll, HashFollowsTheAmountInThousandths)
{
    SlingrevProcessor p;
    kit::clearModSlots (p);
    kit::setModSlot (p, 3, 2.0f, 4.0f, 0.5f);
    const auto before = SlingrevContent::modHash (p.apvts);
    p.setParam (slg4::pid::mod (3).amt, 0.5005f);
    EXPECT_EQ (SlingrevContent::modHash (p.apvts), before);
    p.setParam (slg4::pid::mod (3).amt, 0.625f);
    EXPECT_NE (SlingrevContent::modHash (p.apvts), before);
}

TEST (Poll, EmptySlotsLeaveTheInitialHashAndTheTickStoresChanges)
{
    EditorFixture f;
    kit::clearModSlots (f.processor);
    f.tick();
    EXPECT_EQ (f.content.lastModHash, 0u);
    kit::setModSlot (f.processor, 1, 3.0f, 10.0f, 0.75f);
    f.tick();
    EXPECT_EQ (f.content.lastModHash, SlingrevContent::modHash (f.processor.apvts));
    EXPECT_NE (f.content.lastModHash, 0u);
}

TEST (Poll, UndoIsEnabledExactlyWhileThereIsHistory)
{
    EditorFixture f;
    // The constructor already ran the button steps: no enabled undo over an empty history.
    EXPECT_TRUE (f.processor.history.empty());
    EXPECT_FALSE (f.content.undoButton.isEnabled());
    f.processor.applyFactory (3);
    f.tick();
    EXPECT_TRUE (f.content.undoButton.isEnabled());
    f.click ("undoButton");
    EXPECT_TRUE (f.processor.history.empty());
    EXPECT_FALSE (f.content.undoButton.isEnabled());
}

TEST (Poll, SizeTextFollowsTheStoredScale)
{
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "100 %" }, { 0.7f, "70 %" }, { 0.75f, "75 %" }, { 0.55f, "55 %" }, { 1.0f, "100 %" }
    };
    EditorFixture f;
    for (const auto& [scale, text] : cases)
    {
        f.processor.uiScale = scale;
        f.tick();
        EXPECT_EQ (f.content.sizeButton.getButtonText(), text) << scale;
    }
}

TEST (Poll, ClockButtonFollowsTheFlagUnlessTheHostPlays)
{
    EditorFixture f;
    f.processor.clockRunning = true;
    f.tick();
    EXPECT_TRUE (f.content.clockButton.getToggleState());

    f.processor.hostPlaying = true;
    f.processor.clockRunning = false;
    f.tick();
    EXPECT_TRUE (f.content.clockButton.getToggleState()); // left alone while the host plays

    f.processor.hostPlaying = false;
    f.tick();
    EXPECT_FALSE (f.content.clockButton.getToggleState());
}

TEST (Poll, ClockClickWritesTheFlagEvenWhileTheHostPlays)
{
    EditorFixture f;
    f.processor.hostPlaying = true;
    f.click ("clockButton");
    EXPECT_TRUE (f.processor.clockRunning.load());
    f.click ("clockButton");
    EXPECT_FALSE (f.processor.clockRunning.load());
}

TEST (Poll, ANewContentShowsARunningClockAtOnce)
{
    SlingrevProcessor p;
    p.clockRunning = true;
    SlingrevContent content (p);
    EXPECT_TRUE (content.clockButton.getToggleState());
    EXPECT_EQ (content.sizeButton.getButtonText(), "100 %");
}
