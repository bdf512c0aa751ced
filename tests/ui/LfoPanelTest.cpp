/*
 * Tests the LFO panel inside the editor that EditorFixture builds: its widget bounds against the
 * design's numbers, the four select buttons that re-bind its controls to one of four LFOs, and the
 * rules a tick applies to enabling, dimming and repainting. Each test makes a fresh Lfo fixture
 * and reaches the panel through content.lfoPanel. Parameters are set with processor.setParam and
 * read back raw with kit::raw. That lets a test check both that a control shows a parameter and
 * that it writes only to the LFO it is bound to. The enable and alpha checks each call tick()
 * after setParam and before looking.
 */
#include <gtest/gtest.h>

#include <map>

#include "EditorTestKit.h"
#include "ParamIds.h"
#include "Patch.h"
#include "panels/LfoPanel.h"

// The LFO panel: layout, the select buttons that re-bind it, and its refresh rules.
namespace
{
using kit::Box;
using kit::raw;

// The design's layout of the 528 x 170 panel.
constexpr Box kView { 12, 36, 170, 124 };
constexpr Box kShape { 190, 36, 110, 24 };
constexpr Box kBeats { 190, 64, 110, 24 };
constexpr Box kSync { 190, 92, 110, 24 };
constexpr Box kRetrig { 190, 116, 110, 24 };
// The four knobs sit 52 apart at x 306, 358, 410 and 462, and the select buttons 30 apart from x
// 52.
constexpr Box kKnobs[4] = { { 306, 54, 52, 88 }, { 358, 54, 52, 88 }, { 410, 54, 52, 88 }, { 462, 54, 52, 88 } };
constexpr Box kSelect[4] = { { 52, 7, 28, 22 }, { 82, 7, 28, 22 }, { 112, 7, 28, 22 }, { 142, 7, 28, 22 } };
constexpr Box kTile { 180, 7, 70, 22 };
constexpr Box kDice { 494, 7, 22, 22 };

const juce::Colour kRytm { 0xffe0c14f };

struct Lfo : EditorFixture
{
    LfoPanel& panel = content.lfoPanel;
    // Index of the one select button that is toggled on, as kit::toggledIndex finds it.
    int toggled() const { return kit::toggledIndex (panel.lfoButtons); }
};
} // namespace

TEST (LfoPanel, LayoutOfTheDesign)
{
    Lfo f;
    ASSERT_EQ (f.panel.getWidth(), 528);
    ASSERT_EQ (f.panel.getHeight(), 170);
    EXPECT_EQ (f.panel.lfoView.getBounds(), kView.rect());
    EXPECT_EQ (f.panel.shapeBox.getBounds(), kShape.rect());
    EXPECT_EQ (f.panel.beatsBox.getBounds(), kBeats.rect());
    EXPECT_EQ (f.panel.syncButton.getBounds(), kSync.rect());
    EXPECT_EQ (f.panel.retrigButton.getBounds(), kRetrig.rect());
    const ModKnob* knobs[] = { &f.panel.rateKnob, &f.panel.smoothKnob, &f.panel.hitsKnob, &f.panel.stepsKnob };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (knobs[k]->getBounds(), kKnobs[k].rect()) << "knob " << k;
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (f.panel.lfoButtons[k]->getBounds(), kSelect[k].rect()) << "button " << k;
    EXPECT_EQ (f.panel.lfoTile.getBounds(), kTile.rect());
    EXPECT_EQ (f.panel.dice.getBounds(), kDice.rect());
}

TEST (LfoPanel, StartsOnLfoOne)
{
    Lfo f;
    EXPECT_EQ (f.toggled(), 0);
    EXPECT_EQ (f.panel.shownIndex(), 0);
    EXPECT_EQ (f.panel.lfoView.index, 0);
    EXPECT_EQ (f.panel.lfoTile.index, 0);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (f.panel.lfoButtons[k]->getButtonText(), juce::String (k + 1));
        // All four share radio group 77, so toggling one turns the others off.
        EXPECT_EQ (f.panel.lfoButtons[k]->getRadioGroupId(), 77);
    }
    EXPECT_EQ (f.panel.syncButton.getButtonText(), "Synk");
    EXPECT_EQ (f.panel.retrigButton.getButtonText(), "Omstart");
    EXPECT_EQ (f.panel.rateKnob.label, "Fart");
    EXPECT_EQ (f.panel.smoothKnob.label, "Mjukhet");
    EXPECT_EQ (f.panel.hitsKnob.label, "Slag");
    EXPECT_EQ (f.panel.stepsKnob.label, "Steg");
    EXPECT_EQ (f.panel.shapeBox.getNumItems(), 9);
    // Nine shapes, the last of which, at index 8, is the Euklid one that the euclid knobs depend
    // on.
    EXPECT_EQ (f.panel.shapeBox.getItemText (8), "Euklid");
    EXPECT_EQ (f.panel.beatsBox.getNumItems(), 9);
}

