#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "EditorTestKit.h"
#include "FactoryList.h"
#include "Generator.h"
#include "Names.h"
#include "ParamIds.h"

// What the header's dice, "SPARKA", undo and the panel dice do to the processor.
namespace
{
namespace pid = slg4::pid;
using slg4::Section;

using Values = kit::ParameterValues;
using kit::changedIds;
using kit::valuesOf;

// The parameters each panel's die may write, typed from the panels' contents.
std::set<juce::String> sectionIds (Section section, int shown)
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
        case Section::oscA: osc (0); break;
        case Section::oscB:
            osc (1);
            ids.insert ("sub");
            ids.insert ("noise");
            break;
        case Section::filter:
            for (const char* id : { "filterOn", "filter", "cutoff", "res", "drive", "keytrack", "fenvAmt", "warmth" })
                ids.insert (id);
            break;
        case Section::rhythm:
            for (int n = 1; n <= 3; ++n)
                for (const char* field : { "On", "Steps", "Hits", "Rot", "Rate", "Decay" })
                    ids.insert ("eu" + juce::String (n) + field);
            break;
        case Section::lfo:
            for (const char* field : { "Shape", "Sync", "Beats", "Rate", "Retrig", "Smooth", "EuHits", "EuSteps" })
                ids.insert ("lfo" + juce::String (shown + 1) + field);
            break;
        case Section::mod:
            for (int n = 1; n <= 16; ++n)
                for (const char* field : { "Src", "Dst", "Amt" })
                    ids.insert ("m" + juce::String (n) + field);
            break;
        case Section::fx:
            for (const char* id : { "dist", "chorus", "delayMix", "delayFb", "delayTime", "revMix", "revSize" })
                ids.insert (id);
            break;
        case Section::env:
            for (const char* field : { "A", "D", "S", "R" })
                ids.insert ("env" + juce::String (shown + 1) + field);
            break;
        default: break;
    }
    return ids;
}

// The parameters the sound uses, every other value as `v` holds them (as the engine reads
// them): a switch, a mode, a level, a time always; a setting behind a switch or a mode only
// while that switch or mode calls for it. An LFO, a rhythm lane or an envelope counts by
// its own output (what its view draws), whether or not a modulation slot routes it.
std::set<juce::String> usedIds (const Values& v)
{
    std::set<juce::String> ids;
    auto add = [&ids] (std::initializer_list<juce::String> list) { ids.insert (list); };
    auto isOn = [&v] (const juce::String& id) { return v.at (id) > 0.5f; };
    auto choice = [&v] (const juce::String& id) { return (int) v.at (id); };

    auto modulated = [&choice] (slg4::ModDst destination)
    {
        for (int n = 1; n <= pid::kNumModSlots; ++n)
            if (choice (pid::mod (n).src) != 0 && choice (pid::mod (n).dst) == destination)
                return true;
        return false;
    };

    for (int i = 0; i < pid::kNumOscillators; ++i)
    {
        const auto& o = pid::osc (i);
        add ({ o.on, o.level });
        // An oscillator sounds while on and above the engine's silence threshold, or with its level modulated.
        if (! isOn (o.on) || (v.at (o.level) <= 0.001f && ! modulated (i == 0 ? slg4::dstALevel : slg4::dstBLevel)))
            continue;
        add ({ o.table, o.pos, o.warp, o.oct, o.semi, o.fine, o.uni });
        const int warp = choice (o.warp);
        if (warp != slg4::osc::plain && ! (i == 1 && warp == slg4::osc::phaseMod)) // B plays phase modulation plain
            add ({ o.warpAmt });
        if (v.at (o.uni) > 1.5f) // spread, detuned and blended only with more than one voice
            add ({ o.detune, o.blend, o.width });
    }
    add ({ pid::sub, pid::noise, pid::filterOn });
    if (isOn (pid::filterOn)) // off, the voices pass without drive, character or warmth
        add ({ pid::filter, pid::cutoff, pid::res, pid::drive, pid::keytrack, pid::fenvAmt, pid::warmth });
    for (int n = 1; n <= pid::kNumEnvelopes; ++n)
    {
        const auto& e = pid::env (n);
        add ({ e.A, e.S, e.R });
        if (v.at (e.S) < 1.0f)
            add ({ e.D });
    }
    for (int n = 1; n <= pid::kNumLfos; ++n)
    {
        const auto& l = pid::lfo (n);
        add ({ l.shape, l.retrig, l.smooth });
        if (choice (l.shape) == slg4::shapeEuclid) // steps through the bar, whatever its timing
            add ({ l.euHits, l.euSteps });
        else
            add ({ l.sync, isOn (l.sync) ? l.beats : l.rate });
    }
    for (int n = 1; n <= pid::kNumRytms; ++n)
    {
        const auto& e = pid::eu (n);
        add ({ e.on });
        if (isOn (e.on))
            add ({ e.steps, e.hits, e.rot, e.rate, e.decay });
    }
    for (int n = 1; n <= pid::kNumModSlots; ++n)
    {
        const auto& m = pid::mod (n);
        add ({ m.src });
        if (choice (m.src) != 0)
            add ({ m.dst, m.amt });
    }
    add ({ pid::dist, pid::chorus, pid::delayMix, pid::revMix });
    if (v.at (pid::delayMix) > 0.0f)
        add ({ pid::delayFb, pid::delayTime });
    if (v.at (pid::revMix) > 0.0f)
        add ({ pid::revSize });
    return ids;
}

