/*
 * Tests BarField, a caption column followed by a juce::Slider drawn as a linear bar, from
 * construction through painting. The bar's slider bounds start at labelWidth. attach binds the
 * slider to a parameter of the shared test processor's state, and tests drive that parameter from
 * both ends with kit::setPlain and kit::raw. Reset gestures and the value box are checked through
 * real mouse events on the desktop, with valueBox finding the slider's text label.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "LookAndFeel.h"
#include "ParamIds.h"
#include "widgets/BarField.h"

// BarField: construction colours, layout, binding both ways, reset gestures, and a
// value box that a click does not open.
namespace
{
namespace pid = slg4::pid;

// The slider's value text is a juce::Label child of the slider, so the first Label among its
// children is taken to be the value box.
juce::Label* valueBox (BarField& bar)
{
    for (auto* child : bar.slider.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            return l;
    // Null when the slider has no Label child; callers assert against that before using the box.
    return nullptr;
}

TEST (BarField, ConstructedAsABarWithThePaletteColours)
{
    BarField bar;
    EXPECT_EQ (bar.slider.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (bar.labelWidth, 0);
    // Colours are compared as whole ARGB words, so the alpha byte is checked along with red, green
    // and blue.
    EXPECT_EQ (bar.slider.findColour (juce::Slider::trackColourId).getARGB(), 0x59ff8a1fu);
    EXPECT_EQ (bar.slider.findColour (juce::Slider::backgroundColourId).getARGB(), 0xff232527u);
    EXPECT_EQ (bar.slider.findColour (juce::Slider::textBoxOutlineColourId).getARGB(), 0xff34383bu);
    EXPECT_EQ (bar.slider.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xffd9d6cfu);
    EXPECT_EQ (bar.slider.getParentComponent(), &bar);
}

TEST (BarField, BarBeginsAfterTheCaptionColumn)
{
    struct Case
    {
        int labelWidth, w;
        juce::Rectangle<int> bar;
    };
    // In the third case the 30-wide bar is narrower than its 40-wide caption column: 30 - 40 =
    // -10, and the slider gets width 0 rather than a negative width.
    for (auto c : { Case { 0, 200, { 0, 0, 200, 22 } }, Case { 40, 200, { 40, 0, 160, 22 } },
                    Case { 40, 30, { 40, 0, 0, 22 } } })
    {
        BarField bar;
        bar.labelWidth = c.labelWidth;
        bar.setSize (c.w, 22);
        EXPECT_EQ (bar.slider.getBounds(), c.bar) << "labelWidth " << c.labelWidth;
    }
}

TEST (BarField, AttachBindsBothWaysAndLeavesTheCaptionColumn)
{
    // Parameters live in the processor from kit::processor(), so a value set here can still be
    // there in a later test.
    auto& apvts = kit::processor().apvts;
    BarField bar;
    bar.attach (apvts, pid::glide, "Glid");
    EXPECT_EQ (bar.label, "Glid");
    EXPECT_EQ (bar.labelWidth, 0);

    // The synchronous notification makes the attachment write the parameter before kit::raw reads
    // it.
    bar.slider.setValue (120.0, juce::sendNotificationSync);
    EXPECT_NEAR (kit::raw (pid::glide), 120.0, 0.01);

    kit::setPlain (pid::glide, 35.0f);
    EXPECT_NEAR (bar.slider.getValue(), 35.0, 0.01);

    // Attaching again moves the slider to a new parameter; the glide check at the end shows the
    // old binding no longer follows the slider.
    bar.attach (apvts, pid::eu (2).steps, "");
    kit::setPlain (pid::eu (2).steps, 7.0f);
    EXPECT_DOUBLE_EQ (bar.slider.getValue(), 7.0);
    bar.slider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (kit::raw (pid::eu (2).steps), 12.0f);
    EXPECT_NEAR (kit::raw (pid::glide), 35.0, 0.01); // let go
}

// Double-click and alt-click reset through the real mouse path. The bar's value text
// lies over the whole bar, so the clicks land on it first.
TEST (BarField, DoubleClickAndAltClickOnTheValueResetToTheDefault)
{
    struct Case
    {
        const char* what;
        juce::String id;
        // other is a value away from the default, so a reset shows up as a change.
        float other, defaultValue;
        int clicks;
        juce::ModifierKeys mods;
    };
    const Case table[] = {
        { "double-click glide", pid::glide, 240.0f, 0.0f, 2, {} },
        { "alt-click glide", pid::glide, 240.0f, 0.0f, 1, juce::ModifierKeys::altModifier },
        { "double-click steps", pid::eu (1).steps, 5.0f, 16.0f, 2, {} },
        { "alt-click steps", pid::eu (1).steps, 5.0f, 16.0f, 1, juce::ModifierKeys::altModifier },
    };

    for (const auto& c : table)
    {
        BarField bar;
        bar.labelWidth = 40;
        // The slider spans x 40 to 220, so the click at x 130 lands in the middle of the bar: 40 +
        // 180 / 2 = 130.
        bar.setSize (220, 22);
        bar.attach (kit::processor().apvts, c.id, "x");
        kit::setPlain (c.id, c.other);

        // Puts the bar on the desktop so clicks go through the real mouse path; ok() is false when
        // that cannot be done.
        kit::OnDesktop desk (bar);
        ASSERT_TRUE (desk.ok());
        desk.click ({ 130.0f, 11.0f }, c.clicks, c.mods);

        // The defaults checked here are 0 for glide and 16 for steps.
        EXPECT_NEAR (kit::raw (c.id), c.defaultValue, 1e-3) << c.what;
        auto* box = valueBox (bar);
        ASSERT_NE (box, nullptr);
        // A reset by double-click must not also leave the value box open for typing.
        EXPECT_FALSE (box->isBeingEdited()) << c.what;
    }
}

TEST (BarField, ASingleClickDoesNotOpenTheValueEditor)
{
    BarField bar;
    bar.setSize (180, 22);
    bar.attach (kit::processor().apvts, pid::glide, "");
    auto* box = valueBox (bar);
    ASSERT_NE (box, nullptr);
    // Neither a single nor a double click is set to open the label's editor.
    EXPECT_FALSE (box->isEditableOnSingleClick());
    EXPECT_FALSE (box->isEditableOnDoubleClick());

    kit::OnDesktop desk (bar);
    ASSERT_TRUE (desk.ok());
    // With no caption column, x 90 is the middle of the 180-wide bar.
    desk.click ({ 90.0f, 11.0f }, 1);
    EXPECT_FALSE (box->isBeingEdited());
}

TEST (BarField, CaptionColumnIsEmptyWithoutALabelWidthAndTheFillIsTheTrackColour)
{
    SlgLnF lnf;
    BarField bar;
    bar.setLookAndFeel (&lnf);
    bar.setSize (200, 22);
    bar.attach (kit::processor().apvts, pid::glide, "Glid"); // a caption, but no column for it
    kit::setPlain (pid::glide, 500.0f);                      // full bar

    auto image = kit::paintOver (bar, SlgColours::panel);
    // The fill is sodium at alpha 0x59 over the panel, the same alpha as the top byte of the track
    // colour in the construction test.
    const auto filled = SlgColours::panel.overlaidWith (SlgColours::sodium.withAlpha ((juce::uint8) 0x59));
    EXPECT_TRUE (kit::near (image.getPixelAt (4, 4), filled)); // the bar begins at 0

    bar.labelWidth = 40;
    // resized is called so that the new labelWidth is applied to the slider's bounds.
    bar.resized();
    kit::setPlain (pid::glide, 0.0f); // empty bar: nothing of the track left of the value
    image = kit::paintOver (bar, SlgColours::panel);
    EXPECT_TRUE (kit::near (image.getPixelAt (2, 2), SlgColours::panel)); // caption column, away from text
    // At x 44 the bar has begun, but with the value at zero no track fill shows there.
    EXPECT_TRUE (kit::near (image.getPixelAt (44, 4), SlgColours::panel));
    bar.setLookAndFeel (nullptr);
}
} // namespace
