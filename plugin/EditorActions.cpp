// The editor's actions on the sound: the whole-sound die, "SPARKA", the panel dice,
// "Rensa", undo and the source-tile drop. All run on the message thread, write parameters
// through setParam and publish at once, so the audio thread only ever sees whole patches.
#include "PluginProcessor.h"

#include "FactoryList.h"
#include "Generator.h"
#include "ParamIds.h"
#include "PatchBinding.h"

namespace
{
using slg4::Section;

unsigned freshSeed (juce::Random& random) { return (unsigned) random.nextInt(); }

// Every parameter that writePatch writes, as (identifier, value) pairs.
std::vector<std::pair<juce::String, float>> patchValues (const slg4::Patch& p)
{
    std::vector<std::pair<juce::String, float>> values;
    slg4::writePatch (p, [&values] (const juce::String& id, float v) { values.emplace_back (id, v); });
    return values;
}

bool isOneOf (const juce::String& id, std::initializer_list<juce::String> ids)
{
    for (const auto& candidate : ids)
        if (id == candidate)
            return true;
    return false;
}

// Which identifiers a panel die writes. `shown` picks the LFO or envelope (0-based).
bool belongsToSection (const juce::String& id, Section section, int shown)
{
    namespace pid = slg4::pid;
    auto isOsc = [&id] (int i)
    {
        const auto& o = pid::osc (i);
        return isOneOf (id, { o.on, o.table, o.pos, o.warp, o.warpAmt, o.oct, o.semi, o.fine, o.level, o.uni, o.detune,
                              o.blend, o.width });
    };
    switch (section)
    {
        case Section::oscA: return isOsc (0);
        case Section::oscB: return isOsc (1) || id == pid::sub || id == pid::noise;
        case Section::filter:
            return isOneOf (id, { pid::filterOn, pid::filter, pid::cutoff, pid::res, pid::drive, pid::keytrack,
                                  pid::fenvAmt, pid::warmth });
        case Section::rhythm:
            for (int n = 1; n <= pid::kNumRytms; ++n)
            {
                const auto& e = pid::eu (n);
                if (isOneOf (id, { e.on, e.steps, e.hits, e.rot, e.rate, e.decay }))
                    return true;
            }
            return false;
        case Section::lfo:
        {
            const auto& l = pid::lfo (juce::jlimit (0, pid::kNumLfos - 1, shown) + 1);
            return isOneOf (id, { l.shape, l.sync, l.beats, l.rate, l.retrig, l.smooth, l.euHits, l.euSteps });
        }
        case Section::mod:
            for (int n = 1; n <= pid::kNumModSlots; ++n)
            {
                const auto& m = pid::mod (n);
                if (isOneOf (id, { m.src, m.dst, m.amt }))
                    return true;
            }
            return false;
        case Section::fx:
            return isOneOf (
                id, { pid::dist, pid::chorus, pid::delayMix, pid::delayFb, pid::delayTime, pid::revMix, pid::revSize });
        case Section::env:
        {
            const auto& e = pid::env (juce::jlimit (0, pid::kNumEnvelopes - 1, shown) + 1);
            return isOneOf (id, { e.A, e.D, e.S, e.R });
        }
        default: return false;
    }
}

using ParameterValues = std::vector<std::pair<juce::String, float>>;

// A value anywhere on the parameter's travel, evenly over its own skew; a stepped
// parameter (a choice, a switch, a count) takes each of its values equally often.
float anywhereOn (const juce::RangedAudioParameter& parameter, juce::Random& random)
{
    const auto& range = parameter.getNormalisableRange();
    if (range.interval > 0.0f)
    {
        const int values = juce::roundToInt ((range.end - range.start) / range.interval) + 1;
        return range.start + range.interval * (float) random.nextInt (values);
    }
    return range.convertFrom0to1 (random.nextFloat());
}

// The generator gives each category fixed LFO shapes, so the LFO die rolls the shown
// LFO itself: its shape among all nine, its timing (a beat value when synced, a free
// rate otherwise), its smoothing and, for "Euklid", its steps and hits. The settings
// the rolled ones leave unused (the rate of a synced LFO, the steps of another shape) stay.
ParameterValues lfoRoll (juce::AudioProcessorValueTreeState& apvts, juce::Random& random, int shown)
{
    const auto& l = slg4::pid::lfo (juce::jlimit (0, slg4::pid::kNumLfos - 1, shown) + 1);
    auto roll = [&apvts, &random] (const juce::String& id) { return anywhereOn (*apvts.getParameter (id), random); };

    const float shape = roll (l.shape);
    const float sync = roll (l.sync);
    ParameterValues values { { l.shape, shape }, { l.sync, sync } };
    const auto& timing = slg4::binding::isOn (sync) ? l.beats : l.rate;
    values.emplace_back (timing, roll (timing));
    values.emplace_back (l.smooth, roll (l.smooth));
    if (slg4::binding::truncated (shape) == slg4::shapeEuclid)
    {
        const float steps = roll (l.euSteps);
        values.emplace_back (l.euSteps, steps);
        values.emplace_back (l.euHits, (float) (1 + random.nextInt (juce::jmax (1, (int) steps))));
    }
    return values;
}

// Panels that a generated patch leaves as they are in some categories (oscillator B off
// with neither sub nor noise, a bass without effects, the second and third envelopes
// the generator seldom or never sets) roll their parameters anywhere on their travel.
bool rollsItsOwnParameters (Section section, int shown)
{
    return section == Section::oscB || section == Section::fx || (section == Section::env && shown > 0);
}

// What a panel die writes: the LFO's own roll, the panel's parameters rolled, or the
// panel's parameters from a generated patch of the category with a fresh seed.
ParameterValues sectionRoll (juce::AudioProcessorValueTreeState& apvts, juce::Random& random, int category,
                             Section section, int shown)
{
    if (section == Section::lfo)
        return lfoRoll (apvts, random, shown);

    const bool rolled = rollsItsOwnParameters (section, shown);
    const auto source = rolled ? slg4::Patch {} : slg4::generate (category, freshSeed (random));
    ParameterValues values;
    for (const auto& [id, value] : patchValues (source))
        if (belongsToSection (id, section, shown))
            values.emplace_back (id, rolled ? anywhereOn (*apvts.getParameter (id), random) : value);
    return values;
}

// "SPARKA" takes every LFO, rhythm lane and modulation slot.
bool isMovement (const juce::String& id)
{
    if (belongsToSection (id, Section::rhythm, 0) || belongsToSection (id, Section::mod, 0))
        return true;
    for (int n = 0; n < slg4::pid::kNumLfos; ++n)
        if (belongsToSection (id, Section::lfo, n))
            return true;
    return false;
}
} // namespace

