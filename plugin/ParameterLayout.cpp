/*
 * Builds the processor's parameter layout, one parameter per identifier from slg4::pid, each with
 * its display name, range, default and, for floats, the unit its value text is written in. The
 * three local lambdas wrap the Finite parameter types and give every parameter version 1 of its
 * ParameterID. The order of the calls below is the order of the parameters in the layout, so
 * moving a call moves that parameter's place among the processor's parameters.
 */
#include "PluginProcessor.h"

#include "FiniteParameters.h"

#include "Names.h"
#include "ParamIds.h"
#include "ValueTexts.h"

namespace
{
namespace pid = slg4::pid;
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using slg4::U;

// Display names holding escaped bytes beyond ASCII go through here, so that those bytes are read
// as UTF-8.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// A step of zero leaves the range continuous; a step of 1 snaps values to whole numbers, as for
// octaves, semitones and counts.
juce::NormalisableRange<float> linear (float start, float end, float step = 0.0f) { return { start, end, step }; }

// The skew that puts `centre` at the middle of the travel, computed in float.
juce::NormalisableRange<float> centred (float start, float end, float centre)
{
    // The skew is found from the centre's share of the span, for example cutoff: (800 − 20) /
    // (16000 − 20) ≈ 0.049, and skew = log 0.5 / log 0.049 ≈ 0.23, so half the travel lands on 800
    // Hz.
    juce::NormalisableRange<float> range { start, end };
    range.setSkewForCentre (centre);
    return range;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout SlingrevProcessor::createLayout()
{
    Layout layout;

    // Value texts are written with the parameter's unit, but read back by one parser shared by all
    // units.
    auto addFloat = [&layout] (const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
                               float defaultValue, U unit)
    {
        auto attributes =
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction ([unit] (float v, int) { return slg4::formatValue (unit, v); })
                .withValueFromStringFunction ([] (const juce::String& t) { return slg4::parseValue (t); });
        layout.add (std::make_unique<slg4::FiniteParameterFloat> (juce::ParameterID { id, 1 }, name, range,
                                                                  defaultValue, attributes));
    };
    auto addChoice =
        [&layout] (const juce::String& id, const juce::String& name, const juce::StringArray& items, int defaultIndex)
    {
        layout.add (
            std::make_unique<slg4::FiniteParameterChoice> (juce::ParameterID { id, 1 }, name, items, defaultIndex));
    };
    auto addBool = [&layout] (const juce::String& id, const juce::String& name, bool defaultValue) {
        layout.add (std::make_unique<slg4::FiniteParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
    };
    // pid::osc takes a 0-based index, unlike the numbered groups below, which take the 1-based
    // number that stands in the identifier.
    for (int i = 0; i < pid::kNumOscillators; ++i)
    {
        const auto& x = pid::osc (i);
        const juce::String osc = i == 0 ? "Osc A " : "Osc B ";
        addBool (x.on, osc + utf8 ("p\xc3\xa5"), true);
        addChoice (x.table, osc + "tabell", slg4::tableNames(), 0);
        addFloat (x.pos, osc + "position", linear (0.0f, 1.0f), 0.0f, U::percent);
        addChoice (x.warp, osc + "varp", slg4::warpNames(), 0);
        addFloat (x.warpAmt, osc + utf8 ("varp-m\xc3\xa4ngd"), linear (0.0f, 1.0f), 0.0f, U::percent);
        addFloat (x.oct, osc + "oktav", linear (-3.0f, 3.0f, 1.0f), 0.0f, U::signedInt);
        addFloat (x.semi, osc + "halvton", linear (-24.0f, 24.0f, 1.0f), 0.0f, U::semitones);
        addFloat (x.fine, osc + "fin", linear (-100.0f, 100.0f), 0.0f, U::cents);
        // Only oscillator A starts audible; B's level defaults to zero.
        addFloat (x.level, osc + utf8 ("niv\xc3\xa5"), linear (0.0f, 1.0f), i == 0 ? 0.8f : 0.0f, U::percent);
        addFloat (x.uni, osc + "unison", linear (1.0f, 8.0f, 1.0f), 1.0f, U::integer);
        addFloat (x.detune, osc + "detune", linear (0.0f, 1.0f), 0.2f, U::percent);
        addFloat (x.blend, osc + "blend", linear (0.0f, 1.0f), 0.6f, U::percent);
        addFloat (x.width, osc + "bredd", linear (0.0f, 1.0f), 0.6f, U::percent);
    }

    addFloat (pid::sub, "Sub", linear (0.0f, 1.0f), 0.0f, U::percent);
    addFloat (pid::noise, "Brus", linear (0.0f, 1.0f), 0.0f, U::percent);

    addBool (pid::filterOn, utf8 ("Filter p\xc3\xa5"), true);
    addChoice (pid::filter, "Filtertyp", slg4::filterNames(), 0);
    // The default of 3000 Hz lies above the 800 Hz centre, so it sits past the middle of the
    // travel.
    addFloat (pid::cutoff, "Cutoff", centred (20.0f, 16000.0f, 800.0f), 3000.0f, U::hertz);
    addFloat (pid::res, "Resonans", linear (0.0f, 0.98f), 0.2f, U::percent);
    addFloat (pid::drive, "Drive", linear (0.0f, 1.0f), 0.1f, U::percent);
    addFloat (pid::keytrack, utf8 ("Key-f\xc3\xb6lj"), linear (0.0f, 1.0f), 0.4f, U::percent);
    addFloat (pid::fenvAmt, "Filter-env", linear (-1.0f, 1.0f), 0.0f, U::signedPercent);
    addFloat (pid::warmth, utf8 ("V\xc3\xa4rme"), linear (0.0f, 1.0f), 0.35f, U::percent);

    // One name per envelope, indexed with n − 1; the array's size is tied to kNumEnvelopes, so
    // adding an envelope needs a name here.
    const char* const envNames[pid::kNumEnvelopes] = { "Volym-env ", "Env 2 ", "Env 3 " };
    for (int n = 1; n <= pid::kNumEnvelopes; ++n)
    {
        const auto& x = pid::env (n);
        const juce::String env = envNames[n - 1];
        addFloat (x.A, env + "attack", centred (1.0f, 5000.0f, 200.0f), 3.0f, U::millis);
        addFloat (x.D, env + "decay", centred (5.0f, 5000.0f, 400.0f), 300.0f, U::millis);
        // Only the first envelope sustains by default; the others fall to zero after their decay.
        addFloat (x.S, env + "sustain", linear (0.0f, 1.0f), n == 1 ? 0.7f : 0.0f, U::percent);
        addFloat (x.R, env + "release", centred (5.0f, 5000.0f, 400.0f), 200.0f, U::millis);
    }

    for (int n = 1; n <= pid::kNumLfos; ++n)
    {
        const auto& x = pid::lfo (n);
        const juce::String lfo = "LFO " + juce::String (n) + " ";
        addChoice (x.shape, lfo + "form", slg4::lfoShapeNames(), 0);
        addBool (x.sync, lfo + "synk", true);
        // The default is an index into beatNames, so reordering that list changes which beat a new
        // LFO starts on.
        addChoice (x.beats, lfo + "takt", slg4::beatNames(), 4);
        addFloat (x.rate, lfo + "fart", centred (0.02f, 30.0f, 2.0f), 2.0f, U::hertz);
        addBool (x.retrig, lfo + "omstart", true);
        addFloat (x.smooth, lfo + "mjukhet", linear (0.0f, 1.0f), 0.0f, U::percent);
        addFloat (x.euHits, lfo + "slag", linear (1.0f, 16.0f, 1.0f), 3.0f, U::integer);
        addFloat (x.euSteps, lfo + "steg", linear (1.0f, 16.0f, 1.0f), 8.0f, U::integer);
    }

    for (int n = 1; n <= pid::kNumRytms; ++n)
    {
        const auto& x = pid::eu (n);
        const juce::String eu = "Rytm " + juce::String (n) + " ";
        addBool (x.on, eu + utf8 ("p\xc3\xa5"), true);
        addFloat (x.steps, eu + "steg", linear (1.0f, 32.0f, 1.0f), 16.0f, U::integer);
        // Hits may be zero while steps start at 1, and rotation reaches 31 whatever the step
        // count, so these ranges do not depend on each other.
        addFloat (x.hits, eu + "slag", linear (0.0f, 32.0f, 1.0f), 4.0f, U::integer);
        addFloat (x.rot, eu + "rotation", linear (0.0f, 31.0f, 1.0f), 0.0f, U::integer);
        addChoice (x.rate, eu + "takt", slg4::euRateNames(), 0);
        addFloat (x.decay, eu + "decay", centred (10.0f, 1500.0f, 150.0f), 150.0f, U::millis);
    }

    addFloat (pid::magi, "Magi", linear (0.0f, 1.0f), 0.0f, U::percent);

    for (int n = 1; n <= pid::kNumModSlots; ++n)
    {
        const auto& x = pid::mod (n);
        const juce::String mod = "Mod " + juce::String (n) + " ";
        addChoice (x.src, mod + utf8 ("k\xc3\xa4lla"), slg4::srcNames(), 0);
        // The destination list is rebuilt for each slot from the first kNumDestinations entries of
        // dstNames, and each slot defaults to dstCutoff.
        juce::StringArray destinations;
        for (int d = 0; d < slg4::kNumDestinations; ++d)
            destinations.add (slg4::dstNames()[d]);
        addChoice (x.dst, mod + utf8 ("m\xc3\xa5l"), destinations, slg4::dstCutoff);
        addFloat (x.amt, mod + utf8 ("m\xc3\xa4ngd"), linear (-1.0f, 1.0f), 0.0f, U::signedPercent);
    }

    for (int n = 1; n <= pid::kNumMacros; ++n)
        addFloat (pid::mac (n), "Makro " + juce::String (n), linear (0.0f, 1.0f), 0.0f, U::percent);

    addBool (pid::mono, "Mono", false);
    // Here the skew is log 0.5 / log (80 / 500) ≈ 0.38, which leaves more of the travel for short
    // glide times.
    addFloat (pid::glide, "Glid", centred (0.0f, 500.0f, 80.0f), 0.0f, U::millis);
    addFloat (pid::level, "Volym", linear (0.0f, 1.5f), 0.7f, U::percent);
    addFloat (pid::dist, "Distorsion", linear (0.0f, 1.0f), 0.0f, U::percent);
    addFloat (pid::chorus, "Chorus", linear (0.0f, 1.0f), 0.0f, U::percent);
    addFloat (pid::delayMix, "Eko", linear (0.0f, 0.6f), 0.0f, U::percent);
    addFloat (pid::delayFb, utf8 ("Eko-\xc3\xa5terkoppling"), linear (0.0f, 0.65f), 0.4f, U::percent);
    addChoice (pid::delayTime, "Eko-tid", slg4::delayNames(), 2);
    addFloat (pid::revMix, "Rum", linear (0.0f, 0.6f), 0.0f, U::percent);
    addFloat (pid::revSize, "Rum-storlek", linear (0.0f, 1.0f), 0.6f, U::percent);
    // The tempo moves in steps of 0.1 between 60 and 180, so 126 and 126.1 are neighbouring
    // values.
    addFloat (pid::bpm, "Internt tempo", linear (60.0f, 180.0f, 0.1f), 126.0f, U::decimal);

    return layout;
}
