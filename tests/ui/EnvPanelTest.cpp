/*
 * Tests the envelope panel as it sits in an EditorFixture's content. The tests check its boxes
 * against the design layout and its texts in both languages. They check that the three select
 * buttons point the four knobs, their fill colour and the curve view at one envelope. They check
 * that knob turns and outside parameter changes repaint the view at once, and that mono and glide
 * stay on their own parameters whatever envelope is shown. The Env fixture hands each test the
 * panel and its knobs, and values are read back from the processor through kit::raw.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "Language.h"
#include "ParamIds.h"
#include "panels/EnvPanel.h"

// The envelope panel: layout, the select buttons that re-bind the knobs and the view,
// mono and glide.
namespace
{
using kit::Box;
using kit::raw;

// The design's layout of the 330 x 240 panel.
constexpr Box kSelect[3] = { { 60, 7, 56, 22 }, { 120, 7, 56, 22 }, { 180, 7, 56, 22 } };
constexpr Box kView { 12, 36, 306, 66 };
// The knobs sit 76 apart from x 12 (12, 88, 164, 240) and are 76 wide, so they abut; the last ends
// at 316, inside the 330 wide panel.
constexpr Box kKnobs[4] = { { 12, 108, 76, 82 }, { 88, 108, 76, 82 }, { 164, 108, 76, 82 }, { 240, 108, 76, 82 } };
constexpr Box kMono { 12, 196, 80, 22 };
constexpr Box kGlide { 100, 196, 180, 22 };

// The expected fill colours: kConcrete for the first envelope (select index 0), kCold for
// envelopes 2 and 3 (indices 1 and 2), as the select test checks on the knobs and on the view's
// stroke.
const juce::Colour kConcrete { 0xffb9b6ae };
const juce::Colour kCold { 0xff4fd1e0 };

// Each Env builds a fresh fixture, so its panel starts at envelope index 0 with the processor's
// values; knobs() lists the knobs in the same order as kKnobs and the captions.
struct Env : EditorFixture
{
    EnvPanel& panel = content.envPanel;
    std::array<ModKnob*, 4> knobs()
    {
        return { &panel.attackKnob, &panel.decayKnob, &panel.sustainKnob, &panel.releaseKnob };
    }
    // The index of the select button whose toggle is on, as kit::toggledIndex finds it among the
    // three.
    int toggled() const { return kit::toggledIndex (panel.envButtons); }
};
} // namespace

TEST (EnvPanel, LayoutOfTheDesign)
{
    Env f;
    // The boxes below are in the panel's own coordinates and only hold at the design size, so a
    // wrong size stops the test here rather than failing every box.
    ASSERT_EQ (f.panel.getWidth(), 330);
    ASSERT_EQ (f.panel.getHeight(), 240);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ (f.panel.envButtons[j]->getBounds(), kSelect[j].rect()) << j;
    EXPECT_EQ (f.panel.envView.getBounds(), kView.rect());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (f.knobs()[(size_t) k]->getBounds(), kKnobs[k].rect()) << k;
    EXPECT_EQ (f.panel.monoButton.getBounds(), kMono.rect());
    EXPECT_EQ (f.panel.glideBar.getBounds(), kGlide.rect());
}

TEST (EnvPanel, NoPanelDieAndItsTexts)
{
    Env f;
    // The panel has a dice member but never adds it: it has no parent and does not show.
    EXPECT_FALSE (f.panel.dice.isShowing());
    EXPECT_EQ (f.panel.dice.getParentComponent(), nullptr);
    EXPECT_EQ (f.panel.title, "ENV");
    EXPECT_EQ (f.panel.envButtons[0]->getButtonText(), "Volym");
    EXPECT_EQ (f.panel.envButtons[1]->getButtonText(), "Env 2");
    EXPECT_EQ (f.panel.envButtons[2]->getButtonText(), "Env 3");
    EXPECT_EQ (f.panel.monoButton.getButtonText(), "Mono");
    EXPECT_EQ (f.panel.glideBar.label, "Glid");
    EXPECT_EQ (f.panel.glideBar.labelWidth, 40);
    const char* captions[] = { "Attack", "Decay", "Sustain", "Release" };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (f.knobs()[(size_t) k]->label, captions[k]);
}

TEST (EnvPanel, SelectRebindsKnobsColoursAndView)
{
    Env f;
    auto& p = f.processor;
    EXPECT_EQ (f.toggled(), 0);
    EXPECT_EQ (f.panel.envView.index, 0);
    for (auto* k : f.knobs())
        EXPECT_EQ (k->slider.findColour (juce::Slider::rotarySliderFillColourId), kConcrete);

    // Envelope 3 gets its values before it is selected, so the knobs must read them on rebinding:
    // attack 1200 and sustain 0.25 come back within 0.5 and 1e-4.
    p.setParam (slg4::pid::env (3).A, 1200.0f);
    p.setParam (slg4::pid::env (3).S, 0.25f);
    // Envelope 1's attack is kept to show later that turning the rebound knobs leaves it exactly
    // as it was.
    const float env1Attack = raw (p, slg4::pid::env (1).A);
    kit::click (*f.panel.envButtons[2]);
    EXPECT_EQ (f.toggled(), 2);
    EXPECT_EQ (f.panel.shownIndex(), 2);
    EXPECT_EQ (f.panel.envView.index, 2);
    EXPECT_NEAR (f.panel.attackKnob.slider.getValue(), 1200.0, 0.5);
    EXPECT_NEAR (f.panel.sustainKnob.slider.getValue(), 0.25, 1.0e-4);
    for (auto* k : f.knobs())
        EXPECT_EQ (k->slider.findColour (juce::Slider::rotarySliderFillColourId), kCold);

    // The knobs now write envelope 3 only.
    f.panel.releaseKnob.slider.setValue (900.0, juce::sendNotificationSync);
    EXPECT_NEAR (raw (p, slg4::pid::env (3).R), 900.0f, 0.5f);
    f.panel.attackKnob.slider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_NEAR (raw (p, slg4::pid::env (3).A), 50.0f, 0.5f);
    EXPECT_EQ (raw (p, slg4::pid::env (1).A), env1Attack);

    // Going through envelope 2 and back to 1 shows the colour returns to kConcrete on a switch
    // back, not only on first open.
    kit::click (*f.panel.envButtons[1]);
    kit::click (*f.panel.envButtons[0]);
    EXPECT_EQ (f.toggled(), 0);
    for (auto* k : f.knobs())
        EXPECT_EQ (k->slider.findColour (juce::Slider::rotarySliderFillColourId), kConcrete);
    // The curve is drawn in the envelope's colour: the view's stroke over the ground.
    kit::click (*f.panel.envButtons[1]);
    // With sustain at 1.0 the sustain line lies on the peak line at y 8, so x 200 on that row
    // falls on the stroke drawn in envelope 2's colour.
    p.setParam (slg4::pid::env (2).S, 1.0f); // sustain on the peak line, y 8 of the view
    const auto image = kit::paint (f.panel.envView);
    EXPECT_EQ (image.getPixelAt (200, 8), kCold);
}

TEST (EnvPanel, TurningAKnobRepaintsTheViewAtOnce)
{
    Env f;
    kit::RepaintRecorder recorder (f.content);
    // Settling first drains the repaints left from building the content, so each flush below holds
    // only what one change caused.
    kit::settle (f, recorder);
    const auto view = kit::boundsIn (f.content, f.panel.envView);
    for (auto* k : f.knobs())
    {
        recorder.flush();
        // Each knob goes to the end it is not at, minimum to maximum and otherwise to minimum, so
        // the value always changes and a repaint is due.
        k->slider.setValue (k->slider.getValue() == k->slider.getMinimum() ? k->slider.getMaximum()
                                                                           : k->slider.getMinimum(),
                            juce::sendNotificationSync);
        const auto painted = recorder.flush();
        EXPECT_TRUE (painted.containsRectangle (view)) << k->label;
        EXPECT_TRUE (painted.containsRectangle (kit::boundsIn (f.content, *k))) << k->label;
    }
    // A change from elsewhere reaches the knob through its binding and repaints the view too.
    recorder.flush();
    // Envelope 1 is the one shown, so setting its decay on the processor has to pass through the
    // knob's binding before the view repaints.
    f.processor.setParam (slg4::pid::env (1).D, 2000.0f);
    EXPECT_TRUE (recorder.flush().containsRectangle (view));
    // A quiet tick repaints nothing.
    kit::settle (f, recorder);
    EXPECT_TRUE (kit::recordedTick (f, recorder).isEmpty());
}

TEST (EnvPanel, MonoGlideAndNoDrops)
{
    Env f;
    auto& p = f.processor;
    // The test starts from whatever mono value the processor has, so the click is checked as a
    // flip and then both values are pushed from the processor.
    const bool wasMono = raw (p, slg4::pid::mono) > 0.5f;
    EXPECT_EQ (f.panel.monoButton.getToggleState(), wasMono);
    kit::click (f.panel.monoButton);
    EXPECT_EQ (raw (p, slg4::pid::mono) > 0.5f, ! wasMono);
    p.setParam (slg4::pid::mono, 1.0f);
    EXPECT_TRUE (f.panel.monoButton.getToggleState());
    p.setParam (slg4::pid::mono, 0.0f);
    EXPECT_FALSE (f.panel.monoButton.getToggleState());
    f.panel.glideBar.slider.setValue (120.0, juce::sendNotificationSync);
    EXPECT_NEAR (raw (p, slg4::pid::glide), 120.0f, 0.5f);
    kit::click (*f.panel.envButtons[2]); // mono and glide stay bound
    p.setParam (slg4::pid::glide, 250.0f);
    EXPECT_NEAR (f.panel.glideBar.slider.getValue(), 250.0, 0.5);
    for (auto* k : f.knobs())
    {
        // The envelope knobs have no modulation destination, and they refuse a drag from a
        // modulation source such as "src:4".
        EXPECT_EQ (k->dst, ModKnob::kNoDst);
        EXPECT_FALSE (k->isInterestedInDragSource ({ "src:4", nullptr, {} }));
    }
}

// Colour probes in the painted content, away from any text.
TEST (EnvPanel, ShownButtonIsLit)
{
    Env f;
    // Calling onClick runs the select action without the pressed-state flash a click paints, which
    // would spoil the colour probe.
    f.panel.envButtons[1]->onClick(); // its click action, without the pressed flash of a click
    ASSERT_EQ (f.panel.envButtons.size(), 3);
    kit::expectOnlyShownLit (f.paint(), f.content, f.panel.envButtons, 1);
}

// With English active the tree walk translates the buttons; captions translate as they
// paint (through sprak::tr). Words without a pair stay as they are.
TEST (EnvPanel, EnglishTexts)
{
    // The inner block ends the fixture before this scope puts the process-wide language flags
    // back, so the panel is never torn down under the restored language.
    const LanguageScope english (true);
    {
        Env f;
        // The tree walk rewrites button texts, tooltips and combo box items in place, while titles
        // and labels keep their stored words and are checked through sprak::tr.
        sprak::oversattAllt (f.content);
        EXPECT_EQ (f.panel.envButtons[0]->getButtonText(), "Volume");
        EXPECT_EQ (f.panel.envButtons[1]->getButtonText(), "Env 2");
        EXPECT_EQ (f.panel.envButtons[2]->getButtonText(), "Env 3");
        EXPECT_EQ (f.panel.monoButton.getButtonText(), "Mono");
        EXPECT_EQ (sprak::tr (f.panel.glideBar.label), "Glide");
        EXPECT_EQ (sprak::tr (f.panel.attackKnob.label), "Attack");
        EXPECT_EQ (sprak::tr (f.panel.title), "ENV");

        auto& lfo = f.content.lfoPanel;
        EXPECT_EQ (lfo.syncButton.getButtonText(), "Sync");
        EXPECT_EQ (lfo.retrigButton.getButtonText(), "Retrig");
        EXPECT_EQ (lfo.shapeBox.getItemText (8), "Euclid");
        for (auto [knob, english] : { std::pair<ModKnob*, const char*> { &lfo.rateKnob, "Speed" },
                                      { &lfo.smoothKnob, "Smooth" },
                                      { &lfo.hitsKnob, "Hits" },
                                      { &lfo.stepsKnob, "Steps" } })
            EXPECT_EQ (sprak::tr (knob->label), english);

        auto& mod = f.content.modPanel;
        EXPECT_EQ (mod.clearButton.getButtonText(), "Clear");
        EXPECT_EQ (mod.clearButton.getTooltip(), "Removes all modulation");
        EXPECT_EQ (sprak::tr (mod.title), "MOD MATRIX");

        auto& rytm = f.content.rytmPanel;
        EXPECT_EQ (sprak::tr (rytm.title), "FILTER RHYTHM");
        EXPECT_TRUE (rytm.magiDice.getTooltip().startsWith ("New magic"));
        EXPECT_TRUE (rytm.magiKnob.slider.getTooltip().startsWith ("Magic"));
    }
}
