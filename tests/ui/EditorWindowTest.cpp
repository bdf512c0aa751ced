#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "Language.h"

// The window: start scale from the display or the stored scale, limits, aspect, the
// scale transform over content and language button, the stored uiScale, the size
// button's steps and the rebuild.
namespace
{
struct StartCase
{
    float stored;
    int areaW, areaH; // 0 x 0: no display
    int expectW, expectH;
};

// From the design: s = min(1, (W - 80) / 1280, (H - 150) / 820), at least 0.55; a stored
// scale is kept as far as it fits.
constexpr StartCase kStart[] = {
    { 0.0f, 1920, 1050, 1280, 820 }, { 0.0f, 1024, 640, 765, 490 }, { 0.0f, 800, 600, 704, 451 },
    { 0.7f, 800, 600, 704, 451 },    { 0.0f, 0, 0, 1280, 820 },     { 0.7f, 1920, 1050, 896, 574 },
    { 1.0f, 1366, 768, 965, 618 },   { 0.6f, 1366, 768, 768, 492 }, { 1.0f, 0, 0, 1280, 820 },
};

// A display on which the whole design fits with room to spare.
const juce::Rectangle<int> kLargeDisplay (0, 0, 1920, 1050);

// An editor reads the stored language into the process-wide flags; the scope puts
// them back when the editor goes. It opens for the display's user area given.
struct OpenEditor
{
    OpenEditor (SlingrevProcessor& p, juce::Rectangle<int> userArea)
        : editor (std::make_unique<SlingrevEditor> (p, userArea))
    {
    }
    SlingrevEditor* operator->() const { return editor.get(); }
    SlingrevEditor& operator*() const { return *editor; }

    LanguageScope language;
    std::unique_ptr<SlingrevEditor> editor;
};

OpenEditor openEditor (SlingrevProcessor& p, juce::Rectangle<int> userArea = kLargeDisplay)
{
    return OpenEditor (p, userArea);
}
} // namespace

TEST (EditorWindow, StartScaleFollowsTheDisplayOrTheStoredScale)
{
    for (const auto& c : kStart)
    {
        std::optional<juce::Rectangle<int>> area;
        if (c.areaW > 0)
            area = juce::Rectangle<int> (0, 0, c.areaW, c.areaH);
        const float s = SlingrevEditor::startScale (c.stored, area);
        EXPECT_EQ (juce::roundToInt (1280.0f * s), c.expectW) << c.areaW << "x" << c.areaH << " stored " << c.stored;
        EXPECT_EQ (juce::roundToInt (820.0f * s), c.expectH) << c.areaW << "x" << c.areaH << " stored " << c.stored;
    }
}

TEST (EditorWindow, OpensAtTheStoredScaleWithLimitsAndFixedAspect)
{
    SlingrevProcessor p;
    p.uiScale = 0.7f;
    auto editor = openEditor (p);
    EXPECT_EQ (editor->getWidth(), 896);
    EXPECT_EQ (editor->getHeight(), 574);
    EXPECT_TRUE (editor->isResizable());
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 704);
    EXPECT_EQ (limits->getMinimumHeight(), 451);
    EXPECT_EQ (limits->getMaximumWidth(), 1280);
    EXPECT_EQ (limits->getMaximumHeight(), 820);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1.5609756097560976);
}

TEST (EditorWindow, ResizeScalesContentAndLanguageButtonAndStoresTheScale)
{
    SlingrevProcessor p;
    auto editor = openEditor (p);
    editor->setSize (960, 615);
    EXPECT_FLOAT_EQ (p.uiScale, 0.75f);
    ASSERT_NE (editor->content, nullptr);
    EXPECT_EQ (editor->content->getBounds(), juce::Rectangle<int> (0, 0, 1280, 820));
    EXPECT_EQ (editor->content->getBoundsInParent(), juce::Rectangle<int> (0, 0, 960, 615));
    const auto button = juce::Point<float> (162.0f, 59.0f).transformedBy (editor->languageButton.getTransform());
    EXPECT_FLOAT_EQ (button.x, 121.5f);
    EXPECT_FLOAT_EQ (button.y, 44.25f);
    EXPECT_EQ (editor->languageButton.getBounds(), juce::Rectangle<int> (162, 59, 38, 14));
    const auto far = juce::Point<float> (200.0f, 73.0f).transformedBy (editor->languageButton.getTransform());
    EXPECT_FLOAT_EQ (far.x - button.x, 28.5f);
    EXPECT_FLOAT_EQ (far.y - button.y, 10.5f);
}

