/*
 * Tests the modulation panel as the editor builds it through EditorFixture. It covers the design's
 * pixel layout, the items of the slot boxes, the binding in both directions between each slot row
 * and its mod(n) parameters, row colours and dimming, the clear button, double-click reset on
 * amount bars, and tile drops on every target knob landing in the matrix. Mod empties all 16
 * sources first, so each test starts from an unrouted matrix and drops fill slot 1 first. Colours
 * and alpha are read only after f.tick(), which lets the panel pick up parameter writes, while box
 * texts are read straight after the write.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "ParamIds.h"
#include "Patch.h"
#include "panels/FilterPanel.h"
#include "panels/ModPanel.h"

// The modulation panel: tiles, slot rows, "Rensa", and the rows' colours and dimming.
namespace
{
using kit::Box;
using kit::raw;

// The design's layout of the 640 x 240 panel.
constexpr int kTileW = 64, kTileH = 18, kTilePitch = 68, kTileRowY[2] = { 34, 55 };
// Slot rows stack 19 px apart from y 77, eight per column: slot k + 1 sits at y 77 + 19 * (k % 8).
// Slot 9 therefore starts the right column back at y 77, 314 px to the right of slot 1.
constexpr int kSlotY0 = 77, kSlotPitch = 19;
// The amount bar is 1 px lower and 2 px shorter than the boxes beside it, which is why its y is
// checked as the row's y + 1.
constexpr Box kSlot1Src { 31, 77, 88, 18 }, kSlot1Dst { 121, 77, 98, 18 }, kSlot1Amt { 222, 78, 90, 16 };
constexpr Box kSlot9Src { 345, 77, 88, 18 }, kSlot9Dst { 435, 77, 98, 18 }, kSlot9Amt { 536, 78, 90, 16 };
constexpr Box kClear { 544, 7, 56, 22 };
constexpr Box kDice { 606, 7, 22, 22 };
// This is the alpha of a row's destination box and amount bar when the slot has no source:
// 115/255, about 0.451.
constexpr float kDimmed = 115.0f / 255.0f;

struct Mod : EditorFixture
{
    ModPanel& panel = content.modPanel;
    Mod()
    {
        for (int n = 1; n <= 16; ++n)
            processor.setParam (slg4::pid::mod (n).src, 0.0f);
    }
};
} // namespace

TEST (ModPanel, LayoutOfTheDesign)
{
    Mod f;
    ASSERT_EQ (f.panel.getWidth(), 640);
    ASSERT_EQ (f.panel.getHeight(), 240);
    ASSERT_EQ (f.panel.tiles.size(), 18);
    // Tiles fill two rows of nine, 68 px apart from x 12: for example, tile 10 sits at (80, 55).
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (f.panel.tiles[i]->getBounds(),
                   (juce::Rectangle<int> { 12 + (i % 9) * kTilePitch, kTileRowY[i / 9], kTileW, kTileH }))
            << "tile " << i;
    EXPECT_EQ (f.panel.srcBoxes[0]->getBounds(), kSlot1Src.rect());
    EXPECT_EQ (f.panel.dstBoxes[0]->getBounds(), kSlot1Dst.rect());
    EXPECT_EQ (f.panel.amountBars[0]->getBounds(), kSlot1Amt.rect());
    EXPECT_EQ (f.panel.srcBoxes[8]->getBounds(), kSlot9Src.rect());
    EXPECT_EQ (f.panel.dstBoxes[8]->getBounds(), kSlot9Dst.rect());
    EXPECT_EQ (f.panel.amountBars[8]->getBounds(), kSlot9Amt.rect());
    for (int k = 0; k < 16; ++k)
    {
        const int y = kSlotY0 + kSlotPitch * (k % 8);
        EXPECT_EQ (f.panel.srcBoxes[k]->getY(), y) << "slot " << k + 1;
        EXPECT_EQ (f.panel.dstBoxes[k]->getX(), k < 8 ? 121 : 435) << "slot " << k + 1;
        EXPECT_EQ (f.panel.amountBars[k]->getY(), y + 1) << "slot " << k + 1;
    }
    EXPECT_EQ (f.panel.clearButton.getBounds(), kClear.rect());
    EXPECT_EQ (f.panel.dice.getBounds(), kDice.rect());
}

TEST (ModPanel, TilesAndBoxItems)
{
    Mod f;
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (f.panel.tiles[i]->index, i);
    auto& src = *f.panel.srcBoxes[0];
    // There are nineteen source items: "-" for no source, then one per tile, so item index 18 is
    // the last of the eighteen sources.
    ASSERT_EQ (src.getNumItems(), 19);
    EXPECT_EQ (src.getItemText (0), "-");
    EXPECT_EQ (src.getItemText (18), "Rytm 3");
    auto& dst = *f.panel.dstBoxes[0];
    ASSERT_EQ (dst.getNumItems(), 16);
    EXPECT_EQ (dst.getItemText (15), "Fin");
    EXPECT_EQ (f.panel.clearButton.getButtonText(), "Rensa");
    EXPECT_TRUE (f.panel.clearButton.getTooltip().isNotEmpty());
    EXPECT_EQ (f.panel.title, "MOD-MATRIS");
    EXPECT_TRUE (f.panel.subtitle.isEmpty());
}

TEST (ModPanel, RowsWriteAndFollowTheirSlot)
{
    Mod f;
    auto& p = f.processor;
    kit::choose (*f.panel.srcBoxes[4], 19); // item 19: "Rytm 3", choice 18
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (5).src), 18.0f);
    kit::choose (*f.panel.srcBoxes[4], 1); // "-": no source
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (5).src), 0.0f);
    kit::choose (*f.panel.dstBoxes[15], 16); // "Fin": destination 15
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (16).dst), (float) slg4::dstFine);
    f.panel.amountBars[11]->setValue (-0.4, juce::sendNotificationSync);
    EXPECT_NEAR (raw (p, slg4::pid::mod (12).amt), -0.4f, 1.0e-4f);

    // Writes made on the processor side reach the row without a tick. The source box shows the
    // text of choice srcRandom + 1, and the destination box selects id dst + 1, since ids run one
    // above the value.
    p.setParam (slg4::pid::mod (7).src, (float) (slg4::srcRandom + 1));
    p.setParam (slg4::pid::mod (7).dst, (float) slg4::dstCutoff);
    p.setParam (slg4::pid::mod (7).amt, 0.65f);
    EXPECT_EQ (f.panel.srcBoxes[6]->getText(), "Slump");
    EXPECT_EQ (f.panel.dstBoxes[6]->getSelectedId(), slg4::dstCutoff + 1);
    EXPECT_NEAR (f.panel.amountBars[6]->getValue(), 0.65, 1.0e-4);
}

TEST (ModPanel, BarsTakeTheirSourcesColourAndDimWithoutOne)
{
    Mod f;
    auto& p = f.processor;
    struct Case
    {
        int choice;
        juce::uint32 colour;
    };
    const Case cases[] = {
        { 1, 0xffff8a1f },  { 4, 0xffff8a1f },  // LFOs
        { 5, 0xff4fd1e0 },  { 7, 0xff4fd1e0 },  // envelopes
        { 8, 0xffb9b6ae },  { 10, 0xffb9b6ae }, // velocity, key, mod wheel
        { 11, 0xffe56b5c }, { 14, 0xffe56b5c }, // macros
        { 15, 0xffb58cf0 },                     // "Slump"
        { 16, 0xffe0c14f }, { 18, 0xffe0c14f }, // rhythms
        { 0, 0xff8b8e91 },                      // none
    };
    for (const auto& c : cases)
    {
        p.setParam (slg4::pid::mod (3).src, (float) c.choice);
        f.tick();
        const auto track = f.panel.amountBars[2]->findColour (juce::Slider::trackColourId);
        EXPECT_EQ (track, juce::Colour (c.colour).withAlpha ((juce::uint8) 0x8c)) << "source " << c.choice;
        // Only a slot without a source dims its destination box and amount bar. The source box
        // keeps full alpha in every case.
        const float alpha = c.choice == 0 ? kDimmed : 1.0f;
        EXPECT_FLOAT_EQ (f.panel.dstBoxes[2]->getAlpha(), alpha) << "source " << c.choice;
        EXPECT_FLOAT_EQ (f.panel.amountBars[2]->getAlpha(), alpha) << "source " << c.choice;
        EXPECT_FLOAT_EQ (f.panel.srcBoxes[2]->getAlpha(), 1.0f);
    }
}

TEST (ModPanel, RensaClearsEverySourceAndKeepsTheRoutes)
{
    Mod f;
    auto& p = f.processor;
    for (int n = 1; n <= 16; ++n)
    {
        // Every slot gets a source, destination n % 16 and amount -0.9 + 0.1 n. Slot 4, for
        // example, has destination 4 and amount -0.5, the values that come back at the end.
        p.setParam (slg4::pid::mod (n).src, (float) (1 + n % 18));
        p.setParam (slg4::pid::mod (n).dst, (float) (n % 16));
        p.setParam (slg4::pid::mod (n).amt, -0.9f + 0.1f * (float) n);
    }
    f.tick();
    // Slot 6 has source 7, so its bar starts undimmed.
    EXPECT_FLOAT_EQ (f.panel.amountBars[5]->getAlpha(), 1.0f);

    kit::RepaintRecorder recorder (f.content);
    kit::click (f.panel.clearButton);
    const auto painted = recorder.flush();
    EXPECT_TRUE (painted.containsRectangle (f.content.getLocalBounds())); // the whole content at once
    for (int n = 1; n <= 16; ++n)
    {
        EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (n).src), 0.0f) << n;
        EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (n).dst), (float) (n % 16)) << n;
        EXPECT_NEAR (raw (p, slg4::pid::mod (n).amt), -0.9f + 0.1f * (float) n, 1.0e-5f) << n;
        EXPECT_EQ (f.panel.srcBoxes[n - 1]->getText(), "-");
    }
    f.tick();
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_FLOAT_EQ (f.panel.dstBoxes[k]->getAlpha(), kDimmed);
        EXPECT_FLOAT_EQ (f.panel.amountBars[k]->getAlpha(), kDimmed);
    }
    // Choosing a source again brings back the old route.
    kit::choose (*f.panel.srcBoxes[3], 3);
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (4).dst), 4.0f);
    EXPECT_NEAR (raw (p, slg4::pid::mod (4).amt), -0.5f, 1.0e-5f);

    // With no source anywhere it still clears and repaints.
    kit::click (f.panel.clearButton);
    kit::click (f.panel.clearButton);
    EXPECT_TRUE (recorder.flush().containsRectangle (f.content.getLocalBounds()));
}

TEST (ModPanel, DoubleClickOnAnAmountBarSetsZero)
{
    Mod f;
    auto& p = f.processor;
    p.setParam (slg4::pid::mod (2).amt, 0.8f);
    auto& bar = *f.panel.amountBars[1];
    bar.mouseDoubleClick (kit::mouseAt (bar, { 20.0f, 8.0f }, 2));
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (2).amt), 0.0f);
}

// Any tile dropped on any modulation-target knob of the window routes its source there
// in the first free slot; at the next poll the matrix row shows the route and the
// knob is repainted (its rings).
TEST (ModPanel, EveryTileOnEveryTargetKnobShowsInTheMatrix)
{
    Mod f;
    auto& p = f.processor;
    // Knobs with dst below 0 take no source, so only the others count as targets, and at least ten
    // are expected in the window.
    juce::Array<ModKnob*> targets;
    for (auto* k : kit::all<ModKnob> (f.content))
        if (k->dst >= 0)
            targets.add (k);
    ASSERT_GE (targets.size(), 10);

    kit::RepaintRecorder recorder (f.content);
    int slot = 0; // the slot the next drop fills; all are cleared when full
    for (auto* tile : f.panel.tiles)
        for (auto* target : targets)
        {
            // After 16 drops every slot is used, so the sources are cleared and a tick is run to
            // leave slot 1 free for the next drop.
            if (slot == 16)
            {
                for (int n = 1; n <= 16; ++n)
                    p.setParam (slg4::pid::mod (n).src, 0.0f);
                f.tick();
                slot = 0;
            }
            const juce::DragAndDropTarget::SourceDetails details { juce::String ("src:") + juce::String (tile->index),
                                                                   tile,
                                                                   {} };
            ASSERT_TRUE (target->isInterestedInDragSource (details));
            target->itemDropped (details);
            const auto painted = kit::recordedTick (f, recorder);
            const auto where = "tile " + juce::String (tile->index) + " on destination " + juce::String (target->dst);
            // Tile index i is source choice i + 1 and source box id i + 2; destination d is
            // destination box id d + 1.
            EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (slot + 1).src), (float) (tile->index + 1)) << where;
            EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (slot + 1).dst), (float) target->dst) << where;
            EXPECT_EQ (f.panel.srcBoxes[slot]->getSelectedId(), tile->index + 2) << where;
            EXPECT_EQ (f.panel.dstBoxes[slot]->getSelectedId(), target->dst + 1) << where;
            EXPECT_FLOAT_EQ (f.panel.amountBars[slot]->getAlpha(), 1.0f) << where;
            EXPECT_TRUE (painted.containsRectangle (kit::boundsIn (f.content, *target))) << where;
            ++slot;
        }
}

TEST (ModPanel, ARouteThatExistsOrAFullMatrixChangesNothing)
{
    Mod f;
    auto& p = f.processor;
    ModKnob* cutoff = nullptr;
    for (auto* k : kit::all<ModKnob> (f.content))
        if (k->dst == slg4::dstCutoff)
            cutoff = k;
    ASSERT_NE (cutoff, nullptr);
    // The lambda passes the tile whose index equals the source value, then ticks so the row shows
    // the result.
    const auto drop = [&] (int source)
    {
        cutoff->itemDropped ({ juce::String ("src:") + juce::String (source), f.panel.tiles[source], {} });
        f.tick();
    };
    drop (slg4::srcLfo2);
    drop (slg4::srcLfo2); // the same route again
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (1).src), (float) (slg4::srcLfo2 + 1));
    EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (2).src), 0.0f);
    // Slot 2's source box still shows id 1, the "-" item, so the duplicate took no slot.
    EXPECT_EQ (f.panel.srcBoxes[1]->getSelectedId(), 1);

    for (int n = 1; n <= 16; ++n)
        p.setParam (slg4::pid::mod (n).src, (float) (1 + (n % 4)));
    f.tick();
    drop (slg4::srcRytm3); // no free slot
    for (int n = 1; n <= 16; ++n)
        EXPECT_FLOAT_EQ (raw (p, slg4::pid::mod (n).src), (float) (1 + (n % 4))) << n;
}
