/*
 * Tests the Knob widget against the shared test processor's parameter tree. Most tests build a
 * fresh Knob, bind it with attach, then check both directions: slider writes reach the parameter,
 * and setPlain moves the slider. The reset tests send real mouse events through kit::OnDesktop,
 * while the drag test calls the slider's handlers directly with events from kit::mouseAt. The
 * processor is shared across tests, so each test first sets every parameter it later reads.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "LookAndFeel.h"
#include "ParamIds.h"
#include "widgets/Knob.h"

// Knob: construction, layout, binding both ways, reset gestures, re-binding.
namespace
{
namespace pid = slg4::pid;
// The rotary test expects a start of 1.25π and an end of 2.75π, a sweep of 1.5π.
constexpr double kPi = juce::MathConstants<double>::pi;

// Parameters with their declared defaults (plain units), typed from the parameter table:
// skewed, stepped, bipolar and plain ones.
struct Param
{
    juce::String id;
    // Must equal the parameter's declared default, because the reset test expects each gesture to
    // land exactly here.
    double defaultValue;
    double other; // a legal value away from the default
};

// Built once and reused by every loop below; the entries cover skewed, stepped, tenth-step,
// bipolar and linear ranges.
const std::vector<Param>& params()
{
    static const std::vector<Param> list = {
        { pid::cutoff, 3000.0, 400.0 },                                      // 20..16000 Hz, skewed
        { pid::env (1).A, 3.0, 1200.0 },                                     // 1..5000 ms, skewed
        { pid::env (1).D, 300.0, 40.0 },   { pid::eu (1).steps, 16.0, 5.0 }, // stepped
        { pid::bpm, 126.0, 90.0 },                                           // tenths
        { pid::fenvAmt, 0.0, -0.75 },                                        // bipolar
        { pid::osc (0).level, 0.8, 0.25 }, { pid::res, 0.2, 0.9 },
    };
    return list;
}

TEST (Knob, ConstructedAsARotaryDialWithoutTextBoxOrReset)
{
    Knob knob;
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    const auto rotary = knob.slider.getRotaryParameters();
    EXPECT_NEAR (rotary.startAngleRadians, 1.25 * kPi, 1e-6);
    EXPECT_NEAR (rotary.endAngleRadians, 2.75 * kPi, 1e-6);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (knob.slider.getParentComponent(), &knob);
    EXPECT_TRUE (knob.slider.isVisible());
    EXPECT_TRUE (knob.label.isEmpty());
    EXPECT_EQ (knob.attachment, nullptr);
}

// The dial takes the height left above a 26-pixel text band and stops at zero. For example, 74 −
// 26 = 48, and 20 − 26 clamps to 0 rather than going negative.
TEST (Knob, DialFillsTheKnobAboveItsTextBand)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> dial;
    };
    for (auto c :
         { Case { 60, 74, { 0, 0, 60, 48 } }, Case { 52, 26, { 0, 0, 52, 0 } }, Case { 52, 20, { 0, 0, 52, 0 } } })
    {
        Knob knob;
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.slider.getBounds(), c.dial) << c.w << " x " << c.h;
    }
}

// A new Knob is bound for every entry. The tolerance is relative plus 1e-4 absolute, so fenvAmt's
// zero default still gets some slack.
TEST (Knob, BindingMovesTheParameterAndFollowsIt)
{
    auto& apvts = kit::processor().apvts;
    for (const auto& p : params())
    {
        Knob knob;
        knob.attach (apvts, p.id, "Cutoff");
        EXPECT_EQ (knob.label, "Cutoff");

        // control -> parameter
        knob.slider.setValue (p.other, juce::sendNotificationSync);
        // For cutoff at 400 the allowed error is 400 × 1e-4 + 1e-4 ≈ 0.04.
        EXPECT_NEAR (kit::raw (p.id), p.other, std::abs (p.other) * 1e-4 + 1e-4) << p.id;

        // parameter -> control
        kit::setPlain (p.id, (float) p.defaultValue);
        EXPECT_NEAR (knob.slider.getValue(), p.defaultValue, std::abs (p.defaultValue) * 1e-4 + 1e-4) << p.id;
    }
}

TEST (Knob, ValueTextIsTheParametersOwnText)
{
    Knob knob;
    knob.attach (kit::processor().apvts, pid::cutoff, "Cutoff");
    kit::setPlain (pid::cutoff, 1000.0f);
    auto* param = kit::processor().apvts.getParameter (pid::cutoff);
    EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()), param->getCurrentValueAsText());
}

// Double-click, and click with alt held, each set the parameter to its declared default,
// through the framework's real mouse path.
TEST (Knob, DoubleClickAndAltClickResetToTheDeclaredDefault)
{
    struct Gesture
    {
        const char* what;
        int clicks;
        juce::ModifierKeys mods;
    };
    // Alt-click is a single press with alt held; the double-click carries no extra modifiers.
    const Gesture gestures[] = { { "double-click", 2, {} }, { "alt-click", 1, juce::ModifierKeys::altModifier } };

    for (const auto& gesture : gestures)
        for (const auto& p : params())
        {
            Knob knob;
            knob.setSize (60, 74);
            knob.attach (kit::processor().apvts, p.id, "x");
            // Moves the parameter away from its default first, so a reset that did nothing would
            // fail the check below.
            kit::setPlain (p.id, (float) p.other);

            kit::OnDesktop desk (knob);
            ASSERT_TRUE (desk.ok());
            // The point (30, 24) is in the middle of the 60 × 48 dial.
            desk.click ({ 30.0f, 24.0f }, gesture.clicks, gesture.mods);

            EXPECT_NEAR (kit::raw (p.id), p.defaultValue, std::abs (p.defaultValue) * 1e-4 + 1e-4)
                << gesture.what << " on " << p.id;
        }
}

// With no binding, double-click return stays off, as the constructor test shows, so the value set
// here must survive.
TEST (Knob, UnboundKnobIgnoresDoubleClick)
{
    Knob knob;
    knob.setSize (60, 74);
    knob.slider.setRange (0.0, 10.0);
    knob.slider.setValue (7.0);

    kit::OnDesktop desk (knob);
    ASSERT_TRUE (desk.ok());
    desk.click ({ 30.0f, 24.0f }, 2);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 7.0);
}

TEST (Knob, DraggingPastTheEndsHoldsAtTheLimits)
{
    Knob knob;
    knob.setSize (60, 74);
    knob.attach (kit::processor().apvts, pid::res, "Resonans");
    kit::setPlain (pid::res, 0.5f);

    // Every drag starts at the same point, and ±5000 pixels is far past the slider's full travel.
    auto drag = [&knob] (float dy)
    {
        const juce::Point<float> from { 30.0f, 24.0f };
        knob.slider.mouseDown (kit::mouseAt (knob.slider, from));
        auto e = kit::mouseAt (knob.slider, from.translated (0.0f, dy));
        knob.slider.mouseDrag (e);
        knob.slider.mouseUp (e);
    };

    drag (-5000.0f); // far up
    // The top of resonance as the test expects it; the slider stops at the range end and does not
    // wrap.
    EXPECT_NEAR (kit::raw (pid::res), 0.98, 1e-5);
    drag (5000.0f); // far down
    EXPECT_NEAR (kit::raw (pid::res), 0.0, 1e-6);
}

// Binding again must drop the first attachment, or writes to the slider would still reach attack.
TEST (Knob, RebindingLetsTheFirstParameterGo)
{
    Knob knob;
    knob.setSize (60, 74);
    auto& apvts = kit::processor().apvts;
    knob.attach (apvts, pid::env (1).A, "Attack");
    knob.attach (apvts, pid::env (1).D, "Decay");
    EXPECT_EQ (knob.label, "Decay");

    kit::setPlain (pid::env (1).A, 10.0f);
    kit::setPlain (pid::env (1).D, 700.0f);
    EXPECT_NEAR (knob.slider.getValue(), 700.0, 0.01);

    knob.slider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_NEAR (kit::raw (pid::env (1).D), 50.0, 0.01);
    EXPECT_NEAR (kit::raw (pid::env (1).A), 10.0, 0.01); // untouched

    // Follows the newly bound decay's default, not attack's.
    EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), 300.0, 0.01); // the decay's default
}

TEST (Knob, UnknownIdentifierBindsNothingButKeepsTheCaption)
{
    Knob knob;
    auto& apvts = kit::processor().apvts;
    knob.attach (apvts, pid::cutoff, "Cutoff");
    const double before = knob.slider.getValue();

    knob.attach (apvts, "noSuchParameter", "Ingen");
    EXPECT_EQ (knob.label, "Ingen");
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), before);
    EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled()); // left as it was
    // Still cutoff's default from the first binding, because a failed bind leaves the reset state
    // unchanged.
    EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), 3000.0, 0.01);

    // The cutoff is let go: moving the slider no longer writes it.
    kit::setPlain (pid::cutoff, 2000.0f);
    knob.slider.setValue (500.0, juce::sendNotificationSync);
    EXPECT_NEAR (kit::raw (pid::cutoff), 2000.0, 0.5);
}
} // namespace
