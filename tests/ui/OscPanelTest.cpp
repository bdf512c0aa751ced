/*
 * Tests both oscillator panels of the editor built by EditorFixture against their design. The
 * kKnobs table drives most checks through member pointers. Each row names a knob of OscPanel, the
 * OscIds field of its parameter, its caption, its destination on A and on B, and its grid cell,
 * and idOf turns the field into the parameter id for one oscillator. Repaint tests flush a
 * kit::RepaintRecorder once to drop the setup's repaints, then compare later flushes with
 * panel-relative bounds shifted by the panel's position.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "LanguageTestSupport.h"
#include "Names.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "panels/OscPanel.h"

// The oscillator panels against their design: places, bindings both ways, captions,
// colours and modulation destinations, the dimming and wave-view refresh rules, what a
// knob turn repaints, and the panel dice.
using kit::Box;
using kit::raw;

namespace
{
// Design places of a 444 x 300 oscillator panel, relative to the panel.
constexpr Box kDice { 410, 7, 22, 22 };
constexpr Box kOn { 78, 7, 50, 22 };
constexpr Box kTableBox { 12, 36, 140, 24 };
constexpr Box kWarpBox { 160, 36, 120, 24 };
constexpr Box kWave { 12, 66, 420, 82 };
// Column c starts at x 12 + 70c, row 0 at y 152 and row 1 at y 226, and each cell is 70 x 74. Sub,
// at column 4, thus lies at x 292.
constexpr int kRow1Y = 152, kRow2Y = 226, kRowH = 74, kColW = 70;

// Index 0 is A; any other index gives B.
OscPanel& panel (SlingrevContent& c, int index) { return index == 0 ? c.oscPanelA : c.oscPanelB; }

struct KnobRow
{
    // This member pointer is applied as p.*(k.knob) to either panel.
    ModKnob OscPanel::*knob;
    const juce::String slg4::pid::OscIds::*field; // nullptr: sub and noise
    const char* caption;                          // UTF-8
    int dstA, dstB;                               // -1: takes no source
    // The grid cell is 0-based and is used with the row and column constants above.
    int row, column;
};

// The dial table of the design; "Nivå" is the only caption translated at build time.
const KnobRow kKnobs[] = {
    { &OscPanel::posKnob, &slg4::pid::OscIds::pos, "Position", slg4::dstAPos, slg4::dstBPos, 0, 0 },
    { &OscPanel::warpAmtKnob, &slg4::pid::OscIds::warpAmt, "Varp", slg4::dstAWarp, slg4::dstBWarp, 0, 1 },
    { &OscPanel::levelKnob, &slg4::pid::OscIds::level, "Niv\xc3\xa5", slg4::dstALevel, slg4::dstBLevel, 0, 2 },
    { &OscPanel::octKnob, &slg4::pid::OscIds::oct, "Oktav", -1, -1, 0, 3 },
    { &OscPanel::semiKnob, &slg4::pid::OscIds::semi, "Halvton", slg4::dstAPitch, slg4::dstBPitch, 0, 4 },
    { &OscPanel::fineKnob, &slg4::pid::OscIds::fine, "Fin", slg4::dstFine, -1, 0, 5 },
    { &OscPanel::uniKnob, &slg4::pid::OscIds::uni, "Unison", -1, -1, 1, 0 },
    { &OscPanel::detuneKnob, &slg4::pid::OscIds::detune, "Detune", -1, -1, 1, 1 },
    { &OscPanel::blendKnob, &slg4::pid::OscIds::blend, "Blend", -1, -1, 1, 2 },
    { &OscPanel::widthKnob, &slg4::pid::OscIds::width, "Bredd", -1, -1, 1, 3 },
};

// Resolves the row's field on the ids of one oscillator. Every row of kKnobs has a field, so the
// member pointer is never null here.
juce::String idOf (const KnobRow& k, int osc) { return slg4::pid::osc (osc).*(k.field); }

// Gives the repaint tests a known start: oscillator on, table 0 and position 0.25, the values the
// wave view is later found to have drawn.
void plainOsc (SlingrevProcessor& p, int osc)
{
    const auto& ids = slg4::pid::osc (osc);
    p.setParam (ids.on, 1.0f);
    p.setParam (ids.table, 0.0f);
    p.setParam (ids.pos, 0.25f);
}
} // namespace

TEST (OscPanel, PlacesMatchTheDesign)
{
    EditorFixture c;
    for (int osc : { 0, 1 })
    {
        SCOPED_TRACE (osc == 0 ? "A" : "B");
        auto& p = panel (c.content, osc);
        ASSERT_EQ (p.getWidth(), 444);
        ASSERT_EQ (p.getHeight(), 300);
        EXPECT_EQ (p.dice.getBounds(), kDice.rect());
        EXPECT_EQ (p.onButton.getBounds(), kOn.rect());
        EXPECT_EQ (p.tableBox.getBounds(), kTableBox.rect());
        EXPECT_EQ (p.warpBox.getBounds(), kWarpBox.rect());
        EXPECT_EQ (p.waveView.getBounds(), kWave.rect());
        // Sub and noise sit in row 1, columns 4 and 5, beside the four row-1 knobs of the table.
        // Their places are checked on A too, although A does not show them.
        for (const auto& k : kKnobs)
            EXPECT_EQ ((p.*(k.knob)).getBounds(),
                       juce::Rectangle<int> (12 + kColW * k.column, k.row == 0 ? kRow1Y : kRow2Y, kColW, kRowH))
                << k.caption;
        EXPECT_EQ (p.subKnob.getBounds(), juce::Rectangle<int> (12 + 4 * kColW, kRow2Y, kColW, kRowH));
        EXPECT_EQ (p.noiseKnob.getBounds(), juce::Rectangle<int> (12 + 5 * kColW, kRow2Y, kColW, kRowH));
    }
}

// A panel narrower than its margins gets a working area and knob columns of width 0.
TEST (OscPanel, NarrowPanelGetsEmptyColumns)
{
    EditorFixture c;
    auto& p = c.content.oscPanelB;
    // The dice follows the right edge at width - 34, so 444 gives 410 and 20 gives -14. Sizes that
    // would go negative are clamped to 0.
    p.setSize (20, 120);
    EXPECT_EQ (p.tableBox.getWidth(), 0);
    EXPECT_EQ (p.waveView.getWidth(), 0);
    EXPECT_EQ (p.posKnob.getWidth(), 0);
    EXPECT_EQ (p.noiseKnob.getWidth(), 0);
    // 120 high: boxes 24, gap 6, wave 82 (to y 148), and the knob rows get what is left: nothing.
    EXPECT_EQ (p.waveView.getBounds(), juce::Rectangle<int> (12, 66, 0, 54));
    EXPECT_EQ (p.posKnob.getHeight(), 0);
    EXPECT_EQ (p.dice.getBounds(), juce::Rectangle<int> (-14, 7, 22, 22));
}

TEST (OscPanel, TitlesCaptionsColoursAndDestinations)
{
    EditorFixture c;
    for (int osc : { 0, 1 })
    {
        SCOPED_TRACE (osc == 0 ? "A" : "B");
        auto& p = panel (c.content, osc);
        EXPECT_EQ (p.title, osc == 0 ? "OSC A" : "OSC B");
        EXPECT_TRUE (p.dice.isVisible());
        EXPECT_EQ (p.onButton.getButtonText(), juce::String::fromUTF8 ("P\xc3\xa5"));
        // A's dials fill in sodium, B's in cold.
        const auto fill = osc == 0 ? SlgColours::sodium : SlgColours::cold;
        for (const auto& k : kKnobs)
        {
            const auto& knob = p.*(k.knob);
            SCOPED_TRACE (k.caption);
            EXPECT_EQ (knob.label, juce::String::fromUTF8 (k.caption));
            EXPECT_EQ (knob.dst, osc == 0 ? k.dstA : k.dstB);
            EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), fill);
            EXPECT_EQ (knob.getParentComponent(), &p);
            EXPECT_TRUE (knob.isVisible());
        }
        // Table ids start at 1, one above the item index, while the parameter holds the index (see
        // the table checks in the binding test).
        EXPECT_EQ (p.tableBox.getNumItems(), 12);
        EXPECT_EQ (p.tableBox.getItemText (0), "Analog");
        EXPECT_EQ (p.tableBox.getItemId (0), 1);
        EXPECT_EQ (p.warpBox.getNumItems(), 7);
        EXPECT_EQ (p.warpBox.getItemText (0), "Ingen");
    }

    // Sub and noise show on B only, with the concrete arc and their destinations.
    auto& a = c.content.oscPanelA;
    // A holds the sub and noise knobs without adding them to itself, and without attaching sub to
    // a parameter.
    EXPECT_EQ (a.subKnob.getParentComponent(), nullptr);
    EXPECT_EQ (a.noiseKnob.getParentComponent(), nullptr);
    EXPECT_EQ (a.subKnob.attachment, nullptr);
    auto& b = c.content.oscPanelB;
    for (auto [knob, caption, dst] : { std::tuple { &b.subKnob, "Sub", (int) slg4::dstSub },
                                       std::tuple { &b.noiseKnob, "Brus", (int) slg4::dstNoise } })
    {
        EXPECT_EQ (knob->getParentComponent(), &b);
        EXPECT_TRUE (knob->isVisible());
        EXPECT_EQ (knob->label, caption);
        EXPECT_EQ (knob->dst, dst);
        EXPECT_EQ (knob->slider.findColour (juce::Slider::rotarySliderFillColourId), SlgColours::concrete);
    }
}

// A source tile's drag is taken by the knobs that stand for a destination, and only by them.
TEST (OscPanel, OnlyDestinationKnobsTakeASource)
{
    EditorFixture c;
    const juce::DragAndDropTarget::SourceDetails drag { juce::var ("src:3"), nullptr, {} };
    // The drag reaches A's fine knob but not B's, whose row has -1 for B. The oct, uni, detune,
    // blend and width knobs take no source on either panel.
    EXPECT_TRUE (c.content.oscPanelA.fineKnob.isInterestedInDragSource (drag));
    EXPECT_TRUE (c.content.oscPanelB.semiKnob.isInterestedInDragSource (drag));
    for (auto* k : { &c.content.oscPanelB.fineKnob, &c.content.oscPanelB.octKnob, &c.content.oscPanelB.uniKnob,
                     &c.content.oscPanelB.detuneKnob, &c.content.oscPanelB.blendKnob, &c.content.oscPanelB.widthKnob,
                     &c.content.oscPanelA.octKnob })
        EXPECT_FALSE (k->isInterestedInDragSource (drag));
}

TEST (OscPanel, ControlsAndParametersFollowEachOtherBothWays)
{
    EditorFixture c;
    for (int osc : { 0, 1 })
    {
        auto& p = panel (c.content, osc);
        const auto& ids = slg4::pid::osc (osc);
        for (const auto& k : kKnobs)
        {
            SCOPED_TRACE (idOf (k, osc));
            auto& slider = (p.*(k.knob)).slider;
            const auto* param = c.processor.apvts.getParameter (idOf (k, osc));
            ASSERT_NE (param, nullptr);
            const auto range = param->getNormalisableRange();

            // Parameter to control.
            const float v1 = range.convertFrom0to1 (0.3f);
            c.processor.setParam (idOf (k, osc), v1);
            EXPECT_NEAR (slider.getValue(), raw (c.processor, idOf (k, osc)), 1.0e-4);
            // Control to parameter.
            const float v2 = range.snapToLegalValue (range.convertFrom0to1 (0.8f));
            slider.setValue (v2, juce::sendNotificationSync);
            EXPECT_NEAR (raw (c.processor, idOf (k, osc)), v2, 1.0e-3f * (range.end - range.start));
        }

        // Box indices equal the parameter values of table and warp, in both directions.
        c.processor.setParam (ids.table, 5.0f);
        EXPECT_EQ (p.tableBox.getSelectedItemIndex(), 5);
        p.tableBox.setSelectedItemIndex (9, juce::sendNotificationSync);
        EXPECT_EQ ((int) raw (c.processor, ids.table), 9);

        c.processor.setParam (ids.warp, 3.0f);
        EXPECT_EQ (p.warpBox.getSelectedItemIndex(), 3);
        p.warpBox.setSelectedItemIndex (6, juce::sendNotificationSync);
        EXPECT_EQ ((int) raw (c.processor, ids.warp), 6);

        c.processor.setParam (ids.on, 0.0f);
        EXPECT_FALSE (p.onButton.getToggleState());
        p.onButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_GT (raw (c.processor, ids.on), 0.5f);
    }

    // Sub and noise are checked on B only, where they are attached, using the plain values 0.37
    // and 0.61.
    for (auto [knob, id] : { std::pair { &c.content.oscPanelB.subKnob, slg4::pid::sub },
                             std::pair { &c.content.oscPanelB.noiseKnob, slg4::pid::noise } })
    {
        c.processor.setParam (id, 0.37f);
        EXPECT_NEAR (knob->slider.getValue(), raw (c.processor, id), 1.0e-4);
        knob->slider.setValue (0.61, juce::sendNotificationSync);
        EXPECT_NEAR (raw (c.processor, id), 0.61f, 1.0e-3f);
    }
}

TEST (OscPanel, OscillatorOffDimsItsTenDialsOnly)
{
    EditorFixture c;
    auto& b = c.content.oscPanelB;
    plainOsc (c.processor, 1);
    // Dimming follows the on parameter only when refresh() runs, so each change is followed by a
    // refresh before the alphas are read.
    b.refresh();
    for (const auto& k : kKnobs)
        EXPECT_EQ ((b.*(k.knob)).getAlpha(), 1.0f);

    c.processor.setParam (slg4::pid::osc (1).on, 0.0f);
    b.refresh();
    for (const auto& k : kKnobs)
        EXPECT_NEAR ((b.*(k.knob)).getAlpha(), 0.45f, 1.0f / 255.0f) << k.caption;
    for (juce::Component* other : std::initializer_list<juce::Component*> { &b.subKnob, &b.noiseKnob, &b.tableBox,
                                                                            &b.warpBox, &b.waveView, &b.onButton })
        EXPECT_EQ (other->getAlpha(), 1.0f);
    // The other oscillator is not touched.
    c.content.oscPanelA.refresh();
    EXPECT_EQ (c.content.oscPanelA.posKnob.getAlpha(), 1.0f);

    c.processor.setParam (slg4::pid::osc (1).on, 1.0f);
    b.refresh();
    for (const auto& k : kKnobs)
        EXPECT_EQ ((b.*(k.knob)).getAlpha(), 1.0f);
}

// In a real window: the refresh repaints the wave view when what it drew is stale and
// leaves it alone otherwise; a knob turn repaints inside its own panel only.
TEST (OscPanel, RefreshRepaintsTheWaveViewOnlyWhenStale)
{
    EditorFixture c;
    auto& a = c.content.oscPanelA;
    const auto& ids = slg4::pid::osc (0);
    plainOsc (c.processor, 0);
    kit::RepaintRecorder recorder (c.content);
    a.refresh();
    // The first flush drops the repaints of the initial refresh; after it, the view has drawn
    // table 0 at position 0.25.
    recorder.flush();
    ASSERT_EQ (a.waveView.lastTable, 0);
    ASSERT_NEAR (a.waveView.lastPos, 0.25f, 1.0e-6f);

    // The wave view's rectangle is converted into content coordinates, the space the recorder
    // works in.
    const auto wave = a.waveView.getBoundsInParent() + a.getPosition();

    a.refresh(); // nothing changed
    EXPECT_TRUE (recorder.flush().isEmpty());

    c.processor.setParam (ids.pos, 0.2515f); // within the tolerance: the knob repaints, the view does not
    a.refresh();
    auto painted = recorder.flush();
    EXPECT_FALSE (painted.intersects (wave)) << painted.getBounds().toString();
    // lastPos stays at 0.25 because a change of 0.0015 is below the view's tolerance, so the view
    // keeps what it drew.
    EXPECT_NEAR (a.waveView.lastPos, 0.25f, 1.0e-6f);

    // Dimmed and drawn: further ticks repaint nothing.
    c.processor.setParam (ids.on, 0.0f);
    a.refresh();
    recorder.flush();
    a.refresh();
    EXPECT_TRUE (recorder.flush().isEmpty());
    c.processor.setParam (ids.on, 1.0f);
    a.refresh();
    recorder.flush();

    struct Change
    {
        const juce::String* id;
        float value;
    };
    // Each change in turn either goes beyond the tolerance or flips the switch. So the view
    // repaints, the repaint stays inside panel A, and the view is current afterwards.
    for (const auto& ch :
         { Change { &ids.pos, 0.6f }, Change { &ids.table, 4.0f }, Change { &ids.on, 0.0f }, Change { &ids.on, 1.0f } })
    {
        SCOPED_TRACE (*ch.id);
        c.processor.setParam (*ch.id, ch.value);
        a.refresh();
        painted = recorder.flush();
        EXPECT_TRUE (painted.containsRectangle (wave)) << painted.getBounds().toString();
        EXPECT_TRUE (kit::within (painted, a.getBounds()));
        EXPECT_FALSE (a.waveView.isStale());
    }
}

TEST (OscPanel, KnobTurnRepaintsOnlyItsPanel)
{
    EditorFixture c;
    plainOsc (c.processor, 0);
    plainOsc (c.processor, 1);
    kit::RepaintRecorder recorder (c.content);
    c.content.oscPanelA.refresh();
    c.content.oscPanelB.refresh();
    recorder.flush();

    for (auto* knob :
         { &c.content.oscPanelA.detuneKnob, &c.content.oscPanelB.semiKnob, &c.content.oscPanelB.noiseKnob })
    {
        auto* p = static_cast<OscPanel*> (knob->getParentComponent());
        auto& s = knob->slider;
        // Moves each knob 37% along its range. The repaint must fit within that knob's bounds in
        // content coordinates.
        s.setValue (s.getMinimum() + 0.37 * (s.getMaximum() - s.getMinimum()), juce::sendNotificationSync);
        p->refresh();
        const auto painted = recorder.flush();
        EXPECT_TRUE (kit::within (painted, knob->getBounds() + p->getPosition()));
    }
}

// The table box repaints the view at once, before any refresh.
TEST (OscPanel, ChoosingATableRepaintsTheViewAtOnce)
{
    EditorFixture c;
    auto& b = c.content.oscPanelB;
    plainOsc (c.processor, 1);
    kit::RepaintRecorder recorder (c.content);
    b.refresh();
    recorder.flush();
    // Selecting index 7 repaints the view and updates lastTable with no call to refresh.
    b.tableBox.setSelectedItemIndex (7, juce::sendNotificationSync);
    const auto painted = recorder.flush();
    EXPECT_TRUE (painted.containsRectangle (b.waveView.getBounds() + b.getPosition()));
    EXPECT_EQ (b.waveView.lastTable, 7);
}

// Each oscillator's dice randomises that oscillator (B with sub and noise), nothing else.
TEST (OscPanel, DiceRandomisesItsOwnOscillator)
{
    EditorFixture c;
    for (int osc : { 0, 1 })
    {
        SCOPED_TRACE (osc);
        const auto& mine = slg4::pid::osc (osc);
        const auto& other = slg4::pid::osc (1 - osc);
        // Unusual values that a generated sound is most unlikely to repeat everywhere.
        for (const auto* id : { &mine.pos, &mine.warpAmt, &mine.detune, &mine.blend, &mine.width, &mine.level })
            c.processor.setParam (*id, 0.123f);
        for (const auto* id : { &other.pos, &other.level })
            c.processor.setParam (*id, 0.321f);
        c.processor.setParam (slg4::pid::sub, 0.111f);
        c.processor.setParam (slg4::pid::noise, 0.111f);
        c.processor.setParam (slg4::pid::cutoff, 1234.0f);

        auto& p = panel (c.content, osc);
        // onClick is called directly, so only its effect on the parameters is checked.
        ASSERT_TRUE (p.dice.onClick != nullptr);
        p.dice.onClick();

        // Counts how many of the six marked parameters moved. At least one must move, since a
        // random sound could by chance keep some of them.
        int changed = 0;
        for (const auto* id : { &mine.pos, &mine.warpAmt, &mine.detune, &mine.blend, &mine.width, &mine.level })
            changed += std::abs (raw (c.processor, *id) - 0.123f) > 1.0e-4f ? 1 : 0;
        EXPECT_GT (changed, 0);
        EXPECT_NEAR (raw (c.processor, other.pos), 0.321f, 1.0e-4f);
        EXPECT_NEAR (raw (c.processor, other.level), 0.321f, 1.0e-4f);
        EXPECT_NEAR (raw (c.processor, slg4::pid::cutoff), 1234.0f, 1.0f);
        // Sub and noise belong to B's section.
        const bool subOrNoiseMoved = std::abs (raw (c.processor, slg4::pid::sub) - 0.111f) > 1.0e-4f
                                     || std::abs (raw (c.processor, slg4::pid::noise) - 0.111f) > 1.0e-4f;
        EXPECT_EQ (subOrNoiseMoved, osc == 1);
    }
}

// The switch text and the level caption are put into the active language when the panel is built.
TEST (OscPanel, BuiltWithEnglishActive)
{
    // engelska() on the scope makes English the active language before the fixture builds the
    // panels.
    LanguageScope flags;
    flags.engelska();
    EditorFixture c;
    for (int osc : { 0, 1 })
    {
        auto& p = panel (c.content, osc);
        EXPECT_EQ (p.onButton.getButtonText(), "On");
        EXPECT_EQ (p.levelKnob.label, "Level");
        EXPECT_EQ (p.octKnob.label, "Oktav"); // stored in Swedish, translated when painted
    }
}
