// The "SV | EN" button: construction and its look in each language and mouse state.
#include "EditorTestKit.h"
#include "LanguageButton.h"
#include "LanguageTestSupport.h"

#include <gtest/gtest.h>

using namespace sprak::test;

namespace
{
const juce::Colour kAccent (0xffff8a1f), kDim (0xff8b8e91), kBorder (0xff34383b);
constexpr int kSkala = 8; // painted large, so glyph cores have the text colour

// Renders the button into a transparent image of 38 by 14 units drawn at kSkala, so 304 by 112
// pixels, and hands the highlighted and pressed flags straight to paintButton. Each test sets the
// button to 38 by 14 so that its drawing matches this image.
juce::Image mala (sprak::Knapp& k, bool markerad, bool nere)
{
    juce::Image bild (juce::Image::ARGB, 38 * kSkala, 14 * kSkala, true);
    juce::Graphics g (bild);
    g.addTransform (juce::AffineTransform::scale ((float) kSkala));
    k.paintButton (g, markerad, nere);
    return bild;
}

// Opaque pixels of colour c in the columns [x0, x1), away from the frame.
int rakna (const juce::Image& bild, int x0, int x1, juce::Colour c)
{
    // Rows start and stop 2 * kSkala = 16 pixels from the top and bottom edges, so in a 112-pixel
    // image only rows 16 to 95 are counted and the frame's top and bottom edges never enter the
    // tally.
    int n = 0;
    for (int y = 2 * kSkala; y < bild.getHeight() - 2 * kSkala; ++y)
        for (int x = x0; x < x1; ++x)
            n += kit::near (bild.getPixelAt (x, y), c) ? 1 : 0;
    return n;
}

// One case of the look: the active language, and whether the mouse is over the button.
struct Utseende
{
    bool engelskt;
    bool markerad;
};

TEST (LanguageButton, ConstructedWithItsTextsCursorAndColours)
{
    sprak::Knapp k;
    EXPECT_EQ (k.getName(), "SV | EN");
    EXPECT_EQ (k.getButtonText(), "SV | EN");
    EXPECT_EQ (k.getTooltip(), "Svenska / English");
    EXPECT_EQ (k.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // The button is no toggle: a click leaves its toggle state alone, and it belongs to no radio
    // group.
    EXPECT_FALSE (k.getClickingTogglesState());
    EXPECT_EQ (k.getRadioGroupId(), 0);
    EXPECT_EQ (k.accent, kAccent);
    EXPECT_EQ (k.dim, kDim);
    EXPECT_EQ (k.border, kBorder);
}

TEST (LanguageButton, LitLanguageAndFrameFollowLanguageAndMouse)
{
    // All four pairings of language and mouse-over, each rendered unpressed.
    const Utseende fall[] = { { false, false }, { false, true }, { true, false }, { true, true } };
    // Each case switches the language through vakt and then paints the same button, so the look
    // must follow the current language rather than one fixed when the button was made.
    LanguageScope vakt;
    sprak::Knapp k;
    k.setSize (38, 14);
    // 19 * 8 = 152 pixels, the middle of the 304-pixel image, with the SV half to the left and the
    // EN half to the right.
    const int mitt = 19 * kSkala;

    for (const auto& f : fall)
    {
        SCOPED_TRACE (juce::String (f.engelskt ? "EN" : "SV") + (f.markerad ? " over" : " away"));
        f.engelskt ? vakt.engelska() : vakt.svenska();
        const auto bild = mala (k, f.markerad, false);

        // The frame's top edge, halfway along: 1 unit thick around y 0.5.
        const auto ram = bild.getPixelAt (mitt, kSkala / 2);
        // With the mouse over, the frame takes the accent at alpha 0xb2; otherwise it takes the
        // border colour.
        EXPECT_TRUE (kit::near (ram, f.markerad ? kAccent.withAlpha ((juce::uint8) 0xb2) : kBorder))
            << ram.toDisplayString (true);
        // Nothing is filled inside the frame except the letters.
        EXPECT_EQ (bild.getPixelAt (mitt, 7 * kSkala).getAlpha(), 0);

        const auto& lit = kAccent;
        const auto& av = kDim;
        // Index 0 counts pixels in the lit accent and index 1 pixels in the dim colour, for each
        // half.
        const int vanster[2] = { rakna (bild, 0, mitt, lit), rakna (bild, 0, mitt, av) };
        const int hoger[2] = { rakna (bild, mitt, bild.getWidth(), lit), rakna (bild, mitt, bild.getWidth(), av) };
        // The active half must be lit and the other dim. More than 50 pixels asks for real letter
        // strokes, and a count of exactly zero in the opposite colour rules out a half drawn in
        // both colours.
        if (f.engelskt)
        {
            EXPECT_GT (hoger[0], 50);
            EXPECT_GT (vanster[1], 50);
            EXPECT_EQ (vanster[0], 0);
            EXPECT_EQ (hoger[1], 0);
        }
        else
        {
            EXPECT_GT (vanster[0], 50);
            EXPECT_GT (hoger[1], 50);
            EXPECT_EQ (vanster[1], 0);
            EXPECT_EQ (hoger[0], 0);
        }
    }
}

TEST (LanguageButton, NeverLoadedShowsSwedishLit)
{
    LanguageScope vakt;
    // Even with lage() true, a language that was never loaded (laddat() false) must paint SV in
    // the accent and EN with no accent pixel at all.
    sprak::laddat() = false;
    sprak::lage() = true;
    sprak::Knapp k;
    k.setSize (38, 14);
    const auto bild = mala (k, false, false);
    EXPECT_GT (rakna (bild, 0, 19 * kSkala, kAccent), 50);
    EXPECT_EQ (rakna (bild, 19 * kSkala, bild.getWidth(), kAccent), 0);
}

// Compares pixel by pixel, using a's size to index b as well; every caller passes two renderings
// from mala, which share the same 304 by 112 size.
bool lika (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (LanguageButton, PressedEnabledAndToggleStatesDoNotChangeTheLook)
{
    LanguageScope vakt;
    vakt.engelska();
    sprak::Knapp k;
    k.setSize (38, 14);
    const auto over = mala (k, true, false);
    const auto borta = mala (k, false, false);
    // Asserted first, so that the equalities below cannot pass only because the hover state
    // changes nothing.
    ASSERT_FALSE (lika (over, borta));

    EXPECT_TRUE (lika (mala (k, true, true), over));
    // Disabled and toggled on, the hover and away renderings must still match those of the
    // enabled, untoggled button.
    k.setEnabled (false);
    k.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (lika (mala (k, true, false), over));
    EXPECT_TRUE (lika (mala (k, false, false), borta));
}

TEST (LanguageButton, IsNeverTranslatedByTheWalk)
{
    LanguageScope vakt;
    vakt.engelska();
    sprak::Knapp k;
    // The translation walk over the button must leave both texts as they are.
    sprak::oversattAllt (k);
    EXPECT_EQ (k.getButtonText(), "SV | EN");
    EXPECT_EQ (k.getTooltip(), "Svenska / English");
}
} // namespace
