/*
 * Tests the shared Panel base through the eight panels a content builds and through standalone
 * Panel objects. panelsOf gives each panel's expected title and whether it has dice, and the first
 * test walks that list. A subclass overriding shownIndex checks that a roll randomises only the
 * shown LFO and adds one history entry. The painting tests render a panel with kit::paint and
 * probe pixels at fixed design offsets against palette colours. LanguageScope picks the Swedish or
 * English text for the tooltip checks.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "Language.h"
#include "ParamIds.h"
#include "panels/Panel.h"

// Panel: the eight panels' titles and dice, the dice's roll and what it randomises,
// and the frame's painting.
namespace
{
namespace pid = slg4::pid;

// Expected facts for one panel: a pointer into the content, its title, and whether its dice is a
// visible child with a click handler.
struct Row
{
    Panel* panel;
    const char* title;
    bool dice;
};

// Returns pointers into `c`, so the rows stay valid only while that content lives. ENV is the one
// panel listed without dice.
std::vector<Row> panelsOf (SlingrevContent& c)
{
    // Titles and which panels have dice, as the design's panel table gives them.
    return { { &c.oscPanelA, "OSC A", true },      { &c.oscPanelB, "OSC B", true }, { &c.filterPanel, "FILTER", true },
             { &c.rytmPanel, "FILTERRYTM", true }, { &c.lfoPanel, "LFO", true },    { &c.modPanel, "MOD-MATRIS", true },
             { &c.envPanel, "ENV", false },        { &c.fxPanel, "FX", true } };
}

TEST (Panel, EightPanelsWithTheirTitlesAndDice)
{
    const LanguageScope swedish (false);
    EditorFixture f;
    for (const auto& row : panelsOf (f.content))
    {
        EXPECT_EQ (row.panel->title, row.title);
        EXPECT_EQ (row.panel->processor, &f.processor) << row.title;
        EXPECT_EQ (row.panel->getParentComponent(), &f.content) << row.title; // what its dice repaints
        EXPECT_EQ (row.panel->dice.face, 5) << row.title;
        EXPECT_EQ (row.panel->dice.caption, "") << row.title;
        // A panel without dice still owns a dice member with face 5, no caption and the tooltip.
        // Only its parenting, visibility and onClick differ from the others.
        EXPECT_EQ (row.panel->dice.getParentComponent() == row.panel, row.dice) << row.title;
        EXPECT_EQ (row.panel->dice.isVisible(), row.dice) << row.title;
        EXPECT_EQ ((bool) row.panel->dice.onClick, row.dice) << row.title;
        // The Swedish tooltip is expected on every row, dice or not, because the scope above turns
        // English off.
        EXPECT_EQ (row.panel->dice.getTooltip(), juce::String::fromUTF8 ("Slumpa den h\xc3\xa4r delen")) << row.title;
    }
}

TEST (Panel, DiceTooltipIsEnglishWhenEnglishIsActive)
{
    const LanguageScope english (true);
    EditorFixture f;
    EXPECT_EQ (f.content.oscPanelA.dice.getTooltip(), "Randomize this section");
}

// A panel of the LFO section that shows the third LFO.
struct ThirdLfoPanel : Panel
{
    explicit ThirdLfoPanel (SlingrevProcessor& p)
        : Panel (p, "LFO", slg4::Section::lfo)
    {
    }
    // Index 2 is the third LFO, so pid::lfo (3) is the only LFO the roll may change, and LFOs 1, 2
    // and 4 must stay.
    int shownIndex() const override { return 2; }
};

TEST (Panel, DiceRollsItsFaceAndRandomisesOnlyTheShownPartOfItsSection)
{
    EditorFixture f;
    ThirdLfoPanel panel (f.processor);

    // Reads the eight listed parameters of LFOs 1, 2 and 4 in a fixed order, so two calls can be
    // compared element by element.
    auto readOthers = [&]
    {
        std::vector<float> now;
        for (int n : { 1, 2, 4 })
        {
            const auto& ids = pid::lfo (n);
            for (const auto* id :
                 { &ids.shape, &ids.sync, &ids.beats, &ids.rate, &ids.retrig, &ids.smooth, &ids.euHits, &ids.euSteps })
                now.push_back (kit::raw (f.processor, *id));
        }
        return now;
    };
    const auto others = readOthers();

    const auto historyBefore = f.processor.history.size();
    const int counterBefore = f.processor.presetCounter.load();
    const float cutoffBefore = kit::raw (f.processor, pid::cutoff);

    // One click must roll the face to 1..6, add exactly one history entry and change the preset
    // counter.
    kit::click (panel.dice);

    EXPECT_GE (panel.dice.face, 1);
    EXPECT_LE (panel.dice.face, 6);
    EXPECT_EQ (f.processor.history.size(), historyBefore + 1);
    EXPECT_NE (f.processor.presetCounter.load(), counterBefore);
    EXPECT_EQ (readOthers(), others);                              // the LFOs not shown stay
    EXPECT_EQ (kit::raw (f.processor, pid::cutoff), cutoffBefore); // other sections stay
}

TEST (Panel, DiceRepaintsTheWholeContent)
{
    EditorFixture f;
    // The recorder catches repaint requests without a window. The dice must ask for an area
    // covering the whole content, not just its own panel.
    kit::RepaintRecorder recorder (f.content);
    kit::click (f.content.filterPanel.dice);
    EXPECT_TRUE (recorder.flush().containsRectangle (f.content.getLocalBounds()));
}

TEST (Panel, EffectsDiceKeepsTheOutputLevel)
{
    EditorFixture f;
    // The level is set to a known value and read back through raw, so the check after the roll
    // compares for exact equality with what the processor holds.
    f.processor.setParam (pid::level, 0.33f);
    const float level = kit::raw (f.processor, pid::level);
    const auto historyBefore = f.processor.history.size();

    kit::click (f.content.fxPanel.dice);
    EXPECT_EQ (f.processor.history.size(), historyBefore + 1);
    EXPECT_EQ (kit::raw (f.processor, pid::level), level);
}

TEST (Panel, FramePaintsBodyOutlineAndNoTitleWhenEmpty)
{
    EditorFixture f;
    // An empty title, so the title row must show only the body colour.
    Panel panel (f.processor, "");
    panel.setSize (200, 100);
    const auto image = kit::paint (panel);

    EXPECT_TRUE (kit::near (image.getPixelAt (100, 60), SlgColours::panel)); // body
    EXPECT_TRUE (kit::near (image.getPixelAt (0, 50), SlgColours::line));    // left edge
    EXPECT_TRUE (kit::near (image.getPixelAt (100, 99), SlgColours::line));  // bottom edge
    // At 0,0 the rounded corner leaves the pixel mostly transparent: its alpha must be below 0x40
    // out of 0xff.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x40);                    // rounded corner
    // Samples every fourth pixel from 12 to 184 on row 16. ASSERT stops at the first miss, so one
    // failure is reported instead of dozens.
    for (int x = 12; x < 188; x += 4)                                        // empty title row
        ASSERT_TRUE (kit::near (image.getPixelAt (x, 16), SlgColours::panel)) << x;
}

TEST (Panel, TitleAndSubtitleAreDrawnInTheirColoursInTheTitleRow)
{
    const LanguageScope swedish (false);
    EditorFixture f;
    Panel panel (f.processor, "FILTERRYTM");
    panel.subtitle = "MMMM";
    panel.setSize (300, 100);
    constexpr int kLarge = 4; // painted this much larger, glyph cores take their text's colour
    // With a scale of 4 the 300 x 100 panel paints into a 1200 x 400 image, so every design
    // coordinate below is multiplied by kLarge.
    const auto image = kit::paint (panel, (float) kLarge);

    // Somewhere in the title row's left part a pixel is the text colour, and in its right
    // part one is the muted colour; the rows below stay body.
    auto anyNear = [&image] (int x0, int x1, juce::Colour c)
    {
        // Design rows 8 to 23 cover the title row, which at scale 4 is image rows 32 to 95.
        for (int y = 8 * kLarge; y < 24 * kLarge; ++y)
            for (int x = x0 * kLarge; x < x1 * kLarge; ++x)
                if (kit::near (image.getPixelAt (x, y), c))
                    return true;
        return false;
    };
    // The title sits on the left and the subtitle on the right. Text colour must appear in design
    // x 12..99. Between 200 and 287, muted must appear and text colour must not, so the subtitle
    // is not drawn in the title's colour.
    EXPECT_TRUE (anyNear (12, 100, SlgColours::text));
    EXPECT_TRUE (anyNear (200, 288, SlgColours::muted));
    EXPECT_FALSE (anyNear (200, 288, SlgColours::text));
    // Design row 30, below the title row, must be body colour across the width, sampled every 3
    // units.
    for (int x = 12; x < 288; x += 3)
        ASSERT_TRUE (kit::near (image.getPixelAt (x * kLarge, 30 * kLarge), SlgColours::panel)) << x;
}
} // namespace
