/*
 * Tests RytmPanel inside a full EditorFixture content. It covers the fixed layout against the
 * design's boxes, the layout of a panel too short for all rows, both directions of each lane's
 * parameter bindings, the rate choices, and the magi die. The repaint test installs
 * kit::RepaintRecorder on the content and drives the poll with recordedTick. That takes the
 * requests of one tick, then paints, so views know what they last drew. The pixel tests paint the
 * content or panel and probe colours at cell centres or in the heading row.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

#include "EditorTestKit.h"
#include "ParamIds.h"
#include "panels/RytmPanel.h"

// The rhythm panel: its layout, bindings, magi die, tiles, and what a poll tick with
// the clock running repaints.
namespace
{
using kit::Box;
using kit::raw;

// The design's layout of the 720 x 170 panel (relative to the panel).
struct LaneRow
{
    // One lane's boxes in panel coordinates: the tile, the on switch, the lane view, the three
    // bars, the rate box and the decay bar.
    Box tile, onSwitch, view, steps, hits, rot, rate, decay;
};
// Rows repeat every 42 units down from y 41. Within a row, the bars sit 2 units lower and 4
// shorter than the tile, and the rate box sits 1 lower and 2 shorter.
const LaneRow kRows[3] = {
    { { 12, 41, 62, 26 },
      { 78, 41, 24, 26 },
      { 104, 41, 200, 26 },
      { 314, 43, 52, 22 },
      { 370, 43, 52, 22 },
      { 426, 43, 52, 22 },
      { 482, 42, 62, 24 },
      { 548, 43, 68, 22 } },
    { { 12, 83, 62, 26 },
      { 78, 83, 24, 26 },
      { 104, 83, 200, 26 },
      { 314, 85, 52, 22 },
      { 370, 85, 52, 22 },
      { 426, 85, 52, 22 },
      { 482, 84, 62, 24 },
      { 548, 85, 68, 22 } },
    { { 12, 125, 62, 26 },
      { 78, 125, 24, 26 },
      { 104, 125, 200, 26 },
      { 314, 127, 52, 22 },
      { 370, 127, 52, 22 },
      { 426, 127, 52, 22 },
      { 482, 126, 62, 24 },
      { 548, 127, 68, 22 } },
};
constexpr Box kMagi { 618, 34, 90, 84 };
constexpr Box kMagiDice { 650, 120, 26, 26 };
constexpr Box kPanelDice { 686, 7, 22, 22 };

// The panel reference binds to the content's own rytmPanel, so tests see the laid-out instance
// inside the content.
struct Rytm : EditorFixture
{
    RytmPanel& panel = content.rytmPanel;
};
} // namespace

TEST (RytmPanel, LayoutOfTheDesign)
{
    Rytm f;
    // ASSERT here stops the test before the box comparisons, which would all fail for the same
    // reason if the panel size were wrong.
    ASSERT_EQ (f.panel.getBounds().getWidth(), 720);
    ASSERT_EQ (f.panel.getBounds().getHeight(), 170);
    EXPECT_EQ (f.panel.magiKnob.getBounds(), kMagi.rect());
    EXPECT_EQ (f.panel.magiDice.getBounds(), kMagiDice.rect());
    EXPECT_EQ (f.panel.dice.getBounds(), kPanelDice.rect());
    for (int i = 0; i < 3; ++i)
    {
        const auto& r = kRows[i];
        EXPECT_EQ (f.panel.tiles[i]->getBounds(), r.tile.rect()) << "lane " << i;
        EXPECT_EQ (f.panel.onButtons[i]->getBounds(), r.onSwitch.rect()) << "lane " << i;
        EXPECT_EQ (f.panel.laneViews[i]->getBounds(), r.view.rect()) << "lane " << i;
        EXPECT_EQ (f.panel.stepsBars[i]->getBounds(), r.steps.rect()) << "lane " << i;
        EXPECT_EQ (f.panel.hitsBars[i]->getBounds(), r.hits.rect()) << "lane " << i;
        EXPECT_EQ (f.panel.rotBars[i]->getBounds(), r.rot.rect()) << "lane " << i;
        EXPECT_EQ (f.panel.rateBoxes[i]->getBounds(), r.rate.rect()) << "lane " << i;
        EXPECT_EQ (f.panel.decayBars[i]->getBounds(), r.decay.rect()) << "lane " << i;
    }
}

TEST (RytmPanel, LowPanelGivesTheLastRowsWhatIsLeftWithoutOverlap)
{
    Rytm f;
    // Heights run from 150 down to 10. Rows may shrink or vanish, but they must never overlap or
    // run past the allowed bottom.
    for (int h : { 150, 120, 100, 60, 34, 10 })
    {
        f.panel.setSize (720, h);
        int bottom = 0;
        for (int i = 0; i < 3; ++i)
        {
            const auto lane = f.panel.laneViews[i]->getBounds();
            // An empty lane is skipped and does not move `bottom`, so a later non-empty lane is
            // still checked against the last visible one.
            if (lane.isEmpty())
                continue;
            EXPECT_GE (lane.getY(), bottom) << "height " << h << ", lane " << i;
            // The bottom bound is at least 34, the y where the first row begins, even for shorter
            // panels. For taller panels the bound is the height itself.
            EXPECT_LE (lane.getBottom(), std::max (h, 34)) << "height " << h << ", lane " << i;
            bottom = lane.getBottom();
        }
    }
    f.panel.setSize (720, 100); // rows at 34 (40 high) and 76 (24 left): the third gets nothing
    // At height 100 the first lane keeps its full design box, so only the later rows are cut.
    EXPECT_EQ (f.panel.laneViews[0]->getBounds(), (juce::Rectangle<int> { 104, 41, 200, 26 }));
    EXPECT_EQ (f.panel.laneViews[1]->getHeight(), 24);
    EXPECT_EQ (f.panel.laneViews[1]->getY(), 76);
    EXPECT_TRUE (f.panel.laneViews[2]->getBounds().isEmpty());
    // The headings follow the first lane's widgets whatever the width.
    f.panel.setSize (400, 170);
    // At width 400 the lane view still starts at x 104, as it does at 720.
    EXPECT_EQ (f.panel.laneViews[0]->getX(), 104);
}

TEST (RytmPanel, WidgetsWriteTheirLanesParameters)
{
    Rytm f;
    auto& p = f.processor;
    // Bars are indexed from 0 and parameters by lane number from 1, so bar 1 writes eu (2).
    f.panel.stepsBars[1]->slider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::eu (2).steps), 12.0f);
    f.panel.hitsBars[2]->slider.setValue (7.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::eu (3).hits), 7.0f);
    f.panel.rotBars[0]->slider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::eu (1).rot), 5.0f);
    f.panel.decayBars[0]->slider.setValue (400.0, juce::sendNotificationSync);
    // Decay is compared within 0.5 of 400 instead of exactly.
    EXPECT_NEAR (raw (p, slg4::pid::eu (1).decay), 400.0f, 0.5f);
    kit::choose (*f.panel.rateBoxes[2], 4); // item 4: "1/32", choice 3
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::eu (3).rate), 3.0f);
    // The on button toggles, so the current state is read first and the opposite is expected,
    // whatever the default.
    const bool wasOn = raw (p, slg4::pid::eu (2).on) > 0.5f;
    kit::click (*f.panel.onButtons[1]);
    EXPECT_EQ (raw (p, slg4::pid::eu (2).on) > 0.5f, ! wasOn);
    f.panel.magiKnob.slider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (raw (p, slg4::pid::magi), 0.3f, 1.0e-4f);
}

TEST (RytmPanel, WidgetsFollowTheirParameters)
{
    Rytm f;
    auto& p = f.processor;
    p.setParam (slg4::pid::eu (3).steps, 9.0f);
    p.setParam (slg4::pid::eu (2).hits, 2.0f);
    p.setParam (slg4::pid::eu (1).rot, 6.0f);
    p.setParam (slg4::pid::eu (2).rate, 4.0f);
    p.setParam (slg4::pid::eu (3).on, 0.0f);
    p.setParam (slg4::pid::magi, 0.75f);
    EXPECT_DOUBLE_EQ (f.panel.stepsBars[2]->slider.getValue(), 9.0);
    EXPECT_DOUBLE_EQ (f.panel.hitsBars[1]->slider.getValue(), 2.0);
    EXPECT_DOUBLE_EQ (f.panel.rotBars[0]->slider.getValue(), 6.0);
    // Rate choice 4 shows as item id 5, the ids being the choice plus one, and its text is the
    // fifth entry, 1/8T.
    EXPECT_EQ (f.panel.rateBoxes[1]->getSelectedId(), 5);
    EXPECT_EQ (f.panel.rateBoxes[1]->getText(), "1/8T");
    EXPECT_FALSE (f.panel.onButtons[2]->getToggleState());
    EXPECT_NEAR (f.panel.magiKnob.slider.getValue(), 0.75, 1.0e-4);
}

TEST (RytmPanel, RateBoxesListTheRatesInOrder)
{
    Rytm f;
    const juce::StringArray expected { "1/16", "1/8", "1/16T", "1/32", "1/8T" };
    for (auto* box : f.panel.rateBoxes)
    {
        ASSERT_EQ (box->getNumItems(), 5);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (box->getItemText (i), expected[i]);
            // Item ids run 1..5, one above the zero-based choice that the rate parameter stores.
            EXPECT_EQ (box->getItemId (i), i + 1);
        }
    }
}

TEST (RytmPanel, TilesMagiKnobAndCaptions)
{
    Rytm f;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (f.panel.tiles[i]->index, 15 + i); // "Rytm 1" to "Rytm 3"
    // The magi knob has no modulation destination, so it must refuse a dragged source.
    EXPECT_EQ (f.panel.magiKnob.dst, ModKnob::kNoDst);
    EXPECT_FALSE (f.panel.magiKnob.isInterestedInDragSource ({ "src:3", nullptr, {} }));
    EXPECT_EQ (f.panel.magiKnob.label, "MAGI");
    EXPECT_EQ (f.panel.magiKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xffe0c14f));
    EXPECT_TRUE (f.panel.magiKnob.slider.getTooltip().startsWith ("Magi"));
    EXPECT_EQ (f.panel.title, "FILTERRYTM");
    EXPECT_TRUE (f.panel.subtitle.isEmpty());
    EXPECT_TRUE (f.panel.dice.isVisible());
    for (auto* bar : f.panel.stepsBars)
        EXPECT_EQ (bar->labelWidth, 0);
}

TEST (RytmPanel, MagiDieRollsMagiAndRotationsOnly)
{
    Rytm f;
    auto& p = f.processor;
    // Distinct step counts give each lane a different rotation bound. Rotations stay below the
    // step count, so lane 2, with one step, can only rotate to 0.
    const float steps[3] = { 16.0f, 1.0f, 5.0f };
    for (int n = 1; n <= 3; ++n)
    {
        p.setParam (slg4::pid::eu (n).steps, steps[n - 1]);
        p.setParam (slg4::pid::eu (n).hits, 3.0f);
        p.setParam (slg4::pid::eu (n).rate, 2.0f);
        p.setParam (slg4::pid::eu (n).decay, 300.0f);
    }
    p.setParam (slg4::pid::eu (3).on, 0.0f); // a lane that is off is rolled as well

    // Everything but magi and the three rotations must stay as it is.
    const auto before = kit::valuesOf (p);

    std::set<int> lane3Rotations;
    // 60 rolls make it very likely that lane 3's five possible rotations show at least three
    // distinct values. Magi must land in [0.25, 0.9) on every roll.
    for (int roll = 0; roll < 60; ++roll)
    {
        kit::click (f.panel.magiDice);
        const float magi = raw (p, slg4::pid::magi);
        EXPECT_GE (magi, 0.25f);
        EXPECT_LT (magi, 0.9f);
        EXPECT_LT (raw (p, slg4::pid::eu (1).rot), 16.0f);
        EXPECT_EQ (raw (p, slg4::pid::eu (2).rot), 0.0f);
        EXPECT_LT (raw (p, slg4::pid::eu (3).rot), 5.0f);
        lane3Rotations.insert ((int) raw (p, slg4::pid::eu (3).rot));
        EXPECT_GE (f.panel.magiDice.face, 1);
        EXPECT_LE (f.panel.magiDice.face, 6);
    }
    EXPECT_GT (lane3Rotations.size(), 2u); // the rotations are drawn, not fixed

    // Every other parameter must be unchanged after all 60 rolls, including the steps, hits,
    // rates, decays and on flags set above.
    for (const auto& [id, value] : before)
        if (id != slg4::pid::magi && id != slg4::pid::eu (1).rot && id != slg4::pid::eu (2).rot
            && id != slg4::pid::eu (3).rot)
            EXPECT_EQ (raw (p, id), value) << id;
}

TEST (RytmPanel, MagiDieTooltipAndLook)
{
    Rytm f;
    EXPECT_TRUE (f.panel.magiDice.caption.isEmpty());
    EXPECT_TRUE (f.panel.magiDice.getTooltip().startsWith ("Ny magi"));
    // Face 5 is the die's face before any roll, the same as a panel dice.
    EXPECT_EQ (f.panel.magiDice.face, 5);
}

// With the internal clock running, a poll tick repaints only the cells the three
// playheads leave and enter; while the position stands it repaints nothing.
TEST (RytmPanel, ClockTickRepaintsOnlyThePlayheads)
{
    Rytm f;
    auto& p = f.processor;
    for (int n = 1; n <= 3; ++n)
    {
        // All lanes get 16 steps at rate choice 0, which is 1/16, so the playhead advances four
        // cells per beat.
        p.setParam (slg4::pid::eu (n).steps, 16.0f);
        p.setParam (slg4::pid::eu (n).rate, 0.0f);
    }
    p.setParam (slg4::pid::magi, 0.0f);
    p.clockRunning = true;
    p.currentBeat = 0.1;
    // The recorder is installed after the clock starts. settle runs three ticks so that catch-up
    // repaints are spent before anything is measured.
    kit::RepaintRecorder recorder (f.content);
    kit::settle (f, recorder);

    EXPECT_TRUE (kit::recordedTick (f, recorder).isEmpty()); // the position stands

    // At 1/16, beat 0.1 is 0.4 sixteenths, which is step 0, and beat 0.35 is 1.4, which is step 1.
    // So each playhead moves by exactly one cell.
    p.currentBeat = 0.35; // one step on in every lane
    const auto painted = kit::recordedTick (f, recorder);
    ASSERT_FALSE (painted.isEmpty());
    juce::RectangleList<int> lanes;
    for (auto* lane : f.panel.laneViews)
        lanes.add (kit::boundsIn (f.content, *lane));
    // Every requested rectangle must lie inside a lane view in content coordinates, so a repaint
    // of the whole panel would fail here.
    for (const auto& r : painted)
        EXPECT_TRUE (lanes.containsRectangle (r)) << r.toString();
    // area merges overlaps first, so a cell requested twice counts once. The bounds are 3 lanes x
    // 2 cells x 12 x 20 = 1440 at most, and 3 x 2 x 11 x 20 = 1320 at least.
    const int area = kit::RepaintRecorder::area (painted);
    // Two cells of 12.25 x 20 (11 or 12 x 20 once rounded out) per lane.
    EXPECT_LE (area, 3 * 2 * 12 * 20);
    EXPECT_GE (area, 3 * 2 * 11 * 20);
    // The figure is stored as a test property and printed, so each run reports it.
    RecordProperty ("repaintedAreaPerTick", area);
    std::cout << "[ figure ] clock tick repaints " << area << " square units (content 1280 x 820 = 1049600)\n";

    // Returns the clock and the beat to idle values before the fixture ends.
    p.clockRunning = false;
    p.currentBeat = 0.0;
}

// Colour probes in the painted content: the first lane's hit and empty cells.
TEST (RytmPanel, LaneCellsInThePaintedContent)
{
    Rytm f;
    auto& p = f.processor;
    // Lane 1 has 4 steps, 1 hit and no rotation, so cell 0 is the hit, drawn in the rhythm colour,
    // and cells 1 and 3 are empty, drawn in the line colour.
    p.setParam (slg4::pid::eu (1).steps, 4.0f);
    p.setParam (slg4::pid::eu (1).hits, 1.0f);
    p.setParam (slg4::pid::eu (1).rot, 0.0f);
    p.setParam (slg4::pid::eu (1).on, 1.0f);
    p.setParam (slg4::pid::magi, 0.0f);
    const auto image = f.paint();
    const auto lane = kit::boundsIn (f.content, *f.panel.laneViews[0]);
    const auto at = [&] (int cell)
    {
        // cellBounds gets the lane's own width and height, so its centre is offset by the lane's
        // origin within the content image.
        const auto c = LaneView::cellBounds (cell, 4, (float) lane.getWidth(), (float) lane.getHeight()).getCentre();
        return image.getPixelAt (lane.getX() + (int) c.x, lane.getY() + (int) c.y);
    };
    // The colours are compared exactly, with no tolerance.
    EXPECT_EQ (at (0), juce::Colour (0xffe0c14f));
    EXPECT_EQ (at (1), juce::Colour (0xff2c2f32));
    EXPECT_EQ (at (3), juce::Colour (0xff2c2f32));
}

// The column headings stand in the muted colour over the first lane's widgets, and
// nothing is drawn between them where no heading belongs.
TEST (RytmPanel, HeadingsStandOverTheirColumns)
{
    Rytm f;
    const juce::Colour muted { 0xff8b8e91 }, panel { 0xff1a1c1e };
    constexpr int kLarge = 4;
    // The headings are checked at the design width and at 660, where some columns may shrink.
    for (int width : { 720, 660 })
    {
        f.panel.setSize (width, 170);
        const auto image = kit::paint (f.panel);
        const auto large = kit::paint (f.panel, (float) kLarge); // glyph cores take the heading's colour
        const juce::Component* columns[] = { f.panel.laneViews[0], f.panel.stepsBars[0], f.panel.hitsBars[0],
                                             f.panel.rotBars[0],   f.panel.rateBoxes[0], f.panel.decayBars[0] };
        for (auto* c : columns)
        {
            if (c->getWidth() < 24)
                continue; // a column squeezed out by a narrow panel has no room for its heading
            // Starts from the body colour and keeps the brightest pixel found in design rows
            // 18..29 across the column. If no heading is drawn, it stays body colour and fails the
            // muted check.
            juce::Colour brightest = panel;
            for (int y = 18 * kLarge; y < 30 * kLarge; ++y)
                for (int x = c->getX() * kLarge; x < c->getRight() * kLarge; ++x)
                    if (large.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                        brightest = large.getPixelAt (x, y);
            EXPECT_TRUE (kit::near (brightest, muted))
                << width << " at x " << c->getX() << ": " << brightest.toString();
        }
        // Between the lane view and the steps column nothing is drawn.
        for (int y = 18; y < 30; ++y)
            for (int x = f.panel.laneViews[0]->getRight() - 2; x < f.panel.stepsBars[0]->getX(); ++x)
                EXPECT_EQ (image.getPixelAt (x, y), panel) << x << "," << y;
    }
}
