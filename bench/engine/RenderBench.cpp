// Rendering speed of the synth on one core at 48 kHz in 256-sample calls, as real-time
// factors (counter xRealTime: seconds of audio per second of CPU), and the process's
// peak memory with the bank built and eight voices rendering (counter peakRssMiB).
//
// RenderWorstCase/warp:0/filter:0 (no warp, ladder filter) and RenderTypical are the figures that
// matter; the other arguments of RenderWorstCase are the warp and the filter character
// (the bend warp is the dearest per unison voice). The remaining benchmarks split the
// worst case into its stages: voices without effects, voices without filter and effects,
// and the master chain alone, with every effect or with a pad's echo and reverb only.
//
// RenderPlayedWorstCase is the dearest thing a player can ask for: both oscillators at
// unison 8 with the bend or the fold warp, the comb filter, sub, noise and every effect,
// and a new note every eight calls inside the measured window, each one gliding (poly
// glide of 80 or 500 ms) or not (glide 0: what gliding costs on top). RenderSmallSound
// is the fixed cost of a voice: one oscillator at unison 1, filter on, no effect;
// RenderSmallSoundStaggered the same with the notes struck apart, so that the voices'
// control ticks fall on different samples; RenderSmallSoundFilterOff the same without
// the filter pass, the most that hiding the pass's latency behind other work could give.
// Run: engine_bench --benchmark_filter=Render
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "RealTime.h"
#include "Synth.h"
#include "Wavetable.h"
#include "WorstCasePatch.h"

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kBlock = 256;
constexpr float kTempo = 126.0f;

const std::vector<slg4::Table>& bank()
{
    static const std::vector<slg4::Table> tables = slg4::buildAllTables();
    return tables;
}

// Peak resident set size of this process in MiB (VmHWM), or -1 where unavailable.
double peakRssMiB()
{
    double kib = -1.0;
    if (FILE* f = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets (line, sizeof line, f) != nullptr)
            if (std::strncmp (line, "VmHWM:", 6) == 0)
                kib = std::atof (line + 6);
        std::fclose (f);
    }
    return kib < 0.0 ? -1.0 : kib / 1024.0;
}

enum class Load
{
    worstCase,       // 8 voices, unison 8 + 8, filter on, distortion, chorus, echo, reverb
    worstNoEffects,  // the same voices, master effects off
    worstNoFilter,   // the same voices, filter and effects off: oscillators and envelopes
    typical,         // 8 voices, unison 3 + 1, filter on, reverb only
    masterChainOnly, // no voice: every master effect on
    padChainOnly,    // no voice: echo and reverb only, as on the pads
    played,          // 8 voices, unison 8 + 8, comb filter, sub, noise, every effect, notes played
    small,           // 8 voices, one oscillator at unison 1, filter on, no effect
    smallStaggered,  // the same, the notes struck 37 samples apart
    smallFilterOff,  // the same, the filter switched off
};

slg4::Patch patchFor (Load load, int warp, int filter)
{
    slg4::Patch p = bench::worstCaseVoices (warp);
    if (load == Load::typical)
    {
        p.osc[0].uni = 3;
        p.osc[1].uni = 1;
    }
    p.filter = filter;
    p.filterOn = load != Load::worstNoFilter;

    if (load == Load::played)
    {
        p.filter = 4;
        p.sub = 0.5f;
        p.noise = 0.2f;
    }
    if (load == Load::small || load == Load::smallStaggered || load == Load::smallFilterOff)
    {
        p.osc[0].uni = 1;
        p.osc[1].on = false;
        p.filterOn = load != Load::smallFilterOff;
    }

    const bool effects = load == Load::worstCase || load == Load::masterChainOnly || load == Load::played;
    p.dist = effects ? 0.4f : 0.0f;
    p.chorus = effects ? 0.5f : 0.0f;
    p.delayMix = effects ? 0.35f : 0.0f;
    p.revMix = (effects || load == Load::typical) ? 0.3f : 0.0f;
    if (load == Load::padChainOnly)
    {
        p.delayMix = 0.35f;
        p.revMix = 0.3f;
    }
    return p;
}

