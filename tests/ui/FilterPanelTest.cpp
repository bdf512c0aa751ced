#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "LanguageTestSupport.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "panels/FilterPanel.h"

// The filter panel against its design: places, bindings, the one lit type button,
// the curve drawn from the parameters, and which changes repaint the curve.
using kit::raw;

namespace
{
namespace pid = slg4::pid;

// Design places of a 352 x 300 filter panel.
const juce::Rectangle<int> kDice { 318, 7, 22, 22 }, kOn { 78, 7, 50, 22 }, kCurve { 12, 66, 328, 74 };
constexpr int kTypeCellW = 65, kTypeY = 36, kTypeH = 24;
constexpr int kKnobColW = 109, kRow1Y = 144, kRow1H = 78, kRow2Y = 222, kRow2H = 74;

struct KnobRow
{
    ModKnob FilterPanel::*knob;
    const char* id;
    const char* caption; // UTF-8
    int dst;
    juce::Colour fill;
    int row, column;
    bool drawsCurve;
};

const KnobRow kKnobs[] = {
    { &FilterPanel::cutoffKnob, pid::cutoff, "Cutoff", slg4::dstCutoff, SlgColours::sodium, 0, 0, true },
    { &FilterPanel::resKnob, pid::res, "Resonans", slg4::dstRes, SlgColours::sodium, 0, 1, true },
    { &FilterPanel::driveKnob, pid::drive, "Drive", slg4::dstDrive, SlgColours::sodium, 0, 2, true },
    { &FilterPanel::keytrackKnob, pid::keytrack, "Key-f\xc3\xb6lj", -1, SlgColours::concrete, 1, 0, false },
    { &FilterPanel::fenvAmtKnob, pid::fenvAmt, "Env 2", -1, SlgColours::cold, 1, 1, false },
    { &FilterPanel::warmthKnob, pid::warmth, "V\xc3\xa4rme", -1, SlgColours::concrete, 1, 2, false },
};

const char* const kTypeNames[] = { "Stege", "Diod", "Skrik", "Svep", "Kam" };
const char* const kTypeTips[] = {
    "Stege: rund och fet, som en klassisk ladder",
    "Diod: sur och gummiaktig",
    "Skrik: smutsigt och vasst, som en MS-20",
    "Svep: glider mellan lowpass, notch och highpass",
    "Kam: metalliska toner, f\xc3\xb6ljer tonh\xc3\xb6jden",
};

void filterSettings (SlingrevProcessor& p, bool on, int type, float cutoff, float res, float drive)
{
    p.setParam (pid::filterOn, on ? 1.0f : 0.0f);
    p.setParam (pid::filter, (float) type);
    p.setParam (pid::cutoff, cutoff);
    p.setParam (pid::res, res);
    p.setParam (pid::drive, drive);
}
} // namespace

TEST (FilterPanel, PlacesMatchTheDesign)
{
    EditorFixture c;
    auto& f = c.content.filterPanel;
    ASSERT_EQ (f.getWidth(), 352);
    ASSERT_EQ (f.getHeight(), 300);
    EXPECT_EQ (f.dice.getBounds(), kDice);
    EXPECT_EQ (f.onButton.getBounds(), kOn);
    ASSERT_EQ (f.typeButtons.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (f.typeButtons[i]->getBounds(), juce::Rectangle<int> (12 + kTypeCellW * i + 2, kTypeY, 61, kTypeH));
    EXPECT_EQ (f.curveArea, kCurve);
    for (const auto& k : kKnobs)
        EXPECT_EQ ((f.*(k.knob)).getBounds(),
                   juce::Rectangle<int> (12 + kKnobColW * k.column, k.row == 0 ? kRow1Y : kRow2Y, kKnobColW,
                                         k.row == 0 ? kRow1H : kRow2H))
            << k.id;
}

TEST (FilterPanel, TooLowForACurveLeavesItEmpty)
{
    EditorFixture c;
    auto& f = c.content.filterPanel;
    f.setSize (352, 64); // 28 below the title row: the buttons take 24, the gap 4 of 6
    EXPECT_TRUE (f.curveArea.isEmpty());
    EXPECT_TRUE (f.cutoffKnob.getBounds().isEmpty());
    // A curve knob then repaints only itself, which has no area left either.
    kit::RepaintRecorder recorder (c.content);
    f.cutoffKnob.slider.setValue (f.cutoffKnob.slider.getValue() * 0.5, juce::sendNotificationSync);
    EXPECT_TRUE (recorder.flush().isEmpty());
}

TEST (FilterPanel, ButtonsKnobsCaptionsColoursAndDestinations)
{
    EditorFixture c;
    auto& f = c.content.filterPanel;
    EXPECT_EQ (f.title, "FILTER");
    EXPECT_TRUE (f.dice.isVisible());
    EXPECT_EQ (f.onButton.getButtonText(), juce::String::fromUTF8 ("P\xc3\xa5"));
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (f.typeButtons[i]->getButtonText(), kTypeNames[i]);
        EXPECT_EQ (f.typeButtons[i]->getTooltip(), juce::String::fromUTF8 (kTypeTips[i]));
        EXPECT_FALSE (f.typeButtons[i]->getClickingTogglesState());
    }
    for (const auto& k : kKnobs)
    {
        const auto& knob = f.*(k.knob);
        SCOPED_TRACE (k.id);
        EXPECT_EQ (knob.label, juce::String::fromUTF8 (k.caption));
        EXPECT_EQ (knob.dst, k.dst);
        EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), k.fill);
    }
}

