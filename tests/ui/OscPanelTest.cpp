#include <gtest/gtest.h>

#include "LanguageTestSupport.h"
#include "Names.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "PaTestSupport.h"
#include "panels/OscPanel.h"

// The oscillator panels against their design: places, bindings both ways, captions,
// colours and modulation destinations, the dimming and wave-view refresh rules, what a
// knob turn repaints, and the panel dice.
using namespace patest;

namespace
{
struct Expected { int x, y, w, h; };

// Design places of a 444 x 300 oscillator panel, relative to the panel.
constexpr Expected kDice { 410, 7, 22, 22 };
constexpr Expected kOn { 78, 7, 50, 22 };
constexpr Expected kTableBox { 12, 36, 140, 24 };
constexpr Expected kWarpBox { 160, 36, 120, 24 };
constexpr Expected kWave { 12, 66, 420, 82 };
constexpr int kRow1Y = 152, kRow2Y = 226, kRowH = 74, kColW = 70;

juce::Rectangle<int> rect (Expected e) { return { e.x, e.y, e.w, e.h }; }

OscPanel& panel (SlingrevContent& c, int index) { return index == 0 ? c.oscPanelA : c.oscPanelB; }

struct KnobRow
{
    ModKnob OscPanel::*knob;
    const juce::String slg4::pid::OscIds::*field; // nullptr: sub and noise
    const char* caption;                          // UTF-8
    int dstA, dstB;                               // -1: takes no source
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

juce::String idOf (const KnobRow& k, int osc) { return slg4::pid::osc (osc).*(k.field); }

void plainOsc (int osc)
{
    const auto& ids = slg4::pid::osc (osc);
    set (ids.on, 1.0f);
    set (ids.table, 0.0f);
    set (ids.pos, 0.25f);
}
} // namespace

TEST (OscPanel, PlacesMatchTheDesign)
{
    Content c;
    for (int osc : { 0, 1 })
    {
        SCOPED_TRACE (osc == 0 ? "A" : "B");
        auto& p = panel (*c.content, osc);
        ASSERT_EQ (p.getWidth(), 444);
        ASSERT_EQ (p.getHeight(), 300);
        EXPECT_EQ (p.dice.getBounds(), rect (kDice));
        EXPECT_EQ (p.onButton.getBounds(), rect (kOn));
        EXPECT_EQ (p.tableBox.getBounds(), rect (kTableBox));
        EXPECT_EQ (p.warpBox.getBounds(), rect (kWarpBox));
        EXPECT_EQ (p.waveView.getBounds(), rect (kWave));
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
    Content c;
    auto& p = c->oscPanelB;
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
    Content c;
    for (int osc : { 0, 1 })
    {
        SCOPED_TRACE (osc == 0 ? "A" : "B");
        auto& p = panel (*c.content, osc);
        EXPECT_EQ (p.title, osc == 0 ? "OSC A" : "OSC B");
        EXPECT_TRUE (p.dice.isVisible());
        EXPECT_EQ (p.onButton.getButtonText(), juce::String::fromUTF8 ("P\xc3\xa5"));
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
        EXPECT_EQ (p.tableBox.getNumItems(), 12);
        EXPECT_EQ (p.tableBox.getItemText (0), "Analog");
        EXPECT_EQ (p.tableBox.getItemId (0), 1);
        EXPECT_EQ (p.warpBox.getNumItems(), 7);
        EXPECT_EQ (p.warpBox.getItemText (0), "Ingen");
    }

    // Sub and noise show on B only, with the concrete arc and their destinations.
    auto& a = c->oscPanelA;
    EXPECT_EQ (a.subKnob.getParentComponent(), nullptr);
    EXPECT_EQ (a.noiseKnob.getParentComponent(), nullptr);
    EXPECT_EQ (a.subKnob.attachment, nullptr);
    auto& b = c->oscPanelB;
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
    Content c;
    const juce::DragAndDropTarget::SourceDetails drag { juce::var ("src:3"), nullptr, {} };
    EXPECT_TRUE (c->oscPanelA.fineKnob.isInterestedInDragSource (drag));
    EXPECT_TRUE (c->oscPanelB.semiKnob.isInterestedInDragSource (drag));
    for (auto* k : { &c->oscPanelB.fineKnob, &c->oscPanelB.octKnob, &c->oscPanelB.uniKnob,
                     &c->oscPanelB.detuneKnob, &c->oscPanelB.blendKnob, &c->oscPanelB.widthKnob,
                     &c->oscPanelA.octKnob })
        EXPECT_FALSE (k->isInterestedInDragSource (drag));
}

TEST (OscPanel, ControlsAndParametersFollowEachOtherBothWays)
{
    Content c;
    for (int osc : { 0, 1 })
    {
        auto& p = panel (*c.content, osc);
        const auto& ids = slg4::pid::osc (osc);
        for (const auto& k : kKnobs)
        {
            SCOPED_TRACE (idOf (k, osc));
            auto& slider = (p.*(k.knob)).slider;
            const auto* param = processor().apvts.getParameter (idOf (k, osc));
            ASSERT_NE (param, nullptr);
            const auto range = param->getNormalisableRange();

            // Parameter to control.
            const float v1 = range.convertFrom0to1 (0.3f);
            set (idOf (k, osc), v1);
            EXPECT_NEAR (slider.getValue(), raw (idOf (k, osc)), 1.0e-4);
            // Control to parameter.
            const float v2 = range.snapToLegalValue (range.convertFrom0to1 (0.8f));
            slider.setValue (v2, juce::sendNotificationSync);
            EXPECT_NEAR (raw (idOf (k, osc)), v2, 1.0e-3f * (range.end - range.start));
        }

        set (ids.table, 5.0f);
        EXPECT_EQ (p.tableBox.getSelectedItemIndex(), 5);
        p.tableBox.setSelectedItemIndex (9, juce::sendNotificationSync);
        EXPECT_EQ ((int) raw (ids.table), 9);

        set (ids.warp, 3.0f);
        EXPECT_EQ (p.warpBox.getSelectedItemIndex(), 3);
        p.warpBox.setSelectedItemIndex (6, juce::sendNotificationSync);
        EXPECT_EQ ((int) raw (ids.warp), 6);

        set (ids.on, 0.0f);
        EXPECT_FALSE (p.onButton.getToggleState());
        p.onButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_GT (raw (ids.on), 0.5f);
    }

    for (auto [knob, id] : { std::pair { &c->oscPanelB.subKnob, slg4::pid::sub },
                             std::pair { &c->oscPanelB.noiseKnob, slg4::pid::noise } })
    {
        set (id, 0.37f);
        EXPECT_NEAR (knob->slider.getValue(), raw (id), 1.0e-4);
        knob->slider.setValue (0.61, juce::sendNotificationSync);
        EXPECT_NEAR (raw (id), 0.61f, 1.0e-3f);
    }
}

TEST (OscPanel, OscillatorOffDimsItsTenDialsOnly)
{
    Content c;
    auto& b = c->oscPanelB;
    plainOsc (1);
    b.refresh();
    for (const auto& k : kKnobs)
        EXPECT_EQ ((b.*(k.knob)).getAlpha(), 1.0f);

    set (slg4::pid::osc (1).on, 0.0f);
    b.refresh();
    for (const auto& k : kKnobs)
        EXPECT_NEAR ((b.*(k.knob)).getAlpha(), 0.45f, 1.0f / 255.0f) << k.caption;
    for (juce::Component* other : std::initializer_list<juce::Component*> {
             &b.subKnob, &b.noiseKnob, &b.tableBox, &b.warpBox, &b.waveView, &b.onButton })
        EXPECT_EQ (other->getAlpha(), 1.0f);
    // The other oscillator is not touched.
    c->oscPanelA.refresh();
    EXPECT_EQ (c->oscPanelA.posKnob.getAlpha(), 1.0f);

    set (slg4::pid::osc (1).on, 1.0f);
    b.refresh();
    for (const auto& k : kKnobs)
        EXPECT_EQ ((b.*(k.knob)).getAlpha(), 1.0f);
}

// In a real window: the refresh repaints the wave view when what it drew is stale and
// leaves it alone otherwise; a knob turn repaints inside its own panel only.
TEST (OscPanel, RefreshRepaintsTheWaveViewOnlyWhenStale)
{
    Content c;
    auto& a = c->oscPanelA;
    const auto& ids = slg4::pid::osc (0);
    plainOsc (0);
    RepaintWatch watch (*c.content);
    a.refresh();
    watch.flush();
    ASSERT_EQ (a.waveView.lastTable, 0);
    ASSERT_NEAR (a.waveView.lastPos, 0.25f, 1.0e-6f);

    const auto wave = a.waveView.getBoundsInParent() + a.getPosition();

    a.refresh(); // nothing changed
    EXPECT_TRUE (watch.flush().isEmpty());

    set (ids.pos, 0.2515f); // within the tolerance: the knob repaints, the view does not
    a.refresh();
    auto painted = watch.flush();
    EXPECT_FALSE (painted.intersects (wave)) << painted.getBounds().toString();
    EXPECT_NEAR (a.waveView.lastPos, 0.25f, 1.0e-6f);

    // Dimmed and drawn: further ticks repaint nothing.
    set (ids.on, 0.0f);
    a.refresh();
    watch.flush();
    a.refresh();
    EXPECT_TRUE (watch.flush().isEmpty());
    set (ids.on, 1.0f);
    a.refresh();
    watch.flush();

    struct Change { const juce::String* id; float value; };
    for (const auto& ch : { Change { &ids.pos, 0.6f }, Change { &ids.table, 4.0f }, Change { &ids.on, 0.0f },
                            Change { &ids.on, 1.0f } })
    {
        SCOPED_TRACE (*ch.id);
        set (*ch.id, ch.value);
        a.refresh();
        painted = watch.flush();
        EXPECT_TRUE (painted.containsRectangle (wave)) << painted.getBounds().toString();
        EXPECT_TRUE (within (painted, a.getBounds()));
        EXPECT_FALSE (a.waveView.isStale());
    }
}

TEST (OscPanel, KnobTurnRepaintsOnlyItsPanel)
{
    Content c;
    plainOsc (0);
    plainOsc (1);
    RepaintWatch watch (*c.content);
    c->oscPanelA.refresh();
    c->oscPanelB.refresh();
    watch.flush();

    for (auto* knob : { &c->oscPanelA.detuneKnob, &c->oscPanelB.semiKnob, &c->oscPanelB.noiseKnob })
    {
        auto* p = static_cast<OscPanel*> (knob->getParentComponent());
        auto& s = knob->slider;
        s.setValue (s.getMinimum() + 0.37 * (s.getMaximum() - s.getMinimum()), juce::sendNotificationSync);
        p->refresh();
        const auto painted = watch.flush();
        EXPECT_TRUE (within (painted, knob->getBounds() + p->getPosition()));
    }
}

// The table box repaints the view at once, before any refresh.
TEST (OscPanel, ChoosingATableRepaintsTheViewAtOnce)
{
    Content c;
    auto& b = c->oscPanelB;
    plainOsc (1);
    RepaintWatch watch (*c.content);
    b.refresh();
    watch.flush();
    b.tableBox.setSelectedItemIndex (7, juce::sendNotificationSync);
    const auto painted = watch.flush();
    EXPECT_TRUE (painted.containsRectangle (b.waveView.getBounds() + b.getPosition()));
    EXPECT_EQ (b.waveView.lastTable, 7);
}

// Each oscillator's dice randomises that oscillator (B with sub and noise), nothing else.
TEST (OscPanel, DiceRandomisesItsOwnOscillator)
{
    Content c;
    for (int osc : { 0, 1 })
    {
        SCOPED_TRACE (osc);
        const auto& mine = slg4::pid::osc (osc);
        const auto& other = slg4::pid::osc (1 - osc);
        // Unusual values that a generated sound is most unlikely to repeat everywhere.
        for (const auto* id : { &mine.pos, &mine.warpAmt, &mine.detune, &mine.blend, &mine.width, &mine.level })
            set (*id, 0.123f);
        for (const auto* id : { &other.pos, &other.level })
            set (*id, 0.321f);
        set (slg4::pid::sub, 0.111f);
        set (slg4::pid::noise, 0.111f);
        set (slg4::pid::cutoff, 1234.0f);

        auto& p = panel (*c.content, osc);
        ASSERT_TRUE (p.dice.onClick != nullptr);
        p.dice.onClick();

        int changed = 0;
        for (const auto* id : { &mine.pos, &mine.warpAmt, &mine.detune, &mine.blend, &mine.width, &mine.level })
            changed += std::abs (raw (*id) - 0.123f) > 1.0e-4f ? 1 : 0;
        EXPECT_GT (changed, 0);
        EXPECT_NEAR (raw (other.pos), 0.321f, 1.0e-4f);
        EXPECT_NEAR (raw (other.level), 0.321f, 1.0e-4f);
        EXPECT_NEAR (raw (slg4::pid::cutoff), 1234.0f, 1.0f);
        // Sub and noise belong to B's section.
        const bool subOrNoiseMoved = std::abs (raw (slg4::pid::sub) - 0.111f) > 1.0e-4f
                                     || std::abs (raw (slg4::pid::noise) - 0.111f) > 1.0e-4f;
        EXPECT_EQ (subOrNoiseMoved, osc == 1);
    }
}

// The switch text and the level caption are put into the active language when the panel is built.
TEST (OscPanel, BuiltWithEnglishActive)
{
    LanguageScope flags;
    flags.engelska();
    Content c;
    for (int osc : { 0, 1 })
    {
        auto& p = panel (*c.content, osc);
        EXPECT_EQ (p.onButton.getButtonText(), "On");
        EXPECT_EQ (p.levelKnob.label, "Level");
        EXPECT_EQ (p.octKnob.label, "Oktav"); // stored in Swedish, translated when painted
    }
}
