#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

SlingrevProcessor& processor()
{
    static auto* p = new SlingrevProcessor(); // freed by the process exit; never before the last benchmark
    return *p;
}

// Eight held notes: every voice of a sustaining sound stays busy for the whole measurement.
void processBlockEightVoices (benchmark::State& state)
{
    auto& p = processor();
    p.applyFactory ((int) state.range (0));
    p.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer notes;
    for (int i = 0; i < 8; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 0);
    p.processBlock (buffer, notes);
    juce::MidiBuffer none;
    for (int i = 0; i < 200; ++i)
        p.processBlock (buffer, none);

    for (auto _ : state)
    {
        p.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Seconds of audio per second of processing.
    state.counters["realtime_factor"] =
        benchmark::Counter ((double) state.iterations() * kBlock / kRate, benchmark::Counter::kIsRate);
}
// Pads (the MATTA category) hold all eight notes at their sustain level.
BENCHMARK (processBlockEightVoices)->Arg (375)->Arg (376)->Arg (400)->Arg (450)->Unit (benchmark::kMicrosecond);

// One timer tick: every parameter read into the staging patch and published.
void timerTick (benchmark::State& state)
{
    auto& p = processor();
    p.applyFactory (500);
    for (auto _ : state)
        p.timerCallback();
}
BENCHMARK (timerTick)->Unit (benchmark::kMicrosecond);

void applyFactory (benchmark::State& state)
{
    auto& p = processor();
    int index = 0;
    for (auto _ : state)
    {
        p.applyFactory (index);
        index = (index + 137) % 1000;
    }
}
BENCHMARK (applyFactory)->Unit (benchmark::kMillisecond);
} // namespace