TEST (FilterPanel, ControlsAndParametersFollowEachOtherBothWays)
{
    EditorFixture c;
    auto& f = c.content.filterPanel;
    for (const auto& k : kKnobs)
        kit::expectFollowsBothWays (c.processor, (f.*(k.knob)).slider, k.id);
    c.processor.setParam (pid::filterOn, 0.0f);
    EXPECT_FALSE (f.onButton.getToggleState());
    f.onButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (raw (c.processor, pid::filterOn), 0.5f);
}

TEST (FilterPanel, ClickingATypeLightsThatButtonOnly)
{
    EditorFixture c;
    auto& f = c.content.filterPanel;
    for (int i : { 2, 4, 0, 0, 3 })
    {
        f.typeButtons[i]->onClick();
        EXPECT_EQ ((int) raw (c.processor, pid::filter), i);
        EXPECT_EQ (kit::toggledIndex (f.typeButtons), i);
    }
    // A change from elsewhere moves the light at the next refresh.
    c.processor.setParam (pid::filter, 1.0f);
    f.refresh();
    EXPECT_EQ (kit::toggledIndex (f.typeButtons), 1);
}

TEST (FilterPanel, CurveIsDrawnFromTheParameters)
{
    EditorFixture c;
    auto& f = c.content.filterPanel;
    const auto origin = f.getPosition() + kCurve.getPosition();
    const int zeroDbY = origin.y + 25; // 0 dB at 35 % of 74: 25.9 below the top, the line 1.8 thick
    const int lowX = origin.x + 30;    // far below a high cutoff: 0 dB there

    // Off: a flat muted line over a faint muted fill.
    filterSettings (c.processor, false, 0, 16000.0f, 0.5f, 0.0f);
    auto img = c.paint();
    EXPECT_TRUE (kit::near (img.getPixelAt (lowX, zeroDbY), SlgColours::muted));
    EXPECT_TRUE (kit::near (img.getPixelAt (origin.x + 300, zeroDbY), SlgColours::muted));
    const auto faintMuted = SlgColours::ground.interpolatedWith (SlgColours::muted, 0x1f / 255.0f);
    EXPECT_TRUE (kit::near (img.getPixelAt (lowX, origin.y + 60), faintMuted));
    EXPECT_TRUE (kit::near (img.getPixelAt (lowX, origin.y + 10), SlgColours::ground)); // above the line

    // On, ladder at the highest cutoff: sodium at 0 dB at the low end.
    filterSettings (c.processor, true, 0, 16000.0f, 0.0f, 0.0f);
    img = c.paint();
    EXPECT_TRUE (kit::near (img.getPixelAt (lowX, zeroDbY), SlgColours::sodium));
    const auto faintSodium = SlgColours::ground.interpolatedWith (SlgColours::sodium, 0x1f / 255.0f);
    EXPECT_TRUE (kit::near (img.getPixelAt (lowX, origin.y + 60), faintSodium));

    // Comb at res 0: -6 dB - 3 log10 (1 + r), about 6 dB low at the low end: the 0 dB row is empty there.
    filterSettings (c.processor, true, 4, 16000.0f, 0.0f, 0.0f);
    img = c.paint();
    EXPECT_FALSE (kit::near (img.getPixelAt (lowX, zeroDbY - 1), SlgColours::sodium));
    EXPECT_TRUE (kit::near (img.getPixelAt (lowX, origin.y + 32), SlgColours::sodium)); // 25.9 + 6.3 dB * 74 / 70
}

