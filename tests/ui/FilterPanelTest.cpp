#include <gtest/gtest.h>

#include "LanguageTestSupport.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "PaTestSupport.h"
#include "panels/FilterPanel.h"

// The filter panel against its design: places, bindings, the one lit type button,
// the curve drawn from the parameters, and which changes repaint the curve.
using namespace patest;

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

int litCount (FilterPanel& f)
{
    int n = 0;
    for (auto* b : f.typeButtons)
        n += b->getToggleState() ? 1 : 0;
    return n;
}

void filterSettings (bool on, int type, float cutoff, float res, float drive)
{
    set (pid::filterOn, on ? 1.0f : 0.0f);
    set (pid::filter, (float) type);
    set (pid::cutoff, cutoff);
    set (pid::res, res);
    set (pid::drive, drive);
}
} // namespace

TEST (FilterPanel, PlacesMatchTheDesign)
{
    Content c;
    auto& f = c->filterPanel;
    ASSERT_EQ (f.getWidth(), 352);
    ASSERT_EQ (f.getHeight(), 300);
    EXPECT_EQ (f.dice.getBounds(), kDice);
    EXPECT_EQ (f.onButton.getBounds(), kOn);
    ASSERT_EQ (f.typeButtons.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (f.typeButtons[i]->getBounds(), juce::Rectangle<int> (12 + kTypeCellW * i + 2, kTypeY, 61, kTypeH));
    EXPECT_EQ (f.curveArea, kCurve);
    for (const auto& k : kKnobs)
        EXPECT_EQ ((f.*(k.knob)).getBounds(), juce::Rectangle<int> (12 + kKnobColW * k.column, k.row == 0 ? kRow1Y : kRow2Y,
                                                                     kKnobColW, k.row == 0 ? kRow1H : kRow2H))
            << k.id;
}

TEST (FilterPanel, TooLowForACurveLeavesItEmpty)
{
    Content c;
    auto& f = c->filterPanel;
    f.setSize (352, 64); // 28 below the title row: the buttons take 24, the gap 4 of 6
    EXPECT_TRUE (f.curveArea.isEmpty());
    EXPECT_TRUE (f.cutoffKnob.getBounds().isEmpty());
    // A curve knob then repaints only itself, which has no area left either.
    RepaintWatch watch (*c.content);
    f.cutoffKnob.slider.setValue (f.cutoffKnob.slider.getValue() * 0.5, juce::sendNotificationSync);
    EXPECT_TRUE (watch.flush().isEmpty());
}

TEST (FilterPanel, ButtonsKnobsCaptionsColoursAndDestinations)
{
    Content c;
    auto& f = c->filterPanel;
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
    Content c;
    auto& f = c->filterPanel;
    for (const auto& k : kKnobs)
        expectFollowsBothWays ((f.*(k.knob)).slider, k.id);
    set (pid::filterOn, 0.0f);
    EXPECT_FALSE (f.onButton.getToggleState());
    f.onButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (raw (pid::filterOn), 0.5f);
}

TEST (FilterPanel, ClickingATypeLightsThatButtonOnly)
{
    Content c;
    auto& f = c->filterPanel;
    for (int i : { 2, 4, 0, 0, 3 })
    {
        f.typeButtons[i]->onClick();
        EXPECT_EQ ((int) raw (pid::filter), i);
        EXPECT_TRUE (f.typeButtons[i]->getToggleState());
        EXPECT_EQ (litCount (f), 1);
    }
    // A change from elsewhere moves the light at the next refresh.
    set (pid::filter, 1.0f);
    f.refresh();
    EXPECT_TRUE (f.typeButtons[1]->getToggleState());
    EXPECT_EQ (litCount (f), 1);
}

TEST (FilterPanel, CurveIsDrawnFromTheParameters)
{
    Content c;
    auto& f = c->filterPanel;
    const auto origin = f.getPosition() + kCurve.getPosition();
    const int zeroDbY = origin.y + 25; // 0 dB at 35 % of 74: 25.9 below the top, the line 1.8 thick
    const int lowX = origin.x + 30;    // far below a high cutoff: 0 dB there

    // Off: a flat muted line over a faint muted fill.
    filterSettings (false, 0, 16000.0f, 0.5f, 0.0f);
    auto img = snapshot (*c.content);
    EXPECT_TRUE (near (img.getPixelAt (lowX, zeroDbY), SlgColours::muted, 30));
    EXPECT_TRUE (near (img.getPixelAt (origin.x + 300, zeroDbY), SlgColours::muted, 30));
    const auto faintMuted = SlgColours::ground.interpolatedWith (SlgColours::muted, 0x1f / 255.0f);
    EXPECT_TRUE (near (img.getPixelAt (lowX, origin.y + 60), faintMuted, 6));
    EXPECT_TRUE (near (img.getPixelAt (lowX, origin.y + 10), SlgColours::ground, 6)); // above the line

    // On, ladder at the highest cutoff: sodium at 0 dB at the low end.
    filterSettings (true, 0, 16000.0f, 0.0f, 0.0f);
    img = snapshot (*c.content);
    EXPECT_TRUE (near (img.getPixelAt (lowX, zeroDbY), SlgColours::sodium, 30));
    const auto faintSodium = SlgColours::ground.interpolatedWith (SlgColours::sodium, 0x1f / 255.0f);
    EXPECT_TRUE (near (img.getPixelAt (lowX, origin.y + 60), faintSodium, 6));

    // Comb at res 0: -6 dB - 3 log10 (1 + r), about 6 dB low at the low end: the 0 dB row is empty there.
    filterSettings (true, 4, 16000.0f, 0.0f, 0.0f);
    img = snapshot (*c.content);
    EXPECT_FALSE (near (img.getPixelAt (lowX, zeroDbY - 1), SlgColours::sodium, 60));
    EXPECT_TRUE (near (img.getPixelAt (lowX, origin.y + 32), SlgColours::sodium, 40)); // 25.9 + 6.3 dB * 74 / 70
}

TEST (FilterPanel, TheLitButtonIsSodium)
{
    Content c;
    auto& f = c->filterPanel;
    f.typeButtons[3]->onClick();
    const auto img = snapshot (*c.content);
    const auto lit = f.typeButtons[3]->getBounds() + f.getPosition();
    const auto unlit = f.typeButtons[1]->getBounds() + f.getPosition();
    EXPECT_TRUE (near (img.getPixelAt (lit.getX() + 4, lit.getCentreY()), SlgColours::sodium, 12));
    EXPECT_TRUE (near (img.getPixelAt (unlit.getX() + 4, unlit.getCentreY()), SlgColours::raised, 12));
}

// Cutoff, resonance and drive repaint the curve; the others, and a switch that is not
// moved, only their own knob. The switch and the type repaint the curve from anywhere.
TEST (FilterPanel, WhatRepaintsTheCurve)
{
    Content c;
    auto& f = c->filterPanel;
    filterSettings (true, 0, 3000.0f, 0.2f, 0.1f);
    RepaintWatch watch (*c.content);
    f.refresh();
    watch.flush();
    const auto curve = f.curveArea + f.getPosition();

    for (const auto& k : kKnobs)
    {
        SCOPED_TRACE (k.id);
        auto& s = (f.*(k.knob)).slider;
        s.setValue (s.getMinimum() + 0.61 * (s.getMaximum() - s.getMinimum()), juce::sendNotificationSync);
        const auto painted = watch.flush();
        EXPECT_TRUE (within (painted, f.getBounds()));
        EXPECT_EQ (painted.containsRectangle (curve), k.drawsCurve) << painted.getBounds().toString();
    }

    // The switch, from the panel and from elsewhere.
    f.onButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (watch.flush().containsRectangle (curve));
    set (pid::filterOn, 1.0f);
    EXPECT_TRUE (watch.flush().containsRectangle (curve));

    // A type set from elsewhere (a sound, a dice): the next refresh repaints the curve.
    set (pid::filter, 2.0f);
    f.refresh();
    EXPECT_TRUE (watch.flush().containsRectangle (curve));
    f.refresh();
    EXPECT_TRUE (watch.flush().isEmpty());

    // A type button repaints the whole panel.
    f.typeButtons[4]->onClick();
    EXPECT_TRUE (watch.flush().containsRectangle (f.getBounds()));
}

TEST (FilterPanel, DiceRandomisesTheFilterOnly)
{
    Content c;
    for (const char* id : { pid::cutoff, pid::res, pid::drive, pid::keytrack, pid::fenvAmt, pid::warmth })
        set (id, processor().apvts.getParameter (id)->getNormalisableRange().convertFrom0to1 (0.123f));
    set (slg4::pid::osc (0).pos, 0.321f);
    std::vector<float> before;
    for (const char* id : { pid::cutoff, pid::res, pid::drive, pid::keytrack, pid::fenvAmt, pid::warmth })
        before.push_back (raw (id));

    c->filterPanel.dice.onClick();

    int changed = 0, i = 0;
    for (const char* id : { pid::cutoff, pid::res, pid::drive, pid::keytrack, pid::fenvAmt, pid::warmth })
        changed += std::abs (raw (id) - before[(size_t) i++]) > 1.0e-4f ? 1 : 0;
    EXPECT_GT (changed, 0);
    EXPECT_NEAR (raw (slg4::pid::osc (0).pos), 0.321f, 1.0e-4f);
}

// The switch, two captions and the tooltips are put into the active language when built.
TEST (FilterPanel, BuiltWithEnglishActive)
{
    LanguageScope flags;
    flags.engelska();
    Content c;
    auto& f = c->filterPanel;
    EXPECT_EQ (f.onButton.getButtonText(), "On");
    EXPECT_EQ (f.keytrackKnob.label, "Key track");
    EXPECT_EQ (f.warmthKnob.label, "Warmth");
    EXPECT_EQ (f.resKnob.label, "Resonans"); // translated when painted
    EXPECT_EQ (f.typeButtons[0]->getTooltip(), "Ladder: round and fat, like a classic ladder");
}
