#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "Language.h"
#include "Palette.h"

// The About card: opened by a click on the title, closed by any click on it, its card
// and stripe where the design draws them, its story in both languages.

TEST (About, ATitleClickOpensItAndAnyClickOnItClosesIt)
{
    struct Case
    {
        float x, y;
        bool opens;
    };
    const Case cases[] = { { 12, 12 }, { 201, 73 }, { 202, 40 }, { 100, 74 }, { 11, 40 }, { 600, 400 } };
    const bool expected[] = { true, true, false, false, false, false };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EditorFixture f;
        f.content.mouseDown (kit::mouseAt (f.content, { cases[i].x, cases[i].y }));
        EXPECT_EQ (f.content.aboutOverlay.isVisible(), expected[i]) << cases[i].x << "," << cases[i].y;
        if (expected[i])
        {
            for (auto* child : f.content.getChildren()) // above every panel and header control
                if (! child->isAlwaysOnTop())
                    EXPECT_LE (f.content.getIndexOfChildComponent (child),
                               f.content.getIndexOfChildComponent (&f.content.aboutOverlay));
            f.content.aboutOverlay.mouseDown (kit::mouseAt (f.content.aboutOverlay, { 5, 5 })); // on the veil
            EXPECT_FALSE (f.content.aboutOverlay.isVisible());
        }
    }
}

TEST (About, CardAndStripeWhereTheDesignDrawsThem)
{
    EXPECT_EQ (AboutOverlay::cardBounds (1280, 820), juce::Rectangle<int> (300, 150, 680, 520));
    EditorFixture f;
    f.content.aboutOverlay.setVisible (true);
    const auto image = f.paint();
    // Card face between its edge and the text column.
    EXPECT_EQ (image.getPixelAt (320, 470), SlgColours::panel);
    EXPECT_EQ (image.getPixelAt (960, 600), SlgColours::panel);
    // Stripe: at mid-height a bar covers x 306..316 and leaves 316..326 free.
    EXPECT_EQ (image.getPixelAt (311, 155), SlgColours::sodium);
    EXPECT_EQ (image.getPixelAt (321, 155), SlgColours::panel);
    // Veil: outside the card, the ground at alpha e6 over what lies behind (here the
    // face of the "SPARKA" button).
    f.content.aboutOverlay.setVisible (false);
    const auto behind = f.paint().getPixelAt (745, 56);
    ASSERT_NE (behind, SlgColours::ground);
    const auto expected = behind.overlaidWith (SlgColours::ground.withAlpha ((juce::uint8) 0xe6));
    const auto veil = image.getPixelAt (745, 56);
    EXPECT_NEAR (veil.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (veil.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (veil.getBlue(), expected.getBlue(), 2);
}

TEST (About, StoryHighlightsTheClubAndTheInstrumentsInBothLanguages)
{
    const AboutOverlay overlay ("SLINGREV", "x");
    juce::String swedish, english;
    for (const bool en : { false, true })
    {
        const LanguageScope scope (en);
        const auto story = overlay.story();
        ASSERT_EQ (story.getNumAttributes(), 5);
        for (int i = 0; i < 5; ++i)
        {
            const bool highlighted = i == 1 || i == 3;
            EXPECT_EQ (story.getAttribute (i).colour, highlighted ? SlgColours::sodium : SlgColours::text) << i;
            EXPECT_EQ (story.getAttribute (i).font.isBold(), highlighted) << i;
            EXPECT_FLOAT_EQ (story.getAttribute (i).font.getHeight(), 14.5f);
        }
        (en ? english : swedish) = story.getText();
    }
    EXPECT_NE (swedish, english);
    const auto club = juce::String::fromUTF8 (sprak::kOmKlubb);
    EXPECT_TRUE (swedish.contains (club));
    EXPECT_TRUE (english.contains (club)); // the club's name reads the same in both
    EXPECT_TRUE (english.contains ("SLINGREV"));
}

TEST (About, SubtitleIsTranslatedWhenTheContentIsBuilt)
{
    const LanguageScope scope (true);
    EditorFixture f;
    EXPECT_EQ (f.content.aboutOverlay.subtitle,
               juce::String::fromUTF8 ("Wavetable synth \xc2\xb7 1000 sounds \xc2\xb7 v4.1"));
    EXPECT_EQ (f.content.aboutOverlay.title, "SLINGREV");
}