bool anyOf (const std::set<juce::String>& ids, const std::set<juce::String>& among)
{
    return std::any_of (ids.begin(), ids.end(), [&among] (const juce::String& id) { return among.count (id) > 0; });
}

std::set<juce::String> movementIds()
{
    auto ids = sectionIds (Section::rhythm, 0);
    for (const auto& id : sectionIds (Section::mod, 0))
        ids.insert (id);
    for (int shown = 0; shown < 4; ++shown)
        for (const auto& id : sectionIds (Section::lfo, shown))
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

    // Every parameter but the tempo is the generated patch of that category and seed,
    // at the level generated sounds of the category take.
    auto sound = slg4::generate (1, seed);
    sound.level *= slg4::generatedLevelMul (1);
    SlingrevProcessor reference;
    reference.writeAll (sound);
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
        for (const auto& id : changedIds (before, valuesOf (f.processor)))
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
        Section section;
        int shown;
    };
    // Sound 250's category keeps LFO 3 fixed in every sound it generates: its die still moves it.
    const Case cases[] = { { Section::oscA, 0 },   { Section::oscB, 0 }, { Section::filter, 0 },
                           { Section::rhythm, 0 }, { Section::lfo, 1 },  { Section::lfo, 2 },
                           { Section::mod, 0 },    { Section::fx, 0 },   { Section::env, 1 } };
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
            for (const auto& id : changedIds (before, valuesOf (p)))
                touched.insert (id);
        }
        EXPECT_FALSE (touched.empty()) << "section " << (int) c.section << " shown " << c.shown;
        EXPECT_TRUE (within (touched, sectionIds (c.section, c.shown))) << "section " << (int) c.section;
        EXPECT_EQ (touched.count ("level"), 0u);
        EXPECT_EQ (p.history.size(), history + 6);
        EXPECT_EQ (p.presetName, juce::String::fromUTF8 (slg4::factoryList()[250].name) + "*");
    }
}

TEST (EditorActions, EveryPanelDieChangesWhatTheSoundUsesAtEveryRoll)
{
    struct Die
    {
        const char* name;
        Section section;
        int shown;
    };
    const Die dice[] = { { "oscillator A", Section::oscA, 0 }, { "oscillator B", Section::oscB, 0 },
                         { "filter", Section::filter, 0 },     { "rhythm", Section::rhythm, 0 },
                         { "LFO 1", Section::lfo, 0 },         { "LFO 2", Section::lfo, 1 },
                         { "LFO 3", Section::lfo, 2 },         { "LFO 4", Section::lfo, 3 },
                         { "modulation", Section::mod, 0 },    { "effects", Section::fx, 0 },
                         { "envelope 1", Section::env, 0 },    { "envelope 2", Section::env, 1 },
                         { "envelope 3", Section::env, 2 } };
    constexpr int kRolls = 20;

    SlingrevProcessor p;
    p.diceRandom.setSeed (20);
    for (int category = 0; category < slg4::kFactoryCategories; ++category)
        for (const auto& die : dice)
        {
            p.applyFactory (category * slg4::kSoundsPerCategory);
            int audible = 0;
            for (int roll = 0; roll < kRolls; ++roll)
            {
                const auto before = valuesOf (p);
                p.randomiseSection (die.section, die.shown);
                const auto after = valuesOf (p);
                if (anyOf (changedIds (before, after), usedIds (after)))
                    ++audible;
            }
            EXPECT_EQ (audible, kRolls) << die.name << ", category " << category;
        }
}

