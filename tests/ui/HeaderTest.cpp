/*
 * Builds the whole editor through EditorFixture and checks the header against the design, followed
 * by the sound browser. The browser has a category box of eight items and a sound box that lists
 * one category of the factory list, with item ids of entry index + 1. It also has previous and
 * next buttons and restores of changed or blank-named sounds. After a processor change, tests call
 * tick() so the header refills its boxes before they are read. Loads are counted through
 * presetCounter, so most browser tests check both which entry is current and how many loads
 * happened.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "EditorTestKit.h"
#include "FactoryList.h"
#include "Language.h"
#include "Palette.h"

// The header against its design: where every control sits, the sound browser over the
// whole factory list, and what each browser action loads.
namespace
{
// A control looked up by its id through the fixture, with its expected bounds as x, y, width and
// height.
struct Expected
{
    const char* id;
    int x, y, w, h;
};

// The header and panel layout of the design, in design units.
constexpr Expected kLayout[] = {
    { "categoryBox", 212, 34, 110, 28 }, { "soundBox", 328, 34, 230, 28 },     { "prevButton", 562, 34, 28, 28 },
    { "nextButton", 593, 34, 28, 28 },   { "wholeDice", 633, 34, 86, 28 },     { "sparkaButton", 725, 34, 92, 28 },
    { "undoButton", 823, 34, 64, 28 },   { "macro1", 901, 12, 56, 62 },        { "macro2", 957, 12, 56, 62 },
    { "macro3", 1013, 12, 56, 62 },      { "macro4", 1069, 12, 56, 62 },       { "tempoKnob", 1129, 12, 56, 62 },
    { "clockButton", 1187, 16, 72, 26 }, { "sizeButton", 1187, 46, 72, 22 },   { "oscPanelA", 12, 82, 444, 300 },
    { "oscPanelB", 464, 82, 444, 300 },  { "filterPanel", 916, 82, 352, 300 }, { "rytmPanel", 12, 390, 720, 170 },
    { "lfoPanel", 740, 390, 528, 170 },  { "modPanel", 12, 568, 640, 240 },    { "envPanel", 660, 568, 330, 240 },
    { "fxPanel", 998, 568, 270, 240 },   { "aboutOverlay", 0, 0, 1280, 820 },
};

// Item texts in id order: factory category c shows as id c + 1, so category 1 is id 2, "LEAD".
constexpr const char* kCategoryItems[] = { "BAS", "LEAD", "PLOCK", "MATTA", "SEKVENS", "STAB", "MASKIN", "KLONK" };

// Reads a factory entry's UTF-8 name so that names with non-ASCII letters compare equal to what
// the boxes show; index must lie inside the factory list.
juce::String nameOf (int index) { return juce::String::fromUTF8 (slg4::factoryList()[(size_t) index].name); }
} // namespace

TEST (Header, EveryControlSitsWhereTheDesignPutsIt)
{
    EditorFixture f;
    for (const auto& e : kLayout)
    {
        auto* c = f.find (e.id);
        // ASSERT ends the test at the first missing id, before getBounds is called through a null
        // pointer.
        ASSERT_NE (c, nullptr) << e.id;
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (e.x, e.y, e.w, e.h)) << e.id;
    }
    // The title area is the header's left block, ending at x 202, just before the category box at
    // 212.
    EXPECT_EQ (f.content.titleArea, juce::Rectangle<int> (12, 12, 190, 62));
}

TEST (Header, PanelsAreBuiltInTheirOrderAndTheAboutCardIsHiddenOnTop)
{
    EditorFixture f;
    const char* order[] = { "oscPanelA", "oscPanelB", "filterPanel", "rytmPanel",
                            "lfoPanel",  "modPanel",  "envPanel",    "fxPanel" };
    int last = -1;
    for (const char* id : order)
    {
        // Child indices must rise in the listed order, which is the order in which children paint.
        const int at = f.content.getIndexOfChildComponent (f.find (id));
        EXPECT_GT (at, last) << id;
        last = at;
    }
    // No child that is not always-on-top may have a higher index than the about overlay, so when
    // it is shown it paints over every panel.
    for (auto* child : f.content.getChildren())
        if (! child->isAlwaysOnTop())
            EXPECT_LE (f.content.getIndexOfChildComponent (child),
                       f.content.getIndexOfChildComponent (&f.content.aboutOverlay));
    EXPECT_FALSE (f.content.aboutOverlay.isVisible());
}

TEST (Header, CategoryListsSplitTheFactoryIntoEightAscendingLists)
{
    EditorFixture f;
    ASSERT_EQ (f.content.categoryLists.size(), 8u);
    // Eight lists of 125 make 1000 insertions, so 1000 distinct entries marked seen proves each
    // factory entry appears in exactly one list.
    std::vector<bool> seen (1000, false);
    for (size_t c = 0; c < 8; ++c)
    {
        const auto& list = f.content.categoryLists[c];
        ASSERT_EQ (list.size(), 125u);
        EXPECT_TRUE (std::is_sorted (list.begin(), list.end()));
        for (int i : list)
        {
            EXPECT_EQ (slg4::factoryList()[(size_t) i].category, (int) c);
            seen[(size_t) i] = true;
        }
    }
    EXPECT_EQ (std::count (seen.begin(), seen.end(), true), 1000);
}

TEST (Header, CategoryBoxHoldsTheEightCategories)
{
    EditorFixture f;
    ASSERT_EQ (f.content.categoryBox.getNumItems(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (f.content.categoryBox.getItemId (i), i + 1);
        EXPECT_EQ (f.content.categoryBox.getItemText (i), kCategoryItems[i]);
    }
}

TEST (Header, SoundBoxListsTheCurrentCategoryNumberedFromOne)
{
    EditorFixture f;
    // Entry 137 lies in LEAD, whose list runs from entry 125 to 249: item 0 is entry 125 with id
    // 126, and 137 is the thirteenth item, shown "013" with id 138.
    f.processor.applyFactory (137);
    f.tick();
    auto& box = f.content.soundBox;
    EXPECT_EQ (f.content.categoryBox.getSelectedId(), 2);
    EXPECT_EQ (f.content.categoryBox.getText(), "LEAD");
    ASSERT_EQ (box.getNumItems(), 125);
    EXPECT_EQ (box.getItemText (0), "001  " + nameOf (125));
    EXPECT_EQ (box.getItemId (0), 126);
    EXPECT_EQ (box.getItemText (124), "125  " + nameOf (249));
    EXPECT_EQ (box.getItemId (124), 250);
    EXPECT_EQ (box.getSelectedId(), 138);
    EXPECT_EQ (box.getText(), "013  " + nameOf (137));
}

TEST (Header, PreviousAndNextWrapOverTheWholeList)
{
    struct Case
    {
        int from;
        const char* button;
        int to;
    };
    // Wrapping crosses category borders: 124 to 125 moves from BAS into LEAD, and 999 and 0 wrap
    // the list's two ends.
    const Case cases[] = { { 999, "nextButton", 0 },
                           { 0, "prevButton", 999 },
                           { 124, "nextButton", 125 },
                           { 125, "prevButton", 124 },
                           { 500, "nextButton", 501 } };
    EditorFixture f;
    for (const auto& c : cases)
    {
        f.processor.applyFactory (c.from);
        f.tick();
        const int counter = f.processor.presetCounter.load();
        f.click (c.button);
        EXPECT_EQ (f.processor.presetIndex, c.to) << c.from << " " << c.button;
        // Every press must load exactly once, raising presetCounter by one and setting the name to
        // the new entry's.
        EXPECT_EQ (f.processor.presetCounter.load(), counter + 1);
        EXPECT_EQ (f.processor.presetName, nameOf (c.to));
    }
}

TEST (Header, ChoosingACategoryLoadsItsFirstSoundUnlessAlreadyThere)
{
    EditorFixture f;
    f.processor.applyFactory (5);
    f.tick();
    const int counter = f.processor.presetCounter.load();

    // Choosing a category loads nothing when the current entry already belongs to it.
    kit::choose (f.content.categoryBox, 1); // BAS: the current sound's own
    EXPECT_EQ (f.processor.presetIndex, 5);
    EXPECT_EQ (f.processor.presetCounter.load(), counter);

    // KLONK is category 7, whose first entry is 7 * 125 = 875, and loading it is counted once.
    kit::choose (f.content.categoryBox, 8); // KLONK
    EXPECT_EQ (f.processor.presetIndex, 875);
    EXPECT_EQ (f.processor.presetCounter.load(), counter + 1);
}

TEST (Header, ChoosingASoundLoadsItOnceAndTheRefreshLoadsNothing)
{
    EditorFixture f;
    f.tick();
    const int counter = f.processor.presetCounter.load();

    // Sound box id 1 is entry 0, the entry current after construction, so choosing it loads
    // nothing.
    kit::choose (f.content.soundBox, 1); // sound 0, already current
    EXPECT_EQ (f.processor.presetCounter.load(), counter);

    kit::choose (f.content.soundBox, 42);
    // Id 42 is entry 41.
    EXPECT_EQ (f.processor.presetIndex, 41);
    EXPECT_EQ (f.processor.presetCounter.load(), counter + 1);
    f.tick(); // refills and reselects the boxes without running their actions
    f.tick();
    EXPECT_EQ (f.processor.presetCounter.load(), counter + 1);
    EXPECT_EQ (f.content.soundBox.getSelectedId(), 42);
}

TEST (Header, PickingTheCurrentEntryAgainReloadsASoundThatWasChanged)
{
    EditorFixture f;
    f.processor.applyFactory (10);
    const auto cutoff = kit::raw (f.processor, "cutoff");
    f.processor.randomiseSection (slg4::Section::filter, 0); // the filter of another sound; name gains "*"
    f.tick();
    ASSERT_TRUE (f.processor.presetName.endsWith ("*"));
    // No item matches a changed sound, so the box shows the marked name as plain text and has id 0
    // selected.
    EXPECT_EQ (f.content.soundBox.getText(), f.processor.presetName); // shown as text
    EXPECT_EQ (f.content.soundBox.getSelectedId(), 0);

    // Id 11 is the same entry 10, yet because the sound was changed the pick reloads it: the mark
    // goes and the cutoff returns to the value read before randomising.
    kit::choose (f.content.soundBox, 11);
    EXPECT_EQ (f.processor.presetIndex, 10);
    EXPECT_EQ (f.processor.presetName, nameOf (10));
    EXPECT_FLOAT_EQ (kit::raw (f.processor, "cutoff"), cutoff);
}

TEST (Header, GeneratedSoundNamesShowAsTextWithTheirPrefixAndCategoryTranslated)
{
    // Swedish is made active before the fixture is built and before the random sound is made, so
    // the stored name carries the Swedish prefix.
    const LanguageScope swedish (false);
    EditorFixture f;
    f.processor.applyRandomSound();
    f.tick();
    const auto stored = f.processor.presetName;
    ASSERT_TRUE (stored.startsWith ("Slumpat BAS ")); // the first factory sound's category
    EXPECT_EQ (f.content.soundBox.getText(), stored);
    EXPECT_EQ (f.content.soundBox.getSelectedId(), 0);

    const LanguageScope english (true);
    // After switching to English, refreshing the boxes changes only how the name is shown: the
    // prefix and category are translated for display, and the rest of the name is kept.
    f.content.refreshPresetBoxes();
    EXPECT_EQ (f.content.soundBox.getText(),
               "Random BASS" + stored.fromFirstOccurrenceOf ("Slumpat BAS", false, false));
    EXPECT_EQ (f.processor.presetName, stored); // the stored name keeps its Swedish prefix
}

TEST (Header, CaptionsArePaintedAboveTheBoxes)
{
    // Text widths differ between fonts: probe only that caption ink lies above each box.
    EditorFixture f;
    const auto image = f.paint();
    for (const int left : { 212, 328 })
    {
        bool captionInk = false;
        // Scans the first 60 pixels from each box's left edge in rows 20 to 31, above the boxes at
        // y 34; any pixel other than the ground colour counts as caption ink.
        for (int x = left; x < left + 60 && ! captionInk; ++x)
            for (int y = 20; y < 32; ++y)
                captionInk = captionInk || image.getPixelAt (x, y) != SlgColours::ground;
        EXPECT_TRUE (captionInk) << left;
    }
}

TEST (Header, ContentPaintsTheGroundBetweenPanelsAndTheTitleInSodium)
{
    EditorFixture f;
    const auto image = f.paint();
    // Ground: the margin, the gaps between panels and rows.
    for (const auto& p : { juce::Point<int> (4, 4), juce::Point<int> (460, 200), juce::Point<int> (600, 386),
                           juce::Point<int> (656, 700), juce::Point<int> (1275, 815) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), SlgColours::ground) << p.toString();
    // The title "SLINGREV" is drawn in sodium inside the title area's upper part only.
    int sodium = 0, below = 0;
    // Rows 12 to 73 cover the 62-high title area; only exact sodium pixels count, so blended edge
    // pixels are ignored.
    for (int y = 12; y < 74; ++y)
        for (int x = 12; x < 160; ++x)
            if (image.getPixelAt (x, y) == SlgColours::sodium)
                ++(y < 58 ? sodium : below);
    // More than 200 sodium pixels above y 58 show the title was drawn, and none from 58 down keeps
    // the lower part clear.
    EXPECT_GT (sodium, 200);
    EXPECT_EQ (below, 0);
}

// A changed sound restored while the editor is open (as the standalone restores at every
// start): the header shows its name, and picking its factory entry loads that entry.
TEST (Header, ARestoredChangedSoundShowsItsNameAndItsEntryReloads)
{
    EditorFixture f;
    // source produces each changed state; entry holds an unchanged copy of entry 200, and its
    // parameter values are what the restored sound is compared with.
    SlingrevProcessor source, entry;
    entry.applyFactory (200);
    auto differsFromEntry = [&entry] (SlingrevProcessor& p)
    { return kit::changedIds (kit::valuesOf (p), kit::valuesOf (entry)); };
    const std::pair<const char*, std::function<void (SlingrevProcessor&)>> changes[] = {
        { "SPARKA", [] (SlingrevProcessor& p) { p.sparka(); } },
        { "ALLT", [] (SlingrevProcessor& p) { p.applyRandomSound(); } },
    };
    for (const auto& [what, change] : changes)
    {
        source.applyFactory (200);
        change (source);
        juce::MemoryBlock block;
        source.getStateInformation (block);
        // The editor first sits on entry 5 in BAS, so the restore must move the category box to
        // LEAD, whose list holds entry 200.
        f.processor.applyFactory (5);
        f.tick();
        const int counter = f.processor.presetCounter.load();

        // Restoring counts as one load and keeps the changed values, so no sound box item matches
        // and the stored name shows as text.
        f.processor.setStateInformation (block.getData(), (int) block.getSize());
        f.tick();
        ASSERT_FALSE (differsFromEntry (f.processor).empty()) << what;
        EXPECT_EQ (f.processor.presetCounter.load(), counter + 1) << what;
        EXPECT_EQ (f.processor.presetName, source.presetName) << what;
        EXPECT_EQ (f.content.categoryBox.getSelectedId(), 2) << what;        // LEAD
        EXPECT_EQ (f.content.soundBox.getText(), source.presetName) << what; // shown as text
        EXPECT_EQ (f.content.soundBox.getSelectedId(), 0) << what;

        // Id 201 is entry 200: picking it is a second load and must bring every parameter back to
        // the entry's values.
        kit::choose (f.content.soundBox, 201);
        EXPECT_EQ (f.processor.presetIndex, 200) << what;
        EXPECT_EQ (f.processor.presetName, nameOf (200)) << what;
        EXPECT_EQ (f.processor.presetCounter.load(), counter + 2) << what;
        EXPECT_EQ (differsFromEntry (f.processor), std::set<juce::String>()) << what;
    }
}

namespace
{
// Builds a string from Unicode code points, so invisible characters are written by number rather
// than embedded in the source text.
juce::String ofCodePoints (std::initializer_list<juce::juce_wchar> points)
{
    juce::String s;
    for (const auto c : points)
        s += juce::String::charToString (c);
    return s;
}

// A state block of sound `index` under `name`, as the processor writes one.
juce::MemoryBlock blockNamed (const juce::String& name, int index)
{
    // Holds only a name and an index, wrapped by copyXmlToBinary in the binary form that
    // setStateInformation is given.
    juce::XmlElement xml ("SLINGREV");
    xml.setAttribute ("name", name);
    xml.setAttribute ("index", index);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace

// A stored name counts as the sound's own name by one rule, the same for the restore and
// for the header: a name of nothing but blanks (spaces of any width, zero-width and other
// invisible format characters) is no name, and the sound takes its entry's name, which the
// header shows and a change then marks.
TEST (Header, ARestoredNameOfBlanksIsNoNameForTheRestoreNorTheHeader)
{
    const auto radar = nameOf (1);
    const auto nbsp = ofCodePoints ({ 0xa0 });
    // kept marks names the restore must keep as they are; every other case must give way to entry
    // 1's name. Marked cases that hold letters together with a tab, a line break, a next-line
    // control, or one character past kMaxSoundNameLength are also replaced.
    const struct
    {
        const char* what;
        juce::String stored;
        bool kept;
    } cases[] = {
        { "ASCII spaces", "   ", false },
        { "no-break spaces", ofCodePoints ({ 0xa0, 0xa0, 0xa0 }), false },
        { "a zero-width space", ofCodePoints ({ 0x200b }), false },
        { "zero-width joiners and a byte order mark", ofCodePoints ({ 0x200c, 0x200d, 0x2060, 0xfeff }), false },
        { "a mix of blanks",
          ofCodePoints ({ 0x20, 0xa0, 0x1680, 0x2000, 0x2007, 0x200a, 0x200b, 0x202f, 0x205f, 0x3000, 0xfeff }),
          false },
        { "a name with a no-break space, changed", "L" + ofCodePoints ({ 0xf6 }) + "s" + nbsp + "Radar*", true },
        { "a name between blanks", nbsp + "Ljud" + ofCodePoints ({ 0x200b }), true },
        { "a tab", "a\tb*", false },
        { "a line break", "a\nb*", false },
        { "a next-line control", "a" + ofCodePoints ({ 0x85 }) + "b*", false },
        { "overlong", juce::String::repeatedString ("a", SlingrevProcessor::kMaxSoundNameLength) + "*", false },
    };
    for (const auto& c : cases)
    {
        EditorFixture f;
        f.processor.applyFactory (5);
        f.tick();
        // Every case restores entry 1, so a rejected name has to become entry 1's name.
        const auto block = blockNamed (c.stored, 1);
        f.processor.setStateInformation (block.getData(), (int) block.getSize());
        f.tick();
        const auto name = c.kept ? c.stored : radar;
        EXPECT_EQ (f.processor.presetName, name) << c.what;
        EXPECT_EQ (f.processor.presetIndex, 1) << c.what;
        // A name ending in "*" shows as text; any other name, kept or replaced, must leave the
        // entry's item selected, id 1 + 1 = 2.
        if (name.endsWith ("*"))
            EXPECT_EQ (f.content.soundBox.getText(), name) << c.what;
        else
            EXPECT_EQ (f.content.soundBox.getSelectedId(), 2) << c.what; // the entry, "002  Lös Radar"

        // The filter dice changes the sound, so the shown name must then end in exactly one "*": a
        // name that is already marked keeps its single mark and does not gain a second.
        kit::click (f.content.filterPanel.dice);
        f.tick();
        EXPECT_EQ (f.content.soundBox.getText(), name.endsWith ("*") ? name : name + "*") << c.what;
    }
}