TEST (LfoPanel, SelectingAnLfoShowsItsValuesAndLeavesTheOthers)
{
    Lfo f;
    auto& p = f.processor;
    const auto& l3 = slg4::pid::lfo (3);
    p.setParam (l3.shape, 4.0f);
    p.setParam (l3.beats, 6.0f);
    p.setParam (l3.sync, 0.0f);
    p.setParam (l3.retrig, 0.0f);
    p.setParam (l3.rate, 5.5f);
    p.setParam (l3.smooth, 0.3f);
    p.setParam (l3.euHits, 5.0f);
    p.setParam (l3.euSteps, 13.0f);

    std::map<juce::String, float> lfo1;
    const auto& l1 = slg4::pid::lfo (1);
    // Snapshot of LFO 1's raw values, compared after each step to show that binding and writing
    // LFO 3 never touch LFO 1.
    for (const auto* id : { &l1.shape, &l1.beats, &l1.sync, &l1.retrig, &l1.rate, &l1.smooth, &l1.euHits, &l1.euSteps })
        lfo1[*id] = raw (p, *id);

    kit::click (*f.panel.lfoButtons[2]);
    EXPECT_EQ (f.toggled(), 2);
    EXPECT_EQ (f.panel.shownIndex(), 2);
    // Box ids run one above the raw value: shape 4 shows as id 5 and beats 6 as id 7.
    EXPECT_EQ (f.panel.shapeBox.getSelectedId(), 5);
    EXPECT_EQ (f.panel.beatsBox.getSelectedId(), 7);
    EXPECT_FALSE (f.panel.syncButton.getToggleState());
    EXPECT_FALSE (f.panel.retrigButton.getToggleState());
    EXPECT_NEAR (f.panel.rateKnob.slider.getValue(), 5.5, 1.0e-3);
    EXPECT_NEAR (f.panel.smoothKnob.slider.getValue(), 0.3, 1.0e-4);
    EXPECT_DOUBLE_EQ (f.panel.hitsKnob.slider.getValue(), 5.0);
    EXPECT_DOUBLE_EQ (f.panel.stepsKnob.slider.getValue(), 13.0);
    EXPECT_EQ (f.panel.lfoTile.index, 2); // "LFO 3"
    EXPECT_EQ (f.panel.lfoView.index, 2);
    for (const auto& [id, value] : lfo1)
        EXPECT_EQ (raw (p, id), value) << id;

    // The controls now write LFO 3 and nothing of LFO 1.
    f.panel.rateKnob.slider.setValue (1.25, juce::sendNotificationSync);
    EXPECT_NEAR (raw (p, l3.rate), 1.25f, 1.0e-3f);
    // Choosing item 2 is expected to store 1.0, the same one-step offset in the other direction.
    kit::choose (f.panel.shapeBox, 2);
    EXPECT_FLOAT_EQ (raw (p, l3.shape), 1.0f);
    kit::click (f.panel.syncButton);
    EXPECT_FLOAT_EQ (raw (p, l3.sync), 1.0f);
    for (const auto& [id, value] : lfo1)
        EXPECT_EQ (raw (p, id), value) << id;

    // Turning the parameter elsewhere shows in the control.
    p.setParam (l3.euSteps, 7.0f);
    // No tick runs here, so the knob follows the parameter as soon as it changes.
    EXPECT_DOUBLE_EQ (f.panel.stepsKnob.slider.getValue(), 7.0);
}

TEST (LfoPanel, SelectButtonsFormARadioGroup)
{
    Lfo f;
    // The repeated 1 checks that clicking the button already on keeps it on; the tile follows each
    // choice.
    for (int k : { 3, 1, 1, 0, 2, 3 })
    {
        kit::click (*f.panel.lfoButtons[k]);
        EXPECT_EQ (f.toggled(), k);
        EXPECT_EQ (f.panel.lfoTile.index, k);
    }
    // The button of the LFO shown binds the same parameters again; nothing changes.
    const float rate = raw (f.processor, slg4::pid::lfo (4).rate);
    kit::click (*f.panel.lfoButtons[3]);
    EXPECT_EQ (raw (f.processor, slg4::pid::lfo (4).rate), rate);
    EXPECT_EQ (f.toggled(), 3);
}