// The LFO die: the shown LFO's shape among all nine, its timing (a beat value when synced,
// a free rate over the rate knob's travel otherwise), its smoothing, and the hits and steps
// of a "Euklid" LFO; its restart switch and the other LFOs stay.
TEST (EditorActions, LfoDieRollsShapeTimingSmoothingAndEuclidSteps)
{
    SlingrevProcessor p;
    p.diceRandom.setSeed (4);
    p.applyFactory (250);
    const auto& l = pid::lfo (2);
    const auto ownIds = sectionIds (Section::lfo, 1);

    std::set<int> shapes, syncs;
    std::set<float> beats;
    int freeRolls = 0, freeBelowCentre = 0, euclidRolls = 0;
    std::set<float> smoothing;
    for (int roll = 0; roll < 300; ++roll)
    {
        const auto before = valuesOf (p);
        p.randomiseSection (Section::lfo, 1);
        const auto after = valuesOf (p);

        for (const auto& id : changedIds (before, after))
            ASSERT_TRUE (ownIds.count (id) > 0 && id != l.retrig) << id;
        const int shape = (int) after.at (l.shape);
        const bool synced = after.at (l.sync) > 0.5f;
        shapes.insert (shape);
        syncs.insert (synced ? 1 : 0);
        smoothing.insert (after.at (l.smooth));
        if (synced)
        {
            beats.insert (after.at (l.beats));
            EXPECT_EQ (after.at (l.rate), before.at (l.rate)); // the dimmed knob stays
        }
        else
        {
            ++freeRolls;
            freeBelowCentre += after.at (l.rate) < 2.0f ? 1 : 0; // the knob's centre
            EXPECT_EQ (after.at (l.beats), before.at (l.beats));
        }
        if (shape == slg4::shapeEuclid)
        {
            ++euclidRolls;
            EXPECT_GE (after.at (l.euHits), 1.0f);
            EXPECT_LE (after.at (l.euHits), after.at (l.euSteps));
        }
        else
        {
            EXPECT_EQ (after.at (l.euHits), before.at (l.euHits));
            EXPECT_EQ (after.at (l.euSteps), before.at (l.euSteps));
        }
    }
    EXPECT_EQ ((int) shapes.size(), slg4::kNumLfoShapes);
    EXPECT_EQ (syncs.size(), 2u);
    EXPECT_EQ ((int) beats.size(), slg4::beatNames().size());
    EXPECT_GT (smoothing.size(), 100u);
    EXPECT_GT (euclidRolls, 0);
    // Evenly over the knob's travel, half the free rates lie below its centre (2 Hz); evenly
    // in Hz, about one in fifteen would.
    ASSERT_GT (freeRolls, 100);
    EXPECT_NEAR ((double) freeBelowCentre / freeRolls, 0.5, 0.12);
}

TEST (EditorActions, PanelDiceOutOfRangeChangeNothing)
{
    SlingrevProcessor p;
    const auto before = valuesOf (p);
    const int counter = p.presetCounter.load();
    for (const int section : { -1, 0, 9, 100 })
        p.randomiseSection ((Section) section, 0);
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
        { "category", [&f] { kit::choose (f.content.categoryBox, 8); } }, // KLONK
        { "sound box", [&f] { kit::choose (f.content.soundBox, 140); } },
        { "<", [&f] { kit::click (f.content.prevButton); } },
        { ">", [&f] { kit::click (f.content.nextButton); } },
    };
    for (const auto& [changeName, changeButton] : changes)
        for (const auto& [otherName, pickOther] : others)
        {
            f.processor.applyFactory (130); // LEAD
            kit::click (*changeButton);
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
            EXPECT_EQ (changedIds (valuesOf (f.processor), changedValues), std::set<juce::String>())
                << changeName << " then " << otherName;
            EXPECT_EQ (f.content.categoryBox.getText(), "LEAD") << changeName << " then " << otherName;
            kit::click (f.content.nextButton);
            EXPECT_EQ (f.processor.presetIndex, 131) << changeName << " then " << otherName;
        }
}

