/*
 * Tests DiceButton by building a fresh die per case, setting its size, state or face, painting it
 * through kit::paint and sampling single pixels against SlgColours or ARGB values with kit::near.
 * Pip tests sample known centres on a 40 x 40 die, colour tests sample points clear of the pips,
 * and layout tests check where the die and its body fall in wide or captioned areas. The roll test
 * only checks range and that all six faces appear.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "widgets/DiceButton.h"

// DiceButton: construction, the pips of every face, state colours, caption layout, roll.
namespace
{
TEST (Dice, ConstructedShowingFiveWithItsTooltipAndNoAction)
{
    // The checks below show the first argument becomes the tooltip and the second the caption,
    // with the name fixed as "dice".
    DiceButton dice ("Slumpa", "ALLT");
    EXPECT_EQ (dice.face, 5);
    EXPECT_EQ (dice.caption, "ALLT");
    EXPECT_EQ (dice.getName(), "dice");
    EXPECT_EQ (dice.getTooltip(), "Slumpa");
    EXPECT_FALSE (dice.getClickingTogglesState());
    EXPECT_EQ (dice.getRadioGroupId(), 0);
    EXPECT_FALSE ((bool) dice.onClick);
}

// A 40 x 40 die without caption: b = (1, 1, 38, 38), pips centred at 0.27, 0.5 and
// 0.73 of the side, that is 11.26, 20 and 28.74; radius 3.42.
TEST (Dice, EveryFaceShowsItsPips)
{
    struct Spot
    {
        const char* name;
        int x, y;
    };
    // Each spot is a pip centre truncated to whole pixels, e.g. 28.74 becomes 28, still well
    // within the 3.42 radius, so it samples inside the pip.
    const Spot spots[] = { { "centre", 20, 20 },      { "top left", 11, 11 },    { "bottom right", 28, 28 },
                           { "top right", 28, 11 },   { "bottom left", 11, 28 }, { "middle left", 11, 20 },
                           { "middle right", 28, 20 } };
    // Which spots hold a pip, per face, in the order of `spots`.
    const bool pips[7][7] = {
        {},
        { true, false, false, false, false, false, false }, // 1
        { false, true, true, false, false, false, false },  // 2
        { true, true, true, false, false, false, false },   // 3
        { false, true, true, true, true, false, false },    // 4
        { true, true, true, true, true, false, false },     // 5
        { false, true, true, true, true, true, true },      // 6
    };

    // Starts at 1 because row 0 of pips is empty, letting the table be indexed by face directly.
    for (int face = 1; face <= 6; ++face)
    {
        DiceButton dice ("", "");
        dice.setSize (40, 40);
        dice.face = face;
        const auto image = kit::paint (dice);
        for (int i = 0; i < 7; ++i)
        {
            // A spot holding a pip paints ground; an empty spot shows the die's own sodiumDk face.
            const auto expected = pips[face][i] ? SlgColours::ground : SlgColours::sodiumDk;
            EXPECT_TRUE (kit::near (image.getPixelAt (spots[i].x, spots[i].y), expected))
                << "face " << face << ", " << spots[i].name;
        }
    }
}

TEST (Dice, DieBrightensUnderThePointerAndWhilePressed)
{
    struct Case
    {
        juce::Button::ButtonState state;
        juce::uint32 die;
    };
    const Case table[] = { { juce::Button::buttonNormal, 0xffc96a16 },
                           { juce::Button::buttonOver, 0xffff8a1f },
                           { juce::Button::buttonDown, 0xffff9d44 } }; // sodium brighter by 0.2
    for (const auto& c : table)
    {
        DiceButton dice ("", "");
        dice.setSize (40, 40);
        dice.setState (c.state);
        const auto image = kit::paint (dice);
        // (20, 5) lies between the die's top edge at 1 and the top pips reaching down to about
        // 7.8, so it samples the die colour in any state.
        EXPECT_TRUE (kit::near (image.getPixelAt (20, 5), juce::Colour (c.die))) << (int) c.state;
    }
}

TEST (Dice, WideAreaGivesASquareDieInItsMiddle)
{
    DiceButton dice ("", "");
    dice.setSize (60, 30); // b = (1, 1, 58, 28): a 28-unit die from x 16 to 44
    const auto image = kit::paint (dice);
    // x 10 and 50 lie outside the die's span of 16 to 44, so fully transparent pixels there show
    // nothing is drawn beside the square.
    EXPECT_EQ (image.getPixelAt (10, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 15).getAlpha(), 0);
    EXPECT_TRUE (kit::near (image.getPixelAt (30, 5), SlgColours::sodiumDk));
    EXPECT_TRUE (kit::near (image.getPixelAt (30, 15), SlgColours::ground)); // face 5: centre pip
}

// With a caption: body (1, 1, 118, 28), the die in the square (1, 1, 28, 28) less 4 on
// every side, the caption in the rest.
TEST (Dice, CaptionedDiceHasABodyAndTheDieAtItsLeft)
{
    struct Case
    {
        juce::Button::ButtonState state;
        juce::uint32 body, die;
    };
    const Case table[] = { { juce::Button::buttonNormal, 0xff232527, 0xffc96a16 },
                           { juce::Button::buttonOver, 0xff2f3133, 0xffff8a1f },   // raised brighter by 0.06
                           { juce::Button::buttonDown, 0xff3f4143, 0xffff9d44 } }; // by 0.15; die by 0.2
    for (const auto& c : table)
    {
        DiceButton dice ("", "ALLT");
        dice.setSize (120, 30);
        dice.setState (c.state);
        const auto image = kit::paint (dice);
        EXPECT_TRUE (kit::near (image.getPixelAt (112, 15), juce::Colour (c.body))) << (int) c.state;
        // The die square is 5 to 25 after the 4-unit inset, so (15, 6) is just inside its top edge
        // and (15, 15) is its centre pip.
        EXPECT_TRUE (kit::near (image.getPixelAt (15, 6), juce::Colour (c.die))) << (int) c.state;
        EXPECT_TRUE (kit::near (image.getPixelAt (15, 15), SlgColours::ground)) << (int) c.state;
        // x 3 falls between the body's edge at 1 and the die's inset edge at 5.
        EXPECT_TRUE (kit::near (image.getPixelAt (3, 15), juce::Colour (c.body))) << "left of the die";
    }
}

TEST (Dice, RollGivesEveryFaceFromOneToSix)
{
    DiceButton dice ("", "");
    // Index 0 stays unused so each face counts in its own slot.
    int seen[7] = {};
    for (int i = 0; i < 600; ++i)
    {
        dice.roll();
        // ASSERT rather than EXPECT stops the test before an out-of-range face indexes past seen.
        ASSERT_GE (dice.face, 1);
        ASSERT_LE (dice.face, 6);
        ++seen[dice.face];
    }
    for (int face = 1; face <= 6; ++face)
        EXPECT_GT (seen[face], 0) << face;
}
} // namespace