TEST (FilterPanel, TheLitButtonIsSodium)
{
    EditorFixture c;
    auto& f = c.content.filterPanel;
    f.typeButtons[3]->onClick();
    kit::expectOnlyShownLit (c.paint(), c.content, f.typeButtons, 3);
}

// Cutoff, resonance and drive repaint the curve; the others, and a switch that is not
// moved, only their own knob. The switch and the type repaint the curve from anywhere.
TEST (FilterPanel, WhatRepaintsTheCurve)
{
    EditorFixture c;
    auto& f = c.content.filterPanel;
    filterSettings (c.processor, true, 0, 3000.0f, 0.2f, 0.1f);
    kit::RepaintRecorder recorder (c.content);
    f.refresh();
    recorder.flush();
    const auto curve = f.curveArea + f.getPosition();

    for (const auto& k : kKnobs)
    {
        SCOPED_TRACE (k.id);
        auto& s = (f.*(k.knob)).slider;
        s.setValue (s.getMinimum() + 0.61 * (s.getMaximum() - s.getMinimum()), juce::sendNotificationSync);
        const auto painted = recorder.flush();
        EXPECT_TRUE (kit::within (painted, f.getBounds()));
        EXPECT_EQ (painted.containsRectangle (curve), k.drawsCurve) << painted.getBounds().toString();
    }

    // The switch, from the panel and from elsewhere.
    f.onButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (recorder.flush().containsRectangle (curve));
    c.processor.setParam (pid::filterOn, 1.0f);
    EXPECT_TRUE (recorder.flush().containsRectangle (curve));

    // A type set from elsewhere (a sound, a dice): the next refresh repaints the curve.
    c.processor.setParam (pid::filter, 2.0f);
    f.refresh();
    EXPECT_TRUE (recorder.flush().containsRectangle (curve));
    f.refresh();
    EXPECT_TRUE (recorder.flush().isEmpty());

    // A type button repaints the whole panel.
    f.typeButtons[4]->onClick();
    EXPECT_TRUE (recorder.flush().containsRectangle (f.getBounds()));
}

TEST (FilterPanel, DiceRandomisesTheFilterOnly)
{
    EditorFixture c;
    for (const char* id : { pid::cutoff, pid::res, pid::drive, pid::keytrack, pid::fenvAmt, pid::warmth })
        c.processor.setParam (id, c.processor.apvts.getParameter (id)->getNormalisableRange().convertFrom0to1 (0.123f));
    c.processor.setParam (slg4::pid::osc (0).pos, 0.321f);
    std::vector<float> before;
    for (const char* id : { pid::cutoff, pid::res, pid::drive, pid::keytrack, pid::fenvAmt, pid::warmth })
        before.push_back (raw (c.processor, id));

    c.content.filterPanel.dice.onClick();

    int changed = 0, i = 0;
    for (const char* id : { pid::cutoff, pid::res, pid::drive, pid::keytrack, pid::fenvAmt, pid::warmth })
        changed += std::abs (raw (c.processor, id) - before[(size_t) i++]) > 1.0e-4f ? 1 : 0;
    EXPECT_GT (changed, 0);
    EXPECT_NEAR (raw (c.processor, slg4::pid::osc (0).pos), 0.321f, 1.0e-4f);
}

// The switch, two captions and the tooltips are put into the active language when built.
TEST (FilterPanel, BuiltWithEnglishActive)
{
    LanguageScope flags;
    flags.engelska();
    EditorFixture c;
    auto& f = c.content.filterPanel;
    EXPECT_EQ (f.onButton.getButtonText(), "On");
    EXPECT_EQ (f.keytrackKnob.label, "Key track");
    EXPECT_EQ (f.warmthKnob.label, "Warmth");
    EXPECT_EQ (f.resKnob.label, "Resonans"); // translated when painted
    EXPECT_EQ (f.typeButtons[0]->getTooltip(), "Ladder: round and fat, like a classic ladder");
}
