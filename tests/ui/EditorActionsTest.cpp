#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "EditorFixture.h"
#include "FactoryList.h"
#include "Generator.h"
#include "ParamIds.h"

// What the header's dice, "SPARKA", undo and the panel dice do to the processor.
namespace
{
namespace pid = slg4::pid;

using Values = std::map<juce::String, float>;

Values valuesOf (SlingrevProcessor& p)
{
    Values v;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            v[ranged->paramID] = p.apvts.getRawParameterValue (ranged->paramID)->load();
    return v;
}

std::set<juce::String> changed (const Values& a, const Values& b)
{
    std::set<juce::String> ids;
    for (const auto& [id, value] : a)
        if (b.at (id) != value)
            ids.insert (id);
    return ids;
}

// The parameters each panel's die may write, typed from the panels' contents.
std::set<juce::String> sectionIds (int section, int shown)
{
    std::set<juce::String> ids;
    auto osc = [&ids] (int i)
    {
        const auto& o = pid::osc (i);
        for (const auto& id : { o.on, o.table, o.pos, o.warp, o.warpAmt, o.oct, o.semi, o.fine, o.level, o.uni,
                                o.detune, o.blend, o.width })
            ids.insert (id);
    };
    switch (section)
    {
        case 1: osc (0); break;
        case 2: osc (1); ids.insert ("sub"); ids.insert ("noise"); break;
        case 3:
            for (const char* id : { "filterOn", "filter", "cutoff", "res", "drive", "keytrack", "fenvAmt", "warmth" })
                ids.insert (id);
            break;
        case 4:
            for (int n = 1; n <= 3; ++n)
                for (const char* field : { "On", "Steps", "Hits", "Rot", "Rate", "Decay" })
                    ids.insert ("eu" + juce::String (n) + field);
            break;
        case 5:
            for (const char* field : { "Shape", "Sync", "Beats", "Rate", "Retrig", "Smooth", "EuHits", "EuSteps" })
                ids.insert ("lfo" + juce::String (shown + 1) + field);
            break;
        case 6:
            for (int n = 1; n <= 16; ++n)
                for (const char* field : { "Src", "Dst", "Amt" })
                    ids.insert ("m" + juce::String (n) + field);
            break;
        case 7:
            for (const char* id : { "dist", "chorus", "delayMix", "delayFb", "delayTime", "revMix", "revSize" })
                ids.insert (id);
            break;
        default: break;
    }
    return ids;
}

std::set<juce::String> movementIds()
{
    auto ids = sectionIds (4, 0);
    for (const auto& id : sectionIds (6, 0))
        ids.insert (id);
    for (int shown = 0; shown < 4; ++shown)
        for (const auto& id : sectionIds (5, shown))
            ids.insert (id);
    return ids;
}

bool within (const std::set<juce::String>& ids, const std::set<juce::String>& allowed)
{
    return std::all_of (ids.begin(), ids.end(), [&allowed] (const juce::String& id) { return allowed.count (id) > 0; });
}
} // namespace

TEST (EditorActions, WholeDiceMakesAGeneratedSoundOfTheSameCategory)
{
    EditorFixture f;
    f.processor.applyFactory (130); // LEAD
    const auto history = f.processor.history.size();
    const int counter = f.processor.presetCounter.load();

    f.click ("wholeDice");

    EXPECT_GE (f.content.wholeDice.face, 1);
    EXPECT_LE (f.content.wholeDice.face, 6);
    EXPECT_EQ (f.processor.history.size(), history + 1);
    EXPECT_EQ (f.processor.presetCounter.load(), counter + 1);
    const auto name = f.processor.presetName;
    ASSERT_TRUE (name.startsWith ("Slumpat LEAD ")) << name;
    const auto seed = (unsigned) name.fromLastOccurrenceOf (" ", false, false).getLargeIntValue();

    // Every parameter but the tempo is the generated patch of that category and seed.
    SlingrevProcessor reference;
    reference.writeAll (slg4::generate (1, seed));
    auto expected = valuesOf (reference);
    auto actual = valuesOf (f.processor);
    expected.erase ("bpm");
    actual.erase ("bpm");
    EXPECT_EQ (actual, expected);
}

TEST (EditorActions, SparkaChangesOnlyMovementAndMarksTheNameOnce)
{
    EditorFixture f;
    f.processor.applyFactory (7);
    const auto before = valuesOf (f.processor);
    const auto name = f.processor.presetName;
    const auto history = f.processor.history.size();

    std::set<juce::String> touched;
    for (int i = 0; i < 4; ++i)
    {
        f.click ("sparkaButton");
        for (const auto& id : changed (before, valuesOf (f.processor)))
            touched.insert (id);
    }
    EXPECT_FALSE (touched.empty());
    EXPECT_TRUE (within (touched, movementIds()));
    EXPECT_EQ (f.processor.presetName, name + "*");
    EXPECT_EQ (f.processor.presetIndex, 7);
    EXPECT_EQ (f.processor.history.size(), history + 4);
}