TEST (EditorWindow, SizeStepsCycleFromTheStoredScale)
{
    // (stored scale, next step): strictly greater than scale + 0.01, else back to 0.6.
    const std::pair<float, float> cases[] = { { 0.0f, 0.6f },  { 0.6f, 0.7f },  { 0.65f, 0.7f }, { 0.69f, 0.8f },
                                              { 0.95f, 1.0f }, { 0.99f, 0.6f }, { 1.0f, 0.6f } };
    for (const auto& [stored, next] : cases)
        EXPECT_FLOAT_EQ (SlingrevContent::nextSizeStep (stored, 1.0f), next) << stored;
}

TEST (EditorWindow, SizeStepsStopAtTheLargestScaleThatFits)
{
    // (stored scale, largest scale, next step): the steps above the largest give way to
    // it, once; a largest scale within 0.01 of the scale shown starts the cycle again.
    struct Case
    {
        float stored, largest, next;
    };
    const Case cases[] = { { 0.6f, 0.75f, 0.7f },   { 0.7f, 0.75f, 0.75f }, { 0.75f, 0.75f, 0.6f },
                           { 0.0f, 0.75f, 0.6f },   { 0.9f, 0.905f, 0.6f }, { 0.8f, 0.905f, 0.9f },
                           { 0.55f, 0.55f, 0.55f }, { 0.6f, 0.58f, 0.58f }, { 0.58f, 0.58f, 0.58f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SlingrevContent::nextSizeStep (c.stored, c.largest), c.next)
            << c.stored << " up to " << c.largest;
}

namespace
{
// A screen as the window system reports it: its pixels, the desktop scale, and the room a
// panel or dock takes from it. JUCE gives the user area in desktop units (pixels divided
// by the scale), as it gives the editor's size.
struct Screen
{
    const char* name;
    int pixelsW, pixelsH;
    int desktopScale;
    int panelH;
    int largestW, largestH;      // the largest window the editor allows there
    std::vector<int> stepWidths; // the size button's widths from the largest on
};

const Screen kScreens[] = {
    { "1366x768", 1366, 768, 1, 0, 965, 618, { 768, 896, 965, 768 } },
    { "1366x768 with a 32-pixel panel", 1366, 768, 1, 32, 915, 586, { 768, 896, 915, 768 } },
    { "2560x1600 at desktop scale 2", 2560, 1600, 2, 0, 1015, 650, { 768, 896, 1015, 768 } },
    { "1920x1080", 1920, 1080, 1, 0, 1280, 820, { 768, 896, 1024, 1152, 1280, 768 } },
    { "1024x640", 1024, 640, 1, 0, 765, 490, { 765, 765 } },
    { "800x600, too small even for 55 %", 800, 600, 1, 0, 704, 451, { 704, 704 } },
    { "640x480", 640, 480, 1, 0, 704, 451, { 704 } },
};

juce::Rectangle<int> userAreaOf (const Screen& screen)
{
    return { 0, screen.panelH, screen.pixelsW / screen.desktopScale,
             screen.pixelsH / screen.desktopScale - screen.panelH };
}
} // namespace

TEST (EditorWindow, OnEveryScreenTheWindowStaysWithinTheLargestThatFits)
{
    for (const auto& screen : kScreens)
    {
        SCOPED_TRACE (screen.name);
        const auto area = userAreaOf (screen);
        // Where 55 % fits, the largest window and a title bar and frame of the standalone
        // window's size (8 x 34) lie on the screen.
        if (screen.largestW > 704)
        {
            EXPECT_LE (screen.largestW + 8, area.getWidth());
            EXPECT_LE (screen.largestH + 34, area.getHeight());
        }

        SlingrevProcessor p;
        p.uiScale = 1.0f; // stored at full size on a larger screen
        auto editor = openEditor (p, area);
        EXPECT_EQ (editor->getWidth(), screen.largestW);
        EXPECT_EQ (editor->getHeight(), screen.largestH);

        auto* limits = editor->getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMaximumWidth(), screen.largestW);
        EXPECT_EQ (limits->getMaximumHeight(), screen.largestH);
        EXPECT_EQ (limits->getMinimumWidth(), 704);

        // The resize corner pulled to the design's full size stops at the largest.
        limits->setBoundsForComponent (editor.editor.get(), { 0, 0, 1280, 820 }, false, false, true, true);
        EXPECT_EQ (editor->getWidth(), screen.largestW);
        EXPECT_EQ (editor->getHeight(), screen.largestH);

        auto& content = *editor->content;
        for (const int width : screen.stepWidths)
        {
            kit::click (content.sizeButton);
            EXPECT_EQ (editor->getWidth(), width);
            EXPECT_LE (editor->getHeight(), screen.largestH);
            content.timerCallback();
        }
    }
}

