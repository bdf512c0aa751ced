#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "PluginProcessor.h"
#include "RealTime.h"

// Reaches the processor's synth and audio patch, to see which voices still sound.
struct SlingrevProcessorTestAccess
{
    static const slg4::Synth& synth (SlingrevProcessor& p) { return p.synth; }
    static const slg4::Patch& audioPatch (SlingrevProcessor& p) { return p.audioPatch; }
};

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

SlingrevProcessor& processor()
{
    static auto* p = new SlingrevProcessor(); // freed by the process exit; never before the last benchmark
    return *p;
}

using Access = SlingrevProcessorTestAccess;

// Factory sound n with eight held notes, past its attacks (200 calls); with filterOff,
// the same sound with its filter switched off.
void holdEightNotes (SlingrevProcessor& p, int n, juce::AudioBuffer<float>& buffer, bool filterOff = false)
{
    p.applyFactory (n);
    if (filterOff)
    {
        p.setParam ("filterOn", 0.0f);
        p.timerCallback();
    }
    p.prepareToPlay (kRate, kBlock);
    juce::MidiBuffer notes;
    for (int i = 0; i < 8; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 0);
    p.processBlock (buffer, notes);
    juce::MidiBuffer none;
    for (int i = 0; i < 200; ++i)
        p.processBlock (buffer, none);
}

// Held notes keep their voices: all eight, or voice 0 alone in a mono sound.
bool allHeldVoicesSound (SlingrevProcessor& p)
{
    int sounding = 0;
    for (const auto& v : Access::synth (p).voices)
        sounding += v != nullptr && v->isActive() ? 1 : 0;
    return sounding == (Access::audioPatch (p).mono ? 1 : 8);
}

// Eight held notes: every voice of a sustaining sound stays busy for the whole measurement.
void renderHeldNotes (benchmark::State& state, bool filterOff)
{
    auto& p = processor();
    juce::AudioBuffer<float> buffer (2, kBlock);
    holdEightNotes (p, (int) state.range (0), buffer, filterOff);
    juce::MidiBuffer none;

    for (auto _ : state)
    {
        p.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    if (! allHeldVoicesSound (p))
        state.SkipWithError ("a held voice stopped sounding");
    if (filterOff && Access::audioPatch (p).filterOn)
        state.SkipWithError ("the filter is still on");
    state.counters["realtime_factor"] = bench::realTimeFactor (state, kBlock, kRate);
}
void processBlockEightVoices (benchmark::State& state) { renderHeldNotes (state, false); }
// The same without the filter pass: the most that hiding the pass's latency behind other
// work could give these sounds.
void processBlockEightVoicesFilterOff (benchmark::State& state) { renderHeldNotes (state, true); }

// This thread's CPU time in seconds: the machine may be shared.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// Every factory sound with eight held notes, each timed over three rounds of 40 calls
// in CPU time, in two passes over the list (the fastest round of both counts: the
// machine is shared, and a busy moment should not single out a run of sounds). Counters: the slowest sound's real
// time factor, the 5th percentile and the median; the slowest ten are printed.
void everyFactorySound (benchmark::State& state)
{
    auto& p = processor();
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer none;
    struct Result
    {
        double factor;
        int index;
        juce::String name;
        juce::String what; // what the sound asks for: unison and warps, filter, effects
    };
    const auto describe = [] (const slg4::Patch& q)
    {
        juce::String t;
        for (int o = 0; o < 2; ++o)
            if (q.osc[o].on && q.osc[o].level > 0.001f)
                t << (o == 0 ? "A" : " B") << " uni " << q.osc[o].uni << " warp " << q.osc[o].warp;
        t << (q.filterOn ? " filter " + juce::String (q.filter) : juce::String (" no filter"));
        if (q.sub > 0.0f)
            t << " sub";
        if (q.noise > 0.0f)
            t << " noise";
        if (q.dist > 0.0f)
            t << " dist";
        if (q.chorus > 0.0f)
            t << " chorus";
        if (q.delayMix > 0.0f)
            t << " echo";
        if (q.revMix > 0.0f)
            t << " reverb";
        return t;
    };
    std::vector<Result> results;
    int silent = 0;
    for (auto _ : state)
    {
        results.clear();
        for (int pass = 0; pass < 2; ++pass)
            for (int n = 0; n < 1000; ++n)
            {
                holdEightNotes (p, n, buffer);
                double best = 1e30;
                for (int round = 0; round < 3; ++round)
                {
                    const double t0 = threadSeconds();
                    for (int i = 0; i < 40; ++i)
                        p.processBlock (buffer, none);
                    best = std::min (best, threadSeconds() - t0);
                }
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
                if (! allHeldVoicesSound (p))
                    ++silent;
                const double factor = 40.0 * kBlock / kRate / best;
                if (pass == 0)
                    results.push_back ({ factor, n, p.presetName, describe (Access::audioPatch (p)) });
                else
                    results[(size_t) n].factor = std::max (results[(size_t) n].factor, factor);
            }
    }
    if (silent > 0)
        state.SkipWithError ("held voices stopped sounding");
    std::sort (results.begin(), results.end(), [] (const Result& a, const Result& b) { return a.factor < b.factor; });
    std::printf ("slowest factory sounds (real time factor, eight held notes):\n");
    for (size_t k = 0; k < 10 && k < results.size(); ++k)
        std::printf ("  %7.1f  #%d %s: %s\n", results[k].factor, results[k].index, results[k].name.toRawUTF8(),
                     results[k].what.toRawUTF8());
    const auto at = [&] (double q) { return results[(size_t) (q * (double) (results.size() - 1))].factor; };
    state.counters["slowest"] = results.front().factor;
    state.counters["p5"] = at (0.05);
    state.counters["median"] = at (0.5);
    state.counters["below90"] =
        (double) std::count_if (results.begin(), results.end(), [] (const Result& r) { return r.factor < 90.0; });
}
BENCHMARK (everyFactorySound)->Iterations (1)->Unit (benchmark::kSecond);
// Pads (the MATTA category) hold all eight notes at their sustain level; 509 to 792 are
// among the slowest factory sounds (the bend warp at unison 4 and 5, echo and reverb).
BENCHMARK (processBlockEightVoices)
    ->Arg (375)
    ->Arg (376)
    ->Arg (400)
    ->Arg (450)
    ->Arg (509)
    ->Arg (587)
    ->Arg (609)
    ->Arg (792)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockEightVoicesFilterOff)
    ->Arg (509)
    ->Arg (587)
    ->Arg (609)
    ->Arg (792)
    ->Unit (benchmark::kMicrosecond);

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