int SlingrevProcessor::currentCategory() const
{
    const auto& list = slg4::factoryList();
    return list[(size_t) juce::jlimit (0, (int) list.size() - 1, presetIndex)].category;
}

void SlingrevProcessor::pushHistory()
{
    auto copy = apvts.copyState();
    copy.setProperty (slg4::pid::state::name, presetName, nullptr);
    copy.setProperty (slg4::pid::state::index, presetIndex, nullptr);
    history.push_back (copy);
    while ((int) history.size() > kHistoryLimit)
        history.pop_front();
}

void SlingrevProcessor::renameSound (const juce::String& name) { identifySound (presetIndex, name); }

void SlingrevProcessor::markChanged() { renameSound (presetName.endsWith ("*") ? presetName : presetName + "*"); }

void SlingrevProcessor::applyRandomSound()
{
    const int category = currentCategory();
    const unsigned seed = freshSeed (diceRandom);
    auto sound = slg4::generate (category, seed);
    sound.level *= slg4::generatedLevelMul (category);
    pushHistory();
    writeAll (sound);
    renameSound (juce::String (slg4::kGeneratedNamePrefix) + " " + slg4::kCategoryNames[category] + " "
                 + juce::String (seed));
}

void SlingrevProcessor::changeSound (const std::vector<std::pair<juce::String, float>>& values)
{
    pushHistory();
    for (const auto& [id, value] : values)
        setParam (id, value);
    markChanged();
}

void SlingrevProcessor::sparka()
{
    ParameterValues movement;
    for (const auto& [id, value] : patchValues (slg4::generate (currentCategory(), freshSeed (diceRandom))))
        if (isMovement (id))
            movement.emplace_back (id, value);
    changeSound (movement);
}

void SlingrevProcessor::randomiseSection (Section section, int shown)
{
    if (section < Section::oscA || section > Section::env)
        return;
    changeSound (sectionRoll (apvts, diceRandom, currentCategory(), section, shown));
}

void SlingrevProcessor::rensa()
{
    ParameterValues cleared;
    for (int n = 1; n <= slg4::pid::kNumModSlots; ++n)
        if (const auto& src = slg4::pid::mod (n).src; apvts.getRawParameterValue (src)->load() != 0.0f)
            cleared.emplace_back (src, 0.0f);
    // With no source set there is nothing to take back, and the sound stays its entry.
    if (! cleared.empty())
        changeSound (cleared);
}

void SlingrevProcessor::undo()
{
    if (history.empty())
        return;
    const auto copy = history.back();
    history.pop_back();

    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || ranged->paramID == slg4::pid::bpm)
            continue;
        const auto child = copy.getChildWithProperty (slg4::pid::state::paramId, ranged->paramID);
        if (child.isValid() && child.hasProperty (slg4::pid::state::paramValue))
            restoreParam (*ranged, (float) child[slg4::pid::state::paramValue]);
    }

    identifySound ((int) copy[slg4::pid::state::index], copy[slg4::pid::state::name].toString());
}

bool SlingrevProcessor::addModRoute (int source, int destination)
{
    namespace pid = slg4::pid;
    if (source < 0 || source >= slg4::kNumSources || destination < 0 || destination >= slg4::kNumDestinations)
        return false;

    auto raw = [this] (const juce::String& id) { return apvts.getRawParameterValue (id)->load(); };
    int freeSlot = 0;
    for (int n = 1; n <= pid::kNumModSlots; ++n)
    {
        const auto& m = pid::mod (n);
        const int src = slg4::binding::truncated (raw (m.src)); // choice: 0 none, else source + 1
        if (src == 0)
        {
            if (freeSlot == 0)
                freeSlot = n;
            continue;
        }
        if (src == source + 1 && slg4::binding::truncated (raw (m.dst)) == destination)
            return false;
    }
    if (freeSlot == 0)
        return false;

    const auto& m = pid::mod (freeSlot);
    setParam (m.src, (float) (source + 1));
    setParam (m.dst, (float) destination);
    setParam (m.amt, 0.5f);
    timerCallback();
    ++presetCounter;
    return true;
}
