#include <functional>

#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "Language.h"

// The scale the player chose is what the processor keeps: a window on a small display
// shows as much of it as fits without changing it; only the player's own resize or size
// button changes it; a state restored while the window is open is shown as far as it fits
// and kept as it was restored.
namespace
{
using Area = juce::Rectangle<int>;

// Largest scales from s = min(1, (W - 80) / 1280, (H - 150) / 820), at least 0.55.
const Area k1024x768 (0, 0, 1024, 768);   // 0.7375: 944 x 605
const Area k1366x768 (0, 0, 1366, 768);   // 0.7537: 965 x 618
const Area k800x600 (0, 0, 800, 600);     // 0.55 at least: 704 x 451
const Area k1920x1080 (0, 0, 1920, 1080); // the whole design fits

// An editor for a display's user area, with the language flags put back when it goes.
struct Window
{
    Window (SlingrevProcessor& p, Area userArea)
        : editor (std::make_unique<SlingrevEditor> (p, userArea))
    {
    }
    LanguageScope language;
    std::unique_ptr<SlingrevEditor> editor;
};

juce::MemoryBlock savedState (SlingrevProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (SlingrevProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// The stored scale after a session, read back from the state block it saved into a
// processor that held another scale, and the width an editor opens at on a large display.
struct NextStart
{
    float stored;
    int largeWidth;
};

NextStart nextStartAfter (SlingrevProcessor& p)
{
    const auto block = savedState (p);
    p.uiScale = 0.55f;
    restore (p, block);
    const Window large (p, k1920x1080);
    return { p.uiScale, large.editor->getWidth() };
}
} // namespace

TEST (ChosenScale, AStartOnASmallDisplayKeepsTheChoiceForTheNextLargeOne)
{
    struct Case
    {
        float stored;
        Area small;
        int smallWidth, largeWidth;
    };
    const Case cases[] = {
        { 1.0f, k1024x768, 944, 1280 }, { 0.9f, k1366x768, 965, 1152 },
        { 1.0f, k800x600, 704, 1280 },  { 0.6f, k1024x768, 768, 768 }, // a choice that fits is shown as it is
        { 0.0f, k1024x768, 944, 1280 }, // "fit the display" stays that until the player chooses
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored) + " on " + c.small.toString());
        SlingrevProcessor p;
        p.uiScale = c.stored;
        {
            Window small (p, c.small);
            auto& editor = *small.editor;
            EXPECT_EQ (editor.getWidth(), c.smallWidth);
            // A session's poll ticks and a rebuild of the content (a language switch and
            // back) are not the player resizing the window.
            editor.content->timerCallback();
            kit::switchLanguage (editor);
            kit::switchLanguage (editor);
            editor.content->timerCallback();
            EXPECT_EQ (editor.getWidth(), c.smallWidth);
            EXPECT_EQ (editor.content->sizeButton.getButtonText(),
                       juce::String (juce::roundToInt (100.0f * (float) c.smallWidth / 1280.0f)) + " %");
        }
        const auto next = nextStartAfter (p);
        EXPECT_FLOAT_EQ (next.stored, c.stored);
        EXPECT_EQ (next.largeWidth, c.largeWidth);
    }
}

TEST (ChosenScale, ThePlayersResizeOrSizeButtonOnASmallDisplayIsTheNewChoice)
{
    // The resize corner goes through the editor's constrainer, the standalone window's
    // frame through setBoundsConstrained; both are the player's.
    const auto corner = [] (int w, int h)
    {
        return [w, h] (SlingrevEditor& e) {
            e.getConstrainer()->setBoundsForComponent (&e, { 0, 0, w, h }, false, false, true, true);
        };
    };
    const auto sizeButton = [] (int clicks)
    {
        return [clicks] (SlingrevEditor& e)
        {
            for (int i = 0; i < clicks; ++i)
                kit::click (e.content->sizeButton);
        };
    };
    struct Case
    {
        const char* name;
        std::function<void (SlingrevEditor&)> act;
        int smallWidth;
        float stored;
    };
    const Case cases[] = {
        { "corner to 60 %", corner (768, 492), 768, 0.6f },
        { "window frame to 65 %",
          [] (SlingrevEditor& e) {
              e.setBoundsConstrained ({ 0, 0, 832, 533 });
          },
          832, 0.65f },
        { "corner down, then pulled past the largest",
          [corner] (SlingrevEditor& e)
          {
              corner (768, 492) (e);
              corner (1280, 820) (e);
          },
          944, 0.7375f },
        { "size button once", sizeButton (1), 768, 0.6f },
        { "size button twice", sizeButton (2), 896, 0.7f },
        { "size button three times: the largest that fits", sizeButton (3), 944, 0.7375f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlingrevProcessor p;
        p.uiScale = 1.0f;
        {
            Window small (p, k1024x768);
            auto& editor = *small.editor;
            ASSERT_EQ (editor.getWidth(), 944);
            c.act (editor);
            EXPECT_EQ (editor.getWidth(), c.smallWidth);
            editor.content->timerCallback();
            EXPECT_EQ (editor.getWidth(), c.smallWidth);
            EXPECT_FLOAT_EQ (p.uiScale, c.stored);
        }
        const auto next = nextStartAfter (p);
        EXPECT_FLOAT_EQ (next.stored, c.stored);
        EXPECT_EQ (next.largeWidth, juce::roundToInt (1280.0f * c.stored));
    }
}

TEST (ChosenScale, AStateRestoredWhileOpenIsShownAsFarAsItFitsAndKept)
{
    struct Case
    {
        Area display;
        float restored;
        int width;
        const char* text;
    };
    const Case cases[] = {
        { k1024x768, 1.0f, 944, "74 %" },    { k1024x768, 0.6f, 768, "60 %" },  { k1024x768, 0.0f, 944, "74 %" },
        { k1024x768, 0.7f, 896, "70 %" },    { k1920x1080, 0.6f, 768, "60 %" }, { k1920x1080, 1.0f, 1280, "100 %" },
        { k1920x1080, 0.0f, 1280, "100 %" }, { k800x600, 0.9f, 704, "55 %" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.restored) + " on " + c.display.toString());
        SlingrevProcessor p;
        p.uiScale = c.restored;
        const auto block = savedState (p);
        p.uiScale = 0.8f;
        Window open (p, c.display);
        auto& editor = *open.editor;
        editor.content->timerCallback();

        restore (p, block);
        ASSERT_FLOAT_EQ (p.uiScale, c.restored);
        editor.content->timerCallback();
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), juce::roundToInt (820.0f * (float) c.width / 1280.0f));
        EXPECT_FLOAT_EQ (p.uiScale, c.restored);
        EXPECT_EQ (editor.content->sizeButton.getButtonText(), c.text);

        // Later ticks leave both alone.
        editor.content->timerCallback();
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_FLOAT_EQ (p.uiScale, c.restored);
    }
}