TEST (LfoPanel, SyncChoosesBetweenRateAndCycleLength)
{
    Lfo f;
    auto& p = f.processor;
    kit::click (*f.panel.lfoButtons[1]);
    p.setParam (slg4::pid::lfo (2).sync, 1.0f);
    f.tick();
    EXPECT_TRUE (f.panel.beatsBox.isEnabled());
    // With sync on, the beats box is live while the rate knob is dimmed to 0.4 and also disabled.
    EXPECT_FLOAT_EQ (f.panel.rateKnob.getAlpha(), 0.4f);
    EXPECT_FALSE (f.panel.rateKnob.slider.isEnabled());

    p.setParam (slg4::pid::lfo (2).sync, 0.0f);
    f.tick();
    EXPECT_FALSE (f.panel.beatsBox.isEnabled());
    EXPECT_FLOAT_EQ (f.panel.rateKnob.getAlpha(), 1.0f);
    EXPECT_TRUE (f.panel.rateKnob.slider.isEnabled());

    // Only the LFO shown counts.
    p.setParam (slg4::pid::lfo (1).sync, 1.0f);
    f.tick();
    // LFO 2 is still shown and its sync is off, so LFO 1's sync has no effect on the panel.
    EXPECT_FALSE (f.panel.beatsBox.isEnabled());
}

TEST (LfoPanel, EuclidKnobsDimUnlessTheShapeIsEuklid)
{
    Lfo f;
    auto& p = f.processor;
    for (int shape = 0; shape < slg4::kNumLfoShapes; ++shape)
    {
        p.setParam (slg4::pid::lfo (1).shape, (float) shape);
        f.tick();
        const float expected = shape == slg4::shapeEuclid ? 1.0f : 0.4f;
        EXPECT_FLOAT_EQ (f.panel.hitsKnob.getAlpha(), expected) << "shape " << shape;
        EXPECT_FLOAT_EQ (f.panel.stepsKnob.getAlpha(), expected) << "shape " << shape;
        // Unlike the rate knob, the euclid knobs are only dimmed, never disabled, for every shape.
        EXPECT_TRUE (f.panel.hitsKnob.slider.isEnabled());
        EXPECT_TRUE (f.panel.stepsKnob.slider.isEnabled());
    }
}

TEST (LfoPanel, KnobColoursAndNoDrops)
{
    Lfo f;
    for (int k : { 0, 3 })
    {
        kit::click (*f.panel.lfoButtons[k]);
        // Checked after switching to LFO 1 and to LFO 4, so the fill colour survives re-binding;
        // rate and smooth have no fill colour of their own.
        EXPECT_EQ (f.panel.hitsKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), kRytm);
        EXPECT_EQ (f.panel.stepsKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), kRytm);
        EXPECT_FALSE (f.panel.rateKnob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
        EXPECT_FALSE (f.panel.smoothKnob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
    }
    for (auto* k : { &f.panel.rateKnob, &f.panel.smoothKnob, &f.panel.hitsKnob, &f.panel.stepsKnob })
        EXPECT_FALSE (k->isInterestedInDragSource ({ "src:0", nullptr, {} }));
}

TEST (LfoPanel, TickRepaintsTheViewOnlyWhenItsLfoChanged)
{
    Lfo f;
    kit::RepaintRecorder recorder (f.content);
    // Settling first leaves nothing pending, so an empty recorded tick shows that an unchanged LFO
    // causes no repaint.
    kit::settle (f, recorder);
    EXPECT_TRUE (kit::recordedTick (f, recorder).isEmpty());
    f.processor.setParam (slg4::pid::lfo (1).smooth, 0.5f);
    const auto painted = kit::recordedTick (f, recorder);
    // Changing the shown LFO's smooth must repaint at least the view's area, in content
    // coordinates.
    EXPECT_TRUE (painted.containsRectangle (kit::boundsIn (f.content, f.panel.lfoView)));
}

// Colour probes in the painted content, away from any text.
TEST (LfoPanel, ShownButtonIsLitAndTheOthersAreNot)
{
    Lfo f;
    f.panel.lfoButtons[2]->onClick(); // its click action, without the pressed flash of a click
    ASSERT_EQ (f.panel.lfoButtons.size(), 4);
    const auto image = f.paint();
    kit::expectOnlyShownLit (image, f.content, f.panel.lfoButtons, 2);
    // The preview's ground inside the view, away from the curve's middle band.
    const auto view = kit::boundsIn (f.content, f.panel.lfoView);
    // Probed 3 pixels in from the view's top-left corner.
    EXPECT_EQ (image.getPixelAt (view.getX() + 3, view.getY() + 3), juce::Colour (0xff121314));
}
