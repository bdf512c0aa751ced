// libFuzzer target: arbitrary bytes handed to setStateInformation. Beyond the sanitizers'
// own findings, each input must leave the processor within its rules: a refused block
// changes nothing at all, a taken one leaves every value finite and legal.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <juce_events/juce_events.h>

#include "FactoryList.h"
#include "PluginProcessor.h"

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    SlingrevProcessor processor;
};

Fixture* fixture = nullptr;

std::vector<float> rawValues (SlingrevProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (
            p.apvts.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (param)->paramID)->load());
    return values;
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state block fuzzer: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture(); // lives until the process ends
    fixture->processor.prepareToPlay (48000.0, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fixture->processor;
    const auto before = rawValues (p);
    const int counter = p.presetCounter.load();
    const int index = p.presetIndex;
    const float scale = p.uiScale;

    p.setStateInformation (data, (int) std::min (size, (size_t) 1 << 30));

    const auto after = rawValues (p);
    if (p.presetCounter.load() == counter)
    {
        if (after != before || p.presetIndex != index || p.uiScale != scale)
            fail ("a refused block changed the state");
        return 0;
    }
    if (p.presetCounter.load() != counter + 1)
        fail ("the sound counter moved by more than one");
    const auto params = p.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& range = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getNormalisableRange();
        if (! std::isfinite (after[(size_t) i]) || after[(size_t) i] < range.start || after[(size_t) i] > range.end)
            fail ("a value outside its range");
    }
    if (p.presetIndex < 0 || p.presetIndex >= (int) slg4::factoryList().size())
        fail ("an index outside the list");
    // The name is the block's own when the header can show it, else the entry's: either way
    // one the header can show.
    if (! SlingrevProcessor::isShowableName (p.presetName))
        fail ("a name the header cannot show");
    if (p.apvts.state["name"].toString() != p.presetName)
        fail ("the tree's name and the sound's disagree");
    if (! (p.uiScale == 0.0f
           || (p.uiScale >= SlingrevProcessor::kMinUiScale && p.uiScale <= SlingrevProcessor::kMaxUiScale)))
        fail ("a scale outside its range");

    // The sound that was taken plays finite.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                fail ("output not finite");
    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    p.processBlock (buffer, midi);
    return 0;
}
