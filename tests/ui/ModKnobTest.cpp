/*
 * Tests ModKnob in two roles: as a drag-and-drop target, which checks a description of the form
 * "src:<tile>" and on a drop writes a route into a modulation slot, and as a painter of one ring
 * per slot routed to its destination. The helpers work on the slots of kit::processor() directly.
 * route writes one slot, clearSlots empties them all and routes reads back those in use, so tests
 * that read routes or paint rings clear the slots first. CutoffKnob gives the ring tests a sized,
 * attached knob whose pixels are read at fixed points.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "LookAndFeel.h"
#include "Patch.h"
#include "ParamIds.h"
#include "widgets/ModKnob.h"

// ModKnob: the drop target (what it accepts, the route a drop writes) and the rings.
namespace
{
namespace pid = slg4::pid;

// Source choice 0 is what routes() counts as an unused slot, and it draws no ring, so afterwards
// the matrix reads as empty.
void clearSlots()
{
    for (int n = 1; n <= pid::kNumModSlots; ++n)
        kit::setModSlot (kit::processor(), n, 0.0f, 10.0f, 0.0f);
}

// The source is a choice of the slot's source box, where 0 means none, so tile index t arrives as
// choice t + 1: the drop of "src:14" below gives choice 15.
void route (int slot, int sourceChoice, int dst, float amount)
{
    kit::setModSlot (kit::processor(), slot, (float) sourceChoice, (float) dst, amount);
}

// Slots in use, as (source choice, destination, amount).
struct Route
{
    int src, dst;
    float amt;
};

// Slots are walked upwards from 1, so a route earlier in the result lives in a lower slot than one
// after it.
std::vector<Route> routes()
{
    std::vector<Route> found;
    for (int n = 1; n <= pid::kNumModSlots; ++n)
        if ((int) kit::raw (pid::mod (n).src) != 0)
            found.push_back (
                { (int) kit::raw (pid::mod (n).src), (int) kit::raw (pid::mod (n).dst), kit::raw (pid::mod (n).amt) });
    return found;
}

juce::DragAndDropTarget::SourceDetails details (const juce::String& text)
{
    return { juce::var (text), nullptr, { 10, 10 } };
}

// An 80 x 106 cutoff knob at the bottom of its range: dial area 80 x 80 centred at
// (40, 40), first ring radius 38.5.
struct CutoffKnob
{
    // Writing 20, the bottom of the cutoff range, makes every ring begin at the dial's start angle
    // unless a test moves the knob.
    CutoffKnob()
    {
        knob.setLookAndFeel (&lnf);
        knob.setSize (80, 106);
        knob.attach (kit::processor().apvts, pid::cutoff, "Cutoff");
        kit::setPlain (pid::cutoff, 20.0f);
    }
    ~CutoffKnob() { knob.setLookAndFeel (nullptr); }

    SlgLnF lnf;
    ModKnob knob { kit::processor(), slg4::dstCutoff };
};

TEST (ModKnob, ConstructedWithItsDestinationAndNoHover)
{
    ModKnob plain (&kit::processor(), ModKnob::kNoDst);
    EXPECT_EQ (plain.processor, &kit::processor());
    EXPECT_EQ (plain.dst, ModKnob::kNoDst);
    EXPECT_FALSE (plain.hover);
    EXPECT_EQ (plain.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
}

// The dial keeps 4 px at the left, top and right and leaves 34 px below, without squaring itself.
// 80 x 106 gives 72 x 72, 60 x 90 gives 52 x 56, and 6 x 20 clamps both sizes to 0 rather than
// going negative.
TEST (ModKnob, DialIsInsetForTheRings)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> dial;
    };
    for (auto c :
         { Case { 80, 106, { 4, 4, 72, 72 } }, Case { 60, 90, { 4, 4, 52, 56 } }, Case { 6, 20, { 4, 4, 0, 0 } } })
    {
        ModKnob knob (kit::processor(), slg4::dstRes);
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.slider.getBounds(), c.dial) << c.w << " x " << c.h;
    }
}

// Interest needs a destination and the exact lower-case prefix "src:". The digits are not checked
// here, so a bare "src:" is wanted, though dropping it routes nothing
// (BadDescriptionsAndKnobsWithoutDestinationRouteNothing).
TEST (ModKnob, AcceptsOnlySourceTilesAndOnlyWithADestination)
{
    struct Case
    {
        const char* text;
        int dst;
        bool wanted;
    };
    const Case table[] = {
        { "src:0", slg4::dstCutoff, true },   { "src:14", slg4::dstAPos, true },
        { "src:", slg4::dstFine, true },      { "SRC:1", slg4::dstCutoff, false },
        { "xsrc:1", slg4::dstCutoff, false }, { "", slg4::dstCutoff, false },
        { "lfo:1", slg4::dstCutoff, false },  { "src:3", -1, false },
    };
    for (const auto& c : table)
    {
        ModKnob knob (kit::processor(), c.dst);
        EXPECT_EQ (knob.isInterestedInDragSource (details (c.text)), c.wanted) << c.text << " on " << c.dst;
    }
}

TEST (ModKnob, DroppingASourceRoutesItToTheKnobOnce)
{
    clearSlots();
    route (3, 2, slg4::dstAPos, 0.25f); // an unrelated route stays as it is

    ModKnob knob (kit::processor(), slg4::dstCutoff);
    knob.itemDragEnter (details ("src:14"));
    EXPECT_TRUE (knob.hover);
    knob.itemDropped (details ("src:14")); // "Slump", choice 15
    EXPECT_FALSE (knob.hover);

    auto now = routes();
    // Two slots are in use. The drop took a slot below 3, since it comes first in routes(), and
    // got the default amount 0.5, while slot 3 kept its route.
    ASSERT_EQ (now.size(), 2u);
    EXPECT_EQ (now[0].src, 15);
    EXPECT_EQ (now[0].dst, slg4::dstCutoff);
    EXPECT_FLOAT_EQ (now[0].amt, 0.5f);
    EXPECT_EQ (now[1].src, 2);
    EXPECT_FLOAT_EQ (now[1].amt, 0.25f);

    // The same source on the same knob again changes nothing.
    knob.itemDropped (details ("src:14"));
    EXPECT_EQ (routes().size(), 2u);
}

TEST (ModKnob, BadDescriptionsAndKnobsWithoutDestinationRouteNothing)
{
    clearSlots();
    ModKnob knob (kit::processor(), slg4::dstCutoff);
    // Each text fails a different check: no digits, a letter, trailing text, a sign, an index past
    // the last tile (the tiles run 0 to 17), a number beyond int range, and a wrong prefix.
    for (const char* text : { "src:", "src:x", "src:1x", "src:-1", "src:99", "src:18", "src:123456789012", "xsrc:2" })
    {
        knob.itemDropped (details (text));
        EXPECT_TRUE (routes().empty()) << text;
    }

    ModKnob none (kit::processor(), ModKnob::kNoDst);
    none.itemDropped (details ("src:2"));
    EXPECT_TRUE (routes().empty());
}

TEST (ModKnob, DragOverShowsTheColdDiscUntilItLeaves)
{
    CutoffKnob k;
    clearSlots();
    // (65, 40) lies between the dial's body and its track: only the disc covers it.
    const auto calm = kit::paintOver (k.knob, SlgColours::panel);
    EXPECT_TRUE (kit::near (calm.getPixelAt (65, 40), SlgColours::panel));

    k.knob.itemDragEnter (details ("src:4"));
    const auto lit = kit::paintOver (k.knob, SlgColours::panel);
    EXPECT_TRUE (kit::near (lit.getPixelAt (65, 40),
                            SlgColours::panel.overlaidWith (SlgColours::cold.withAlpha ((juce::uint8) 0x40))));

    k.knob.itemDragExit (details ("src:4"));
    EXPECT_FALSE (k.knob.hover);
    const auto after = kit::paintOver (k.knob, SlgColours::panel);
    EXPECT_TRUE (kit::near (after.getPixelAt (65, 40), SlgColours::panel));
}

// One slot at amount 1 on a knob at 0: the ring runs from seven-thirty to twelve, in
// the source's colour, with its dot at twelve.
TEST (ModKnob, RingTakesTheColourOfItsSource)
{
    struct Case
    {
        int source;
        juce::uint32 argb;
    };
    // One choice from each of the six source groups in ModPanelTest's colour test, with the same
    // ARGB values, so a ring and its matrix row agree on a source's colour.
    const Case table[] = { { 1, 0xffff8a1f },  { 6, 0xff4fd1e0 },  { 9, 0xffb9b6ae },
                           { 12, 0xffe56b5c }, { 15, 0xffb58cf0 }, { 18, 0xffe0c14f } };

    for (const auto& c : table)
    {
        CutoffKnob k;
        clearSlots();
        route (5, c.source, slg4::dstCutoff, 1.0f);

        const auto image = kit::paint (k.knob);
        // Centre 40 minus radius 38.5 is 1.5, so (1, 40) lies on the first ring at nine o'clock
        // and (39, 1) on its dot at twelve. Three o'clock at (78, 40) is past the ring's end.
        EXPECT_TRUE (kit::near (image.getPixelAt (1, 40), juce::Colour (c.argb)))
            << "nine o'clock, source " << c.source;
        EXPECT_TRUE (kit::near (image.getPixelAt (39, 1), juce::Colour (c.argb))) << "dot, source " << c.source;
        EXPECT_EQ (image.getPixelAt (78, 40).getAlpha(), 0) << "three o'clock, source " << c.source;
    }
}

TEST (ModKnob, NoRingForOtherDestinationsOrEmptySlots)
{
    CutoffKnob k;
    clearSlots();
    route (1, 0, slg4::dstCutoff, 1.0f); // no source
    route (2, 3, slg4::dstRes, 1.0f);    // another knob
    const auto image = kit::paint (k.knob);
    EXPECT_EQ (image.getPixelAt (1, 40).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (39, 1).getAlpha(), 0);
}

TEST (ModKnob, LaterRingsStepInwardsAndTheFourthLiesOnTheThird)
{
    CutoffKnob k;
    clearSlots();
    route (2, 1, slg4::dstCutoff, 1.0f);   // sodium, radius 38.5
    route (4, 5, slg4::dstCutoff, 1.0f);   // cold, 36
    route (9, 8, slg4::dstCutoff, 1.0f);   // concrete, 33.5
    route (16, 15, slg4::dstCutoff, 1.0f); // random, 33.5 again, drawn last

    const auto image = kit::paint (k.knob);
    // Each ring steps 2.5 px inwards, so nine o'clock falls near x 1.5, 4 and 6.5 for the three
    // radii. The fourth route shares the third radius and, being drawn later, covers the concrete
    // ring at pixel 6.
    EXPECT_TRUE (kit::near (image.getPixelAt (1, 40), SlgColours::sodium));
    EXPECT_TRUE (kit::near (image.getPixelAt (3, 40), SlgColours::cold));
    EXPECT_TRUE (kit::near (image.getPixelAt (6, 40), SlgColours::random));
}

TEST (ModKnob, NegativeAmountAtTheBottomLeavesOnlyTheDot)
{
    CutoffKnob k;
    clearSlots();
    // With the knob at 0, amount -0.6 would end before the start, so the arc clamps to nothing and
    // only the dot is drawn. 27.22 is 38.5 times sin 45 degrees.
    route (1, 16, slg4::dstCutoff, -0.6f);
    const auto image = kit::paint (k.knob);
    // The dot sits on the first ring at the start angle 1.25 pi: (40 - 27.22, 40 + 27.22).
    EXPECT_TRUE (kit::near (image.getPixelAt (12, 67), SlgColours::rytm));
    EXPECT_EQ (image.getPixelAt (1, 40).getAlpha(), 0);
}

TEST (ModKnob, RingFollowsTheKnobsOwnValue)
{
    CutoffKnob k;
    clearSlots();
    route (1, 2, slg4::dstCutoff, 1.0f);
    kit::setPlain (pid::cutoff, 16000.0f); // p = 1: the ring is clamped to nothing at the end
    auto image = kit::paint (k.knob);
    EXPECT_EQ (image.getPixelAt (1, 40).getAlpha(), 0);

    // 0.5 + 1 = 1.5 is clamped to 1, so the ring sweeps clockwise through three o'clock and never
    // reaches nine.
    k.knob.slider.setValue (k.knob.slider.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
    image = kit::paint (k.knob); // from twelve (p 0.5) to the end (e 1)
    EXPECT_TRUE (kit::near (image.getPixelAt (78, 40), SlgColours::sodium));
    EXPECT_EQ (image.getPixelAt (1, 40).getAlpha(), 0);
}

TEST (ModKnob, KnobWithoutDestinationDrawsNoRings)
{
    SlgLnF lnf;
    clearSlots();
    route (1, 1, 0, 1.0f); // destination 0 routed; a knob of -1 must not take it
    ModKnob knob (kit::processor(), ModKnob::kNoDst);
    knob.setLookAndFeel (&lnf);
    knob.setSize (80, 106);
    knob.attach (kit::processor().apvts, pid::keytrack, "Key");
    kit::setPlain (pid::keytrack, 0.0f);
    const auto image = kit::paint (knob);
    EXPECT_EQ (image.getPixelAt (1, 40).getAlpha(), 0);
    knob.setLookAndFeel (nullptr);
}
} // namespace
