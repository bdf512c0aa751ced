/*
 * Checks SlgLnF, the editor's look and feel, against fixed expectations: colour identifiers mapped
 * to exact ARGB values, font heights and styles, the typeface the framework resolves, and pixels
 * sampled from button, combo box and rotary knob drawings. The drawing tests paint a widget over a
 * known ground, directly or through kit helpers, and then compare chosen pixels with kit::near so
 * that antialiased edges still pass. Each test that attaches the look and feel to a component with
 * setLookAndFeel detaches it with nullptr before the test ends.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "LookAndFeel.h"
#include "widgets/Knob.h"

// SlgLnF: its colour table, fonts and typeface, and what its drawing puts at chosen pixels.
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

// Each entry pairs a framework colour identifier with the exact ARGB the look and feel must
// return. A mismatch prints the identifier in hex so the failing entry can be found.
TEST (LookAndFeel, ColourTableMapsTheFrameworkIdentifiersToThePalette)
{
    SlgLnF lnf;
    struct Entry
    {
        int id;
        juce::uint32 argb;
    };
    const Entry table[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff121314 },
        { juce::TextButton::buttonColourId, 0xff232527 },
        { juce::TextButton::buttonOnColourId, 0xffff8a1f },
        { juce::TextButton::textColourOffId, 0xffd9d6cf },
        { juce::TextButton::textColourOnId, 0xff121314 },
        { juce::ComboBox::backgroundColourId, 0xff232527 },
        { juce::ComboBox::textColourId, 0xffd9d6cf },
        { juce::ComboBox::outlineColourId, 0xff34383b },
        { juce::ComboBox::arrowColourId, 0xffff8a1f },
        { juce::PopupMenu::backgroundColourId, 0xff1a1c1e },
        { juce::PopupMenu::textColourId, 0xffd9d6cf },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffff8a1f },
        { juce::PopupMenu::highlightedTextColourId, 0xff121314 },
        { juce::PopupMenu::headerTextColourId, 0xff8b8e91 },
        { juce::Slider::rotarySliderFillColourId, 0xffff8a1f },
        { juce::Slider::textBoxTextColourId, 0xffd9d6cf },
        { juce::Slider::textBoxBackgroundColourId, 0xff232527 },
        { juce::Slider::textBoxOutlineColourId, 0xff34383b },
        { juce::Label::textColourId, 0xffd9d6cf },
        { juce::ListBox::backgroundColourId, 0xff1a1c1e },
        { juce::ScrollBar::thumbColourId, 0xff34383b },
        { juce::ToggleButton::textColourId, 0xffd9d6cf },
        { juce::ToggleButton::tickColourId, 0xffff8a1f },
    };

    for (const auto& e : table)
        EXPECT_EQ (lnf.findColour (e.id).getARGB(), e.argb) << "colour id 0x" << juce::String::toHexString (e.id);

    // Identifiers outside the table keep the base scheme's colours.
    juce::LookAndFeel_V4 base;
    // Only one identifier outside the table is sampled. It must equal what a plain LookAndFeel_V4
    // returns, so the table overrides the base scheme rather than replacing it.
    EXPECT_EQ (lnf.findColour (juce::TooltipWindow::backgroundColourId),
               base.findColour (juce::TooltipWindow::backgroundColourId));
}

TEST (LookAndFeel, FontsHaveTheDesignHeightsAndStyles)
{
    SlgLnF lnf;
    juce::TextButton button;

    struct Case
    {
        int buttonHeight;
        float fontHeight;
    };
    // The four cases fit a font height of half the button height capped at 13: 28 gives 14, cut to
    // 13; 26 gives 13; 22 gives 11; 10 gives 5. Every case must also be bold.
    for (auto c : { Case { 28, 13.0f }, Case { 26, 13.0f }, Case { 22, 11.0f }, Case { 10, 5.0f } })
    {
        const auto f = lnf.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (f.getHeight(), c.fontHeight) << "button " << c.buttonHeight;
        EXPECT_TRUE (f.isBold());
    }

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 13.0f);
    EXPECT_TRUE (lnf.getComboBoxFont (box).isBold());
    // Popup menus use a larger plain font, unlike the bold 13 of combo boxes.
    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FALSE (lnf.getPopupMenuFont().isBold());
}

TEST (LookAndFeel, EveryDefaultFontIsDejaVuSansInItsStyle)
{
    SlgLnF lnf;

    const auto plain = lnf.getTypefaceForFont (juce::Font (12.0f));
    const auto bold = lnf.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold));
    // ASSERT stops the test before the dereferences below if no typeface comes back.
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (plain->getName(), "DejaVu Sans");
    EXPECT_EQ (bold->getName(), "DejaVu Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");

    // The framework resolves a font through the default look and feel, so texts drawn by
    // its own widgets (labels, tooltips) get the same face once an SlgLnF exists.
    const auto viaFont = juce::Font (juce::FontOptions (11.0f, juce::Font::bold)).getTypefacePtr();
    ASSERT_NE (viaFont, nullptr);
    EXPECT_EQ (viaFont->getName(), "DejaVu Sans");
    EXPECT_EQ (viaFont->getStyle(), "Bold");
}

// Every new editor builds a new look and feel. The loaded faces (with their glyphs and
// kerning) stay in the framework's cache across them, so a new window's first paint
// does not load the font again.
TEST (LookAndFeel, ANewLookAndFeelKeepsTheLoadedFaces)
{
    SlgLnF first;
    const auto plain = juce::Font (juce::FontOptions (11.0f)).getTypefacePtr();
    const auto bold = juce::Font (juce::FontOptions (11.0f, juce::Font::bold)).getTypefacePtr();
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (bold, nullptr);

    // Pointer equality is checked, not names. A face reloaded under the same name by a later
    // construction would therefore still fail.
    for (int editor = 0; editor < 3; ++editor)
    {
        SlgLnF next;
        EXPECT_EQ (juce::Font (juce::FontOptions (11.0f)).getTypefacePtr(), plain) << "editor " << editor;
        EXPECT_EQ (juce::Font (juce::FontOptions (11.0f, juce::Font::bold)).getTypefacePtr(), bold)
            << "editor " << editor;
    }
}

TEST (LookAndFeel, FontOptionsShimCarriesHeightStyleAndName)
{
    // A Font built from FontOptions with only a height keeps that height, is not bold, and takes
    // the default sans-serif name.
    const juce::Font plain = juce::FontOptions (9.5f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 9.5f);
    EXPECT_FALSE (plain.isBold());
    EXPECT_EQ (plain.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    const juce::Font bold = juce::FontOptions (12.5f, juce::Font::bold);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FLOAT_EQ (bold.getHeight(), 12.5f);

    // Chained setters on the options must all reach the Font: the name, the height, and the Bold
    // style that isBold reports.
    const juce::Font named = juce::FontOptions().withName ("DejaVu Sans Mono").withHeight (20.0f).withStyle ("Bold");
    EXPECT_EQ (named.getTypefaceName(), "DejaVu Sans Mono");
    EXPECT_FLOAT_EQ (named.getHeight(), 20.0f);
    EXPECT_TRUE (named.isBold());

    const juce::Font styled = juce::FontOptions ("DejaVu Sans", "Bold", 7.0f);
    EXPECT_EQ (styled.getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ (styled.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (styled.getHeight(), 7.0f);
}

// A text button's face and outline for each state, drawn over the editor's ground.
TEST (LookAndFeel, ButtonBackgroundFaceAndOutlineByState)
{
    SlgLnF lnf;
    struct Case
    {
        const char* what;
        bool on, over, down;
        juce::uint32 face;
        juce::uint32 outline; // 0: the hover outline, checked separately
    };
    const Case table[] = {
        { "off", false, false, false, 0xff232527, 0xff34383b },
        { "off pressed", false, false, true, 0xff3f4143, 0xff34383b }, // raised brighter by 0.15
        { "off hovered", false, true, false, 0xff2f3133, 0 },          // raised brighter by 0.06
        { "on", true, false, false, 0xffff8a1f, 0xffff8a1f },
        { "on hovered", true, true, false, 0xffff902b, 0xffff902b }, // sodium brighter by 0.06
        { "on pressed", true, true, true, 0xffff993c, 0xffff993c },  // sodium brighter by 0.15
    };

    for (const auto& c : table)
    {
        juce::TextButton button;
        button.setLookAndFeel (&lnf);
        button.setSize (80, 28);
        button.setToggleState (c.on, juce::dontSendNotification);

        // The image starts transparent and is then filled with the ground, so the pixel checks see
        // the face blended over a known colour.
        juce::Image image (juce::Image::ARGB, 80, 28, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (SlgColours::ground);
        lnf.drawButtonBackground (g, button, lnf.findColour (juce::TextButton::buttonColourId), c.over, c.down);

        button.setLookAndFeel (nullptr);
        // (40, 14) is the centre of the 80 x 28 button, inside the face; (40, 0) is its top edge,
        // where the outline lies.
        EXPECT_TRUE (kit::near (image.getPixelAt (40, 14), juce::Colour (c.face))) << c.what;
        if (c.outline != 0)
            EXPECT_TRUE (kit::near (image.getPixelAt (40, 0), juce::Colour (c.outline))) << c.what;
        else
        {
            // The sodium hover outline at alpha 99 lies over the half-covered face edge.
            const auto under = SlgColours::ground.interpolatedWith (juce::Colour (c.face), 0.5f);
            // The expected edge colour is built in two steps: the ground mixed half and half with
            // the face, then sodium at alpha 0x99 laid over that.
            EXPECT_TRUE (kit::near (image.getPixelAt (40, 0),
                                    under.overlaidWith (SlgColours::sodium.withAlpha ((juce::uint8) 0x99))))
                << c.what;
        }
    }
}

// The button is never attached to lnf, and drawButtonBackground is passed raised as the colour.
// Even so, the toggled-on button's own buttonOnColourId (cold) must fill both its centre and its
// top edge.
TEST (LookAndFeel, ButtonOwnOnColourFillsAndOutlinesIt)
{
    SlgLnF lnf;
    juce::TextButton button;
    button.setSize (60, 22);
    button.setToggleState (true, juce::dontSendNotification);
    button.setColour (juce::TextButton::buttonOnColourId, SlgColours::cold);

    juce::Image image (juce::Image::ARGB, 60, 22, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    lnf.drawButtonBackground (g, button, SlgColours::raised, false, false);
    EXPECT_TRUE (kit::near (image.getPixelAt (30, 11), SlgColours::cold));
    EXPECT_TRUE (kit::near (image.getPixelAt (30, 0), SlgColours::cold));
}

TEST (LookAndFeel, ComboBoxKeepsPaletteColoursAndPlacesItsText)
{
    SlgLnF lnf;
    juce::ComboBox box;
    box.setLookAndFeel (&lnf);
    // The box's own colours are ignored by the drawing.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::green);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::blue);
    box.setSize (120, 24);

    const auto image = kit::paintOver (box, SlgColours::ground);
    // Despite the red, green and blue set on the box, the centre must show raised, the top edge
    // line2 and the arrow sodium.
    EXPECT_TRUE (kit::near (image.getPixelAt (60, 12), SlgColours::raised));
    EXPECT_TRUE (kit::near (image.getPixelAt (60, 0), SlgColours::line2));
    EXPECT_TRUE (kit::near (image.getPixelAt (105, 11), SlgColours::sodium)); // the arrow, centred 14 from the right

    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // The label sits 6 in from the left and 1 from the top and bottom of the 120 x 24 box, and is
    // 96 wide, which leaves 18 pixels on the right for the arrow.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (6, 1, 96, 22));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 13.0f);
    EXPECT_TRUE (label->getFont().isBold());

    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, DialGeometryOfTheDesignExamples)
{
    // The expected values fit a size equal to the shorter side minus 4 (48 to 44, 12 to 8, 6 to
    // 2), a thickness of 0.09 of the size (3.96), and a radius of (size - thickness) / 2 = (44 -
    // 3.96) / 2 = 20.02.
    const auto d = SlgLnF::dialGeometry (0, 0, 48, 48);
    EXPECT_NEAR (d.size, 44.0f, 1e-4f);
    EXPECT_NEAR (d.thickness, 3.96f, 1e-4f);
    EXPECT_NEAR (d.radius, 20.02f, 1e-4f);
    EXPECT_NEAR (d.body, 30.536f, 1e-3f);
    EXPECT_NEAR (d.body * 0.32f, 9.77f, 0.01f); // pointer length

    // A side of 20 gives a size of 16, and 0.09 * 16 = 1.44, below the 2.5 floor the stroke is
    // held to.
    EXPECT_FLOAT_EQ (SlgLnF::dialGeometry (0, 0, 20, 20).thickness, 2.5f); // small squares: minimum stroke
    EXPECT_FLOAT_EQ (SlgLnF::dialGeometry (0, 0, 12, 12).body, 0.0f);      // side 8 <= 8.5: no body
    EXPECT_FLOAT_EQ (SlgLnF::dialGeometry (0, 0, 6, 40).radius, 0.0f);     // side 2 <= 2.5: no arcs
    EXPECT_FLOAT_EQ (SlgLnF::dialGeometry (0, 0, 3, 3).radius, 0.0f);
}

// The dial of a 60 x 74 knob: a 60 x 48 slider, knob square 44 centred at (30, 24),
// arcs of radius 20.02 and stroke 3.96. Probes sit on the arc at nine and three o'clock.
TEST (LookAndFeel, RotaryValueArcRunsFromItsOriginToTheValue)
{
    SlgLnF lnf;
    const auto track = SlgColours::line;
    const auto fill = SlgColours::sodium;

    struct Case
    {
        const char* what;
        double lo, hi, value;
        bool enabled;
        juce::Colour nine, three;
    };
    // The expected colours at the two probes. In the bipolar cases the fill starts at twelve, so
    // -1 fills only the left half and +1 only the right. For a range ending at 0 the fill starts
    // at the arc's start, so -0.5 reaches nine o'clock but not three.
    const Case table[] = {
        { "unipolar at max", 0.0, 1.0, 1.0, true, fill, fill },
        { "unipolar at min", 0.0, 1.0, 0.0, true, track, track },
        { "bipolar at 0: zero length at twelve", -1.0, 1.0, 0.0, true, track, track },
        { "bipolar at -1: start to twelve", -1.0, 1.0, -1.0, true, fill, track },
        { "bipolar at +1: twelve to end", -1.0, 1.0, 1.0, true, track, fill },
        { "range ending at 0 starts at the start", -1.0, 0.0, -0.5, true, fill, track },
        { "disabled: value arc muted", 0.0, 1.0, 1.0, false, SlgColours::muted, SlgColours::muted },
    };

    for (const auto& c : table)
    {
        Knob knob;
        knob.setLookAndFeel (&lnf);
        knob.setSize (60, 74);
        knob.slider.setRange (c.lo, c.hi);
        knob.slider.setValue (c.value, juce::dontSendNotification);
        knob.setEnabled (c.enabled);

        const auto image = kit::paintOver (knob, SlgColours::panel);
        // The arc is centred at (30, 24) with radius 20.02 and stroke 3.96, so it covers x 8.0 to
        // 12.0 on the left and 48.0 to 52.0 on the right. Pixels 10 and 49 lie inside those bands.
        EXPECT_TRUE (kit::near (image.getPixelAt (10, 24), c.nine)) << c.what << " (nine o'clock)";
        EXPECT_TRUE (kit::near (image.getPixelAt (49, 24), c.three)) << c.what << " (three o'clock)";
        knob.setLookAndFeel (nullptr);
    }
}

TEST (LookAndFeel, RotaryTakesTheSlidersOwnFillAndDrawsBodyAndPointer)
{
    SlgLnF lnf;
    Knob knob;
    knob.setLookAndFeel (&lnf);
    knob.setSize (60, 74);
    knob.slider.setRange (0.0, 1.0);
    // The slider's own fill colour, cold, must replace the table's sodium for the value arc.
    knob.slider.setColour (juce::Slider::rotarySliderFillColourId, SlgColours::cold);

    // Pointing up (value angle 2 pi): the pointer bar spans x 28.5..31.5, y 11.7..21.5.
    knob.slider.setValue (0.5, juce::dontSendNotification);
    auto image = kit::paintOver (knob, SlgColours::panel);
    EXPECT_TRUE (kit::near (image.getPixelAt (10, 24), SlgColours::cold));
    EXPECT_TRUE (kit::near (image.getPixelAt (49, 24), SlgColours::line));
    // (29, 16) lies inside the pointer bar described above. (40, 24) is right of the centre,
    // inside the body but off the pointer.
    EXPECT_TRUE (kit::near (image.getPixelAt (29, 16), SlgColours::pointer));
    EXPECT_TRUE (kit::near (image.getPixelAt (40, 24), SlgColours::raised)); // body, off the pointer

    // At the start of the range the pointer turns away to the lower left.
    knob.slider.setValue (0.0, juce::dontSendNotification);
    image = kit::paintOver (knob, SlgColours::panel);
    // The spot that held the pointer at mid range now shows only the body.
    EXPECT_TRUE (kit::near (image.getPixelAt (29, 16), SlgColours::raised));
    // 1.25 pi is the angle at the start of the range. A point 10 from (30, 24) along it lies at x
    // 30 + 10 sin(1.25 pi) ≈ 22.9 and y 24 - 10 cos(1.25 pi) ≈ 31.1, so pixel (22, 31). That
    // distance falls within the 2.5 to 12.3 span that the upward pointer covers from the centre.
    const float a = 1.25f * kPi;
    const float x = 30.0f + 10.0f * std::sin (a);
    const float y = 24.0f - 10.0f * std::cos (a);
    EXPECT_TRUE (kit::near (image.getPixelAt ((int) x, (int) y), SlgColours::pointer));
    knob.setLookAndFeel (nullptr);
}
} // namespace