TEST (EditorActions, PanelDiceWriteOnlyTheirOwnSection)
{
    struct Case
    {
        int section, shown;
        bool varies; // whether this sound's category draws the section at all
    };
    // Sound 250's category keeps LFO 3 fixed: its die may only leave it as it is.
    const Case cases[] = { { 1, 0, true }, { 2, 0, true }, { 3, 0, true }, { 4, 0, true },
                           { 5, 1, true }, { 5, 2, false }, { 6, 0, true }, { 7, 0, true } };
    for (const auto& c : cases)
    {
        SlingrevProcessor p;
        p.applyFactory (250);
        const auto before = valuesOf (p);
        const auto history = p.history.size();
        std::set<juce::String> touched;
        for (int roll = 0; roll < 6; ++roll)
        {
            p.randomiseSection (c.section, c.shown);
            for (const auto& id : changed (before, valuesOf (p)))
                touched.insert (id);
        }
        EXPECT_TRUE (touched.empty() != c.varies) << "section " << c.section << " shown " << c.shown;
        EXPECT_TRUE (within (touched, sectionIds (c.section, c.shown))) << "section " << c.section;
        EXPECT_EQ (touched.count ("level"), 0u);
        EXPECT_EQ (p.history.size(), history + 6);
        EXPECT_EQ (p.presetName, juce::String::fromUTF8 (slg4::factoryList()[250].name) + "*");
    }
}

TEST (EditorActions, PanelDiceOutOfRangeChangeNothing)
{
    SlingrevProcessor p;
    const auto before = valuesOf (p);
    const int counter = p.presetCounter.load();
    for (const int section : { -1, 0, 9, 100 })
        p.randomiseSection (section, 0);
    EXPECT_EQ (valuesOf (p), before);
    EXPECT_TRUE (p.history.empty());
    EXPECT_EQ (p.presetCounter.load(), counter);
}

TEST (EditorActions, UndoRestoresParametersIndexAndNameNewestFirst)
{
    EditorFixture f;
    f.processor.applyFactory (5);
    const auto at5 = valuesOf (f.processor);
    f.processor.applyFactory (300);
    const auto at300 = valuesOf (f.processor);
    f.processor.applyRandomSound();
    f.processor.sparka();
    const auto history = f.processor.history.size();

    const std::pair<const Values*, int> steps[] = { { nullptr, -1 }, { &at300, 300 }, { &at5, 5 } };
    for (const auto& [values, index] : steps)
    {
        const int counter = f.processor.presetCounter.load();
        f.processor.undo();
        EXPECT_EQ (f.processor.presetCounter.load(), counter + 1);
        if (values == nullptr)
        {
            EXPECT_TRUE (f.processor.presetName.startsWith ("Slumpat")); // back before SPARKA
            continue;
        }
        EXPECT_EQ (valuesOf (f.processor), *values);
        EXPECT_EQ (f.processor.presetIndex, index);
        EXPECT_EQ (f.processor.presetName, juce::String::fromUTF8 (slg4::factoryList()[(size_t) index].name));
    }
    EXPECT_EQ (f.processor.history.size(), history - 3);
}

TEST (EditorActions, UndoWithAnEmptyHistoryDoesNothing)
{
    SlingrevProcessor p;
    const auto before = valuesOf (p);
    const int counter = p.presetCounter.load();
    p.undo();
    EXPECT_EQ (valuesOf (p), before);
    EXPECT_EQ (p.presetCounter.load(), counter);
    EXPECT_EQ (p.presetIndex, 0);
}

TEST (EditorActions, HistoryStaysWithinItsLimit)
{
    SlingrevProcessor p;
    for (int i = 0; i < 40; ++i)
        p.sparka();
    EXPECT_EQ ((int) p.history.size(), SlingrevProcessor::kHistoryLimit);
}

// A changed sound, then another sound from the browser, then undo: the changed sound comes
// back with its own number, so the header, "<", ">" and the dice work from it again.
TEST (EditorActions, UndoAfterAnotherSoundBringsBackTheChangedSoundsNumber)
{
    EditorFixture f;
    const std::pair<const char*, juce::Button*> changes[] = { { "ALLT", &f.content.wholeDice },
                                                              { "SPARKA", &f.content.sparkaButton },
                                                              { "filter die", &f.content.filterPanel.dice } };
    const std::pair<const char*, std::function<void()>> others[] = {
        { "category", [&f] { EditorFixture::choose (f.content.categoryBox, 8); } }, // KLONK
        { "sound box", [&f] { EditorFixture::choose (f.content.soundBox, 140); } },
        { "<", [&f] { EditorFixture::click (f.content.prevButton); } },
        { ">", [&f] { EditorFixture::click (f.content.nextButton); } },
    };
    for (const auto& [changeName, changeButton] : changes)
        for (const auto& [otherName, pickOther] : others)
        {
            f.processor.applyFactory (130); // LEAD
            EditorFixture::click (*changeButton);
            const auto changedName = f.processor.presetName;
            const auto changedValues = valuesOf (f.processor);
            f.tick();
            pickOther();
            f.tick();
            ASSERT_NE (f.processor.presetIndex, 130) << changeName << " then " << otherName;

            f.click ("undoButton");
            f.tick();
            EXPECT_EQ (f.processor.presetIndex, 130) << changeName << " then " << otherName;
            EXPECT_EQ (f.processor.presetName, changedName) << changeName << " then " << otherName;
            EXPECT_EQ (changed (valuesOf (f.processor), changedValues), std::set<juce::String>()) << changeName << " then " << otherName;
            EXPECT_EQ (f.content.categoryBox.getText(), "LEAD") << changeName << " then " << otherName;
            EditorFixture::click (f.content.nextButton);
            EXPECT_EQ (f.processor.presetIndex, 131) << changeName << " then " << otherName;
        }
}