TEST (EditorWindow, SizeButtonResizesTheEditorAndThePollShowsIt)
{
    SlingrevProcessor p;
    p.uiScale = 1.0f;
    auto editor = openEditor (p);
    auto& content = *editor->content;
    EXPECT_EQ (content.sizeButton.getButtonText(), "100 %"); // before any tick
    const std::pair<int, const char*> steps[] = { { 768, "60 %" },  { 896, "70 %" },   { 1024, "80 %" },
                                                  { 1152, "90 %" }, { 1280, "100 %" }, { 768, "60 %" } };
    for (const auto& [width, text] : steps)
    {
        kit::click (content.sizeButton);
        EXPECT_EQ (editor->getWidth(), width);
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (820.0f * (float) width / 1280.0f));
        content.timerCallback();
        EXPECT_EQ (content.sizeButton.getButtonText(), text);
    }
}

TEST (EditorWindow, SizeButtonWithoutAnEditorChangesNothing)
{
    EditorFixture f;
    f.processor.uiScale = 0.8f;
    f.click ("sizeButton");
    EXPECT_FLOAT_EQ (f.processor.uiScale, 0.8f);
    EXPECT_EQ (f.content.getWidth(), 1280);
}

TEST (EditorWindow, RebuildLeavesOneContentBehindTheLanguageButton)
{
    SlingrevProcessor p;
    p.uiScale = 0.8f;
    auto editor = openEditor (p);
    editor->byggPanel();
    editor->byggPanel();
    EXPECT_EQ (kit::all<SlingrevContent> (*editor).size(), 1);
    EXPECT_NE (editor->content.get(), nullptr);
    EXPECT_GT (editor->getIndexOfChildComponent (&editor->languageButton),
               editor->getIndexOfChildComponent (editor->content.get()));
    EXPECT_EQ (editor->content->getBoundsInParent(), juce::Rectangle<int> (0, 0, 1024, 656));
    EXPECT_FLOAT_EQ (p.uiScale, 0.8f);
}

TEST (EditorWindow, TheProcessorCreatesThisEditor)
{
    SlingrevProcessor p;
    const LanguageScope language;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    EXPECT_NE (dynamic_cast<SlingrevEditor*> (editor.get()), nullptr);
    EXPECT_TRUE (p.hasEditor());
}

TEST (EditorWindow, LanguageButtonLightsTheActiveLanguageOnly)
{
    // Painted into an image at 4 x its design size: the half of the active language holds
    // accent pixels, the other half none.
    for (const bool english : { false, true })
    {
        SlingrevProcessor p;
        p.uiScale = 1.0f;
        auto editor = openEditor (p);
        sprak::laddat() = true;
        sprak::lage() = english;
        auto& button = editor->languageButton;
        const auto image = kit::paint (button, 4.0f);
        int lit[2] = { 0, 0 };
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
                if (image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getBlue() < 80)
                    ++lit[x < image.getWidth() / 2 ? 0 : 1];
        EXPECT_GT (lit[english ? 1 : 0], 0) << english;
        EXPECT_EQ (lit[english ? 0 : 1], 0) << english;
    }
}
