#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "Language.h"
#include "WindowPlacement.h"

// Where the standalone window opens: the editor sized for the primary display (through
// the editor's display seam), its frame and title bar around it, and a stored place from
// anywhere, a screen that is gone included.
namespace
{
// The standalone window's frame and title bar around the editor.
constexpr int kFrameW = 8;
constexpr int kFrameH = 34;

using Area = juce::Rectangle<int>;

struct Desk
{
    const char* name;
    std::vector<Area> userAreas; // the primary display's first
};

const Desk kDesks[] = {
    { "1920x1080", { { 0, 0, 1920, 1080 } } },
    { "1366x768 with a 32-pixel panel on top", { { 0, 32, 1366, 736 } } },
    { "1400x1000", { { 0, 0, 1400, 1000 } } },
    { "2560x1600 at desktop scale 2", { { 0, 0, 1280, 800 } } },
    { "a second screen to the right", { { 0, 0, 1920, 1080 }, { 1920, 0, 1280, 1024 } } },
    { "a second screen to the left, above", { { 0, 0, 1366, 768 }, { -2560, -400, 2560, 1440 } } },
    { "640x480", { { 0, 0, 640, 480 } } },
};

// Stored places, the screens they came from long gone.
const juce::Point<int> kFarPlaces[] = { { -50000, 99999 }, { 99999, 10 },     { 99999, 99999 }, { -50000, -50000 },
                                        { 10, 99999 },     { 1900, 1060 },    { -1000, 500 },   { 600, -900 },
                                        { 1366, 768 },     { -2147483, 2147 } };

juce::Array<Area> areasOf (const Desk& desk)
{
    juce::Array<Area> areas;
    for (const auto& a : desk.userAreas)
        areas.add (a);
    return areas;
}

// The window as it opens on this desk: the editor at the stored full size, limited to
// what fits the primary display, with the frame around it.
juce::Rectangle<int> windowOn (const Desk& desk)
{
    SlingrevProcessor p;
    p.uiScale = 1.0f;
    const LanguageScope language;
    const SlingrevEditor editor (p, desk.userAreas.front());
    return { editor.getWidth() + kFrameW, editor.getHeight() + kFrameH };
}
} // namespace

TEST (WindowPlacement, AWindowFromAScreenThatIsGoneOpensWholeOnThePrimaryDisplay)
{
    for (const auto& desk : kDesks)
    {
        const auto size = windowOn (desk);
        for (const auto place : kFarPlaces)
        {
            const auto stored = size.withPosition (place);
            const auto primary = desk.userAreas.front();
            bool onSomeScreen = false;
            for (const auto& area : desk.userAreas)
                onSomeScreen = onSomeScreen || area.intersects (stored);
            if (onSomeScreen)
                continue;
            const auto placed = slg4::placeWindow (stored, areasOf (desk));
            // Where even the smallest window is larger than the screen, its title bar is in reach.
            if (stored.getWidth() <= primary.getWidth() && stored.getHeight() <= primary.getHeight())
                EXPECT_TRUE (primary.contains (placed))
                    << desk.name << ": stored at " << place.toString() << ", opens at " << placed.toString();
            else
                EXPECT_EQ (placed.getPosition(), primary.getPosition()) << desk.name << ": " << place.toString();
            EXPECT_EQ (placed.getWidth(), stored.getWidth()) << desk.name;
            EXPECT_EQ (placed.getHeight(), stored.getHeight()) << desk.name;
        }
    }
}

TEST (WindowPlacement, AWindowPartlyOffItsScreenMovesTheLeastOntoIt)
{
    // (stored place, where it opens) for a 1288 x 854 window, or the size given.
    struct Case
    {
        const char* name;
        int desk;
        juce::Point<int> stored, opens;
        int w = 1288, h = 854;
    };
    const Case cases[] = {
        { "past the bottom", 0, { 0, 232 }, { 0, 226 } },
        { "past the right edge", 0, { 638, 10 }, { 632, 10 } },
        { "past the top left", 0, { -20, -5 }, { 0, 0 } },
        { "under the panel", 1, { 30, 0 }, { 30, 32 } },
        { "past the second screen's right edge", 4, { 2400, 100 }, { 1920, 100 } },
        { "mostly on the left screen, past its top", 5, { -1500, -450 }, { -1500, -400 } },
        // The smallest editor with its frame is larger than a 640 x 480 screen: the title
        // bar stays in reach.
        { "larger than the screen", 6, { -300, 900 }, { 0, 0 }, 712, 485 },
        { "higher than the screen", 6, { 500, 900 }, { 340, 0 }, 300, 485 },
    };
    for (const auto& c : cases)
    {
        const auto placed = slg4::placeWindow ({ c.stored.x, c.stored.y, c.w, c.h }, areasOf (kDesks[c.desk]));
        EXPECT_EQ (placed, juce::Rectangle<int> (c.opens.x, c.opens.y, c.w, c.h)) << c.name;
    }
}

