/*
 * Each test builds an EditorFixture and reads its effects panel through a table of seven knobs,
 * each row holding a member pointer, parameter id, caption, arc colour, modulation destination and
 * grid cell. The tests walk that table, so adding or moving a knob means changing only its row.
 * Knob bounds come from the row and column together with the layout constants, and the delay-time
 * combo box is checked by its item texts, ids and the parameter it writes. A knob turn must
 * repaint only that knob. The English test depends on captions being read when the panel is built.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "LanguageTestSupport.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "panels/FxPanel.h"

// The effects panel against its design: places, bindings, captions, arc colours, the
// echo-time box, the level knob as the only modulation target, and its dice.
using kit::raw;

namespace
{
namespace pid = slg4::pid;

// Design places of a 270 x 240 effects panel.
const juce::Rectangle<int> kDice { 236, 7, 22, 22 }, kDelayBox { 136, 162, 57, 24 };
// A knob's cell is kColW wide and kRowH high, and its x is 12 + kColW * column, so column 3 starts
// at 12 + 3 * 61 = 195.
constexpr int kColW = 61, kRow1Y = 36, kRow2Y = 130, kRowH = 88;

// A dst of -1 means the knob takes no modulation; the captions test expects a knob to accept a
// modulation drag exactly when dst >= 0.
struct KnobRow
{
    ModKnob FxPanel::*knob;
    const char* id;
    const char* caption; // UTF-8
    juce::Colour fill;
    int dst, row, column;
};

// Row 1 has no entry in column 2; that cell spans x 134 to 195 and holds the delay box at x 136,
// centred in the 88-high row at 130 + (88 - 24) / 2 = 162.
const KnobRow kKnobs[] = {
    { &FxPanel::distKnob, pid::dist, "Dist", SlgColours::sodium, -1, 0, 0 },
    { &FxPanel::chorusKnob, pid::chorus, "Chorus", SlgColours::cold, -1, 0, 1 },
    { &FxPanel::delayMixKnob, pid::delayMix, "Eko", SlgColours::cold, -1, 0, 2 },
    { &FxPanel::delayFbKnob, pid::delayFb, "\xc3\x85terkoppl.", SlgColours::cold, -1, 0, 3 },
    { &FxPanel::revMixKnob, pid::revMix, "Rum", SlgColours::concrete, -1, 1, 0 },
    { &FxPanel::revSizeKnob, pid::revSize, "Storlek", SlgColours::concrete, -1, 1, 1 },
    { &FxPanel::levelKnob, pid::level, "Volym", juce::Colour (0xfff2efe8), slg4::dstVolume, 1, 3 },
};
} // namespace

TEST (FxPanel, PlacesMatchTheDesign)
{
    EditorFixture c;
    auto& f = c.content.fxPanel;
    ASSERT_EQ (f.getWidth(), 270);
    ASSERT_EQ (f.getHeight(), 240);
    EXPECT_EQ (f.dice.getBounds(), kDice);
    EXPECT_EQ (f.delayTimeBox.getBounds(), kDelayBox);
    // Each row's expected bounds are rebuilt from its cell, e.g. revSize at row 1, column 1 gives
    // (12 + 61, 130, 61, 88) = (73, 130, 61, 88).
    for (const auto& k : kKnobs)
        EXPECT_EQ ((f.*(k.knob)).getBounds(),
                   juce::Rectangle<int> (12 + kColW * k.column, k.row == 0 ? kRow1Y : kRow2Y, kColW, kRowH))
            << k.id;
}

TEST (FxPanel, LowPanelGivesTheRowsWhatIsLeft)
{
    EditorFixture c;
    auto& f = c.content.fxPanel;
    f.setSize (270, 150); // 114 below the title row: row 1 takes 88, the gap 6, row 2 the last 20
    EXPECT_EQ (f.distKnob.getBounds(), juce::Rectangle<int> (12, 36, 61, 88));
    // Row 2 still starts at 36 + 88 + 6 = 130 but keeps only the 20 pixels left above the 150-high
    // bottom edge, while its width stays 61.
    EXPECT_EQ (f.levelKnob.getBounds(), juce::Rectangle<int> (195, 130, 61, 20));
    EXPECT_EQ (f.delayTimeBox.getBounds(), juce::Rectangle<int> (136, 128, 57, 24)); // centred on a 20-high row
}

TEST (FxPanel, CaptionsColoursDestinationsAndBox)
{
    EditorFixture c;
    auto& f = c.content.fxPanel;
    EXPECT_EQ (f.title, "FX");
    EXPECT_TRUE (f.dice.isVisible());
    for (const auto& k : kKnobs)
    {
        const auto& knob = f.*(k.knob);
        SCOPED_TRACE (k.id);
        EXPECT_EQ (knob.label, juce::String::fromUTF8 (k.caption));
        EXPECT_EQ (knob.dst, k.dst);
        EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), k.fill);
    }
    // Item ids run from 1, one above the index, because a combo box id of 0 means no selection.
    const juce::StringArray times { "1/16", "1/8", "3/16", "1/4", "3/8", "1/2" };
    ASSERT_EQ (f.delayTimeBox.getNumItems(), times.size());
    for (int i = 0; i < times.size(); ++i)
    {
        EXPECT_EQ (f.delayTimeBox.getItemText (i), times[i]);
        EXPECT_EQ (f.delayTimeBox.getItemId (i), i + 1);
    }
    EXPECT_EQ (f.delayTimeBox.getTooltip(), "Eko-tid i takt");

    // A drag described as "src:0" with no source component; in the table only the level knob has a
    // destination, so only it must answer true.
    const juce::DragAndDropTarget::SourceDetails drag { juce::var ("src:0"), nullptr, {} };
    for (const auto& k : kKnobs)
        EXPECT_EQ ((f.*(k.knob)).isInterestedInDragSource (drag), k.dst >= 0) << k.id;
}

TEST (FxPanel, ControlsAndParametersFollowEachOtherBothWays)
{
    EditorFixture c;
    auto& f = c.content.fxPanel;
    for (const auto& k : kKnobs)
        kit::expectFollowsBothWays (c.processor, (f.*(k.knob)).slider, k.id);

    // The parameter holds the item index, so 3 shows the fourth text "1/4", and choosing id 5
    // ("3/8") writes index 4 back.
    c.processor.setParam (pid::delayTime, 3.0f);
    EXPECT_EQ (f.delayTimeBox.getText(), "1/4");
    f.delayTimeBox.setSelectedId (5, juce::sendNotificationSync); // "3/8"
    EXPECT_EQ ((int) raw (c.processor, pid::delayTime), 4);
}

TEST (FxPanel, KnobTurnRepaintsOnlyItsKnob)
{
    EditorFixture c;
    auto& f = c.content.fxPanel;
    kit::RepaintRecorder recorder (c.content);
    // Knobs from two rows and two colours; each turn must repaint nothing outside that knob's
    // bounds, shifted by the panel's position into the content's coordinates.
    for (auto* knob : { &f.chorusKnob, &f.levelKnob })
    {
        auto& s = knob->slider;
        s.setValue (s.getMinimum() + 0.42 * (s.getMaximum() - s.getMinimum()), juce::sendNotificationSync);
        EXPECT_TRUE (kit::within (recorder.flush(), knob->getBounds() + f.getPosition()));
    }
}

// The dice draws new effects but keeps the output level.
TEST (FxPanel, DiceRandomisesTheEffectsButNotTheLevel)
{
    EditorFixture c;
    // All six effects start at the same raw 0.123, so one comparison finds any that the dice
    // moved; the test needs only one to change.
    const char* const effects[] = { pid::dist, pid::chorus, pid::delayMix, pid::delayFb, pid::revMix, pid::revSize };
    for (const char* id : effects)
        c.processor.setParam (id, 0.123f);
    c.processor.setParam (pid::level, 0.456f);
    // Cutoff belongs to the filter panel, so checking it shows that the effects dice also leaves
    // other sections alone, not just the level.
    c.processor.setParam (pid::cutoff, 1234.0f);

    c.content.fxPanel.dice.onClick();

    int changed = 0;
    for (const char* id : effects)
        changed += std::abs (raw (c.processor, id) - 0.123f) > 1.0e-4f ? 1 : 0;
    EXPECT_GT (changed, 0);
    EXPECT_NEAR (raw (c.processor, pid::level), 0.456f, 1.0e-4f);
    EXPECT_NEAR (raw (c.processor, pid::cutoff), 1234.0f, 1.0f);
}

// The feedback caption and the box's tooltip are put into the active language when built.
TEST (FxPanel, BuiltWithEnglishActive)
{
    LanguageScope flags;
    flags.engelska();
    EditorFixture c;
    auto& f = c.content.fxPanel;
    EXPECT_EQ (f.delayFbKnob.label, "Feedback");
    EXPECT_EQ (f.delayTimeBox.getTooltip(), "Echo time in tempo");
    EXPECT_EQ (f.revMixKnob.label, "Rum"); // translated when painted
}