// glideMs: the patch's glide; with Load::played a new note starts every eight calls.
void render (benchmark::State& state, Load load, int warp = 0, int filter = 0, int glideMs = 0)
{
    const bench::FlushDenormals ftz; // as the processor renders
    slg4::Patch patch = patchFor (load, warp, filter);
    patch.glide = (float) glideMs / 1000.0f;
    slg4::Synth synth;
    synth.prepare (kRate, &bank());
    const bool chainOnly = load == Load::masterChainOnly || load == Load::padChainOnly;
    std::vector<float> L (kBlock), R (kBlock);
    double beat = 0.0;
    const double beatsPerBlock = kBlock * (double) kTempo / 60.0 / kRate;
    if (! chainOnly)
        for (int note : { 36, 43, 48, 55, 60, 64, 67, 72 })
        {
            synth.noteOn (patch, note, 0.9f);
            // Voices struck apart tick on different samples, as in playing.
            if (load == Load::smallStaggered)
                synth.render (patch, kTempo, beat, L.data(), R.data(), 37);
        }
    // A second of sound first: attacks done, lines filled.
    for (int i = 0; i < (int) kRate / kBlock; ++i, beat += beatsPerBlock)
        synth.render (patch, kTempo, beat, L.data(), R.data(), kBlock);

    // New notes take the oldest voice and glide from the last note's pitch; intervals of
    // every size, upwards and downwards.
    static constexpr int kPlayed[] = { 41, 58, 46, 70, 39, 62, 53, 74, 44, 66, 50 };
    int call = 0;
    int nextNote = 0;

    // In the master-chain case there is no voice, so feed the chain a signal directly.
    for (auto _ : state)
    {
        if (load == Load::played && call++ % 8 == 0)
        {
            synth.noteOn (patch, kPlayed[nextNote], 0.8f);
            nextNote = (nextNote + 1) % (int) std::size (kPlayed);
        }
        if (chainOnly)
        {
            for (int i = 0; i < kBlock; ++i)
                L[(size_t) i] = R[(size_t) i] = (i & 31) < 16 ? 0.3f : -0.3f;
            synth.fxBlock (patch, kTempo, L.data(), R.data(), kBlock);
        }
        else
        {
            synth.render (patch, kTempo, beat, L.data(), R.data(), kBlock);
        }
        beat += beatsPerBlock;
        benchmark::DoNotOptimize (L.data());
        benchmark::DoNotOptimize (R.data());
        benchmark::ClobberMemory();
    }

    int sounding = 0;
    for (const auto& v : synth.voices)
        sounding += v->isActive() ? 1 : 0;
    if (! chainOnly && sounding != slg4::kNumVoices)
        state.SkipWithError ("not all eight voices were sounding");

    state.counters["xRealTime"] = bench::realTimeFactor (state, kBlock, kRate);
    state.counters["peakRssMiB"] = peakRssMiB();
}

void RenderWorstCase (benchmark::State& s) { render (s, Load::worstCase, (int) s.range (0), (int) s.range (1)); }
void RenderTypical (benchmark::State& s) { render (s, Load::typical); }
void RenderWorstVoicesNoEffects (benchmark::State& s) { render (s, Load::worstNoEffects); }
void RenderWorstVoicesNoFilter (benchmark::State& s) { render (s, Load::worstNoFilter); }
void RenderMasterChainOnly (benchmark::State& s) { render (s, Load::masterChainOnly); }
void RenderPadChainOnly (benchmark::State& s) { render (s, Load::padChainOnly); }
void RenderPlayedWorstCase (benchmark::State& s) { render (s, Load::played, (int) s.range (0), 4, (int) s.range (1)); }
void RenderSmallSound (benchmark::State& s) { render (s, Load::small); }
void RenderSmallSoundStaggered (benchmark::State& s) { render (s, Load::smallStaggered); }
void RenderSmallSoundFilterOff (benchmark::State& s) { render (s, Load::smallFilterOff); }
} // namespace

BENCHMARK (RenderWorstCase)
    ->ArgNames ({ "warp", "filter" })
    ->Args ({ 0, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 0, 4 })
    ->Args ({ 1, 0 })
    ->Args ({ 5, 0 })
    ->Args ({ 6, 0 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderTypical)->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderWorstVoicesNoEffects)->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderWorstVoicesNoFilter)->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderMasterChainOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderPadChainOnly)->Unit (benchmark::kMicrosecond);
// Warp 1 (bend) and 5 (fold); glide 0 is the same playing without glide.
BENCHMARK (RenderPlayedWorstCase)
    ->ArgNames ({ "warp", "glideMs" })
    ->ArgsProduct ({ { 1, 5 }, { 0, 80, 500 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderSmallSound)->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderSmallSoundStaggered)->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderSmallSoundFilterOff)->Unit (benchmark::kMicrosecond);