namespace
{
// Source, destination and amount of every modulation slot.
Values routesOf (SlingrevProcessor& p)
{
    Values routes;
    for (int n = 1; n <= pid::kNumModSlots; ++n)
    {
        const auto& m = pid::mod (n);
        for (const auto& id : { m.src, m.dst, m.amt })
            routes[id] = kit::raw (p, id);
    }
    return routes;
}

int sourcesOf (SlingrevProcessor& p)
{
    int sources = 0;
    for (int n = 1; n <= pid::kNumModSlots; ++n)
        sources += kit::raw (p, pid::mod (n).src) != 0.0f ? 1 : 0;
    return sources;
}

const juce::String kRadar = juce::String::fromUTF8 ("L\xc3\xb6s Radar"); // sound 002
} // namespace

// "Rensa" changes the sound as a panel die does: a history copy first, so undo brings every
// route, the number and the name back, and the header shows the entry again.
TEST (EditorActions, RensaThenUndoBringsBackEveryRouteAndTheName)
{
    EditorFixture f;
    f.processor.applyFactory (1);
    f.tick();
    ASSERT_EQ (f.processor.presetName, kRadar);
    ASSERT_GE (sourcesOf (f.processor), 2);
    const auto routes = routesOf (f.processor);
    const auto values = valuesOf (f.processor);
    const auto history = f.processor.history.size();

    kit::click (f.content.modPanel.clearButton);
    f.tick();
    ASSERT_EQ (sourcesOf (f.processor), 0);
    EXPECT_EQ (f.processor.history.size(), history + 1);

    f.click ("undoButton");
    f.tick();
    EXPECT_EQ (routesOf (f.processor), routes);
    EXPECT_EQ (valuesOf (f.processor), values);
    EXPECT_EQ (f.processor.presetIndex, 1);
    EXPECT_EQ (f.processor.presetName, kRadar);
    EXPECT_EQ (f.content.soundBox.getSelectedId(), 2);
    EXPECT_EQ (f.processor.history.size(), history);
}

// After "Rensa" the sound is no longer its entry: picking the entry in the sound box loads it.
TEST (EditorActions, RensaThenPickingTheEntryReloadsIt)
{
    EditorFixture f;
    f.processor.applyFactory (1);
    f.tick();
    const auto routes = routesOf (f.processor);
    ASSERT_GE (sourcesOf (f.processor), 2);

    kit::click (f.content.modPanel.clearButton);
    f.tick();
    ASSERT_EQ (sourcesOf (f.processor), 0);
    const int counter = f.processor.presetCounter.load();

    kit::choose (f.content.soundBox, 2);
    f.tick();
    EXPECT_EQ (f.processor.presetCounter.load(), counter + 1);
    EXPECT_EQ (routesOf (f.processor), routes);
    EXPECT_EQ (f.processor.presetName, kRadar);
    EXPECT_EQ (f.content.soundBox.getSelectedId(), 2);
}

// "Rensa" marks the name with one "*", shown in the header, however often it runs and
// whatever marked the name before.
TEST (EditorActions, RensaMarksTheNameOnce)
{
    const std::pair<const char*, std::function<void (EditorFixture&)>> befores[] = {
        { "nothing", [] (EditorFixture&) {} },
        { "a panel die", [] (EditorFixture& f) { kit::click (f.content.filterPanel.dice); } },
        { "Rensa", [] (EditorFixture& f) { kit::click (f.content.modPanel.clearButton); } },
    };
    for (const auto& [what, before] : befores)
    {
        EditorFixture f;
        f.processor.applyFactory (1);
        before (f);
        kit::setModSlot (f.processor, 1, 3.0f, 10.0f, 0.5f); // a route for "Rensa" to clear
        kit::click (f.content.modPanel.clearButton);
        kit::click (f.content.modPanel.clearButton);
        f.tick();
        EXPECT_EQ (f.processor.presetName, kRadar + "*") << what;
        EXPECT_EQ (f.content.soundBox.getText(), kRadar + "*") << what;
        EXPECT_EQ (f.processor.presetIndex, 1) << what;
    }
}