TEST (WindowPlacement, AWindowWholeOnTheDisplaysStaysWhereItWas)
{
    const juce::Rectangle<int> kept[] = { { 100, 100, 1288, 854 },
                                          { 0, 0, 1920, 1080 },
                                          { 2000, 50, 1000, 700 },
                                          // across both screens side by side
                                          { 1500, 100, 1288, 854 } };
    for (const auto& window : kept)
        EXPECT_EQ (slg4::placeWindow (window, areasOf (kDesks[4])), window) << window.toString();
    // Without any display it stays too.
    EXPECT_EQ (slg4::placeWindow ({ 5, 5, 10, 10 }, {}), juce::Rectangle<int> (5, 5, 10, 10));
}

namespace
{
// Settings that count their changes: a change is what would write the file.
struct CountedSettings final : juce::PropertySet
{
    int changes = 0;
    void propertyChanged() override { ++changes; }
};

// Stores `text` as both coordinates of the window's place, then brings the place within
// reach: the changes counted are the bringing's alone.
void bringWithinReach (CountedSettings& settings, const char* text)
{
    settings.setValue ("windowX", text);
    settings.setValue ("windowY", text);
    settings.changes = 0;
    slg4::bringStoredPlaceWithinReach (settings);
}
} // namespace

TEST (WindowPlacement, AStoredPlaceNearTheIntegerLimitsIsBroughtWithinReachAndOpensWhole)
{
    // As stored in the file, and the side of the origin it lies on as JUCE reads it.
    const std::pair<const char*, int> stored[] = {
        { "2147483647", 1 },   { "2147483000", 1 },  { "-2147483648", -1 },
        { "-2147483647", -1 }, { "99999999999", 1 }, { "-2147483649", 1 }, // JUCE reads these wrapped
    };
    for (const auto& desk : kDesks)
    {
        const auto size = windowOn (desk);
        for (const auto& [text, side] : stored)
        {
            CountedSettings settings;
            bringWithinReach (settings, text);
            EXPECT_EQ (settings.changes, 2) << text;
            const int x = settings.getIntValue ("windowX");
            const int y = settings.getIntValue ("windowY");
            // Still beyond every screen, on the same side.
            EXPECT_EQ (x, side * slg4::kFarthestStoredPlace) << text;
            EXPECT_EQ (y, side * slg4::kFarthestStoredPlace) << text;

            // The sums JUCE's window makes with it (a display lookup of the window at that
            // place, then the limits of the display found) stay within an int: the
            // sanitizer build checks each of them.
            const auto window = size.withPosition (x, y);
            EXPECT_GT (window.getRight(), x) << text;
            EXPECT_GT (window.getBottom(), y) << text;
            for (const auto& area : desk.userAreas)
                EXPECT_TRUE (area.getIntersection (window).isEmpty()) << desk.name << ": " << text;
            const auto placed = slg4::placeWindow (window, areasOf (desk));
            const auto primary = desk.userAreas.front();
            if (size.getWidth() <= primary.getWidth() && size.getHeight() <= primary.getHeight())
                EXPECT_TRUE (primary.contains (placed))
                    << desk.name << ": " << text << ", opens at " << placed.toString();
            else
                EXPECT_EQ (placed.getPosition(), primary.getPosition()) << desk.name << ": " << text;
        }
    }
}

TEST (WindowPlacement, AStoredPlaceWithinReachOrNoneIsLeftAsItIs)
{
    const char* const places[] = { "-50000", " -50000", "+100", "", "12px", "0", "-100", "1048576", "-1048576" };
    for (const auto* text : places)
    {
        CountedSettings settings;
        bringWithinReach (settings, text);
        EXPECT_EQ (settings.changes, 0) << text;
        EXPECT_EQ (settings.getValue ("windowX"), juce::String (text));
        EXPECT_EQ (settings.getValue ("windowY"), juce::String (text));
    }
    CountedSettings none;
    slg4::bringStoredPlaceWithinReach (none);
    EXPECT_EQ (none.changes, 0);
    EXPECT_TRUE (none.getAllProperties().getAllKeys().isEmpty());
}
