#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Patch.h"
#include "RealTime.h"
#include "Voice.h"
#include "Wavetable.h"
#include "WorstCasePatch.h"

// Eight voices alone (no master effects), 48 kHz, 256-sample calls, with denormals
// flushed to zero as the processor's block call does. The counter "realtime" is how
// many times faster than real time the voices render. Patches as in the synth's
// render benchmarks.
namespace
{
constexpr float kRate = 48000.0f;
constexpr int kBlock = 256;

const std::vector<slg4::Table>& benchBank()
{
    static const std::vector<slg4::Table> bank = []
    {
        std::vector<slg4::Table> tables (slg4::kNumTables);
        for (int t = 0; t < slg4::kNumTables; ++t)
        {
            tables[(size_t) t].samples.resize (slg4::kTableSamples);
            for (int m = 0; m < slg4::kTableLevels; ++m)
                for (int f = 0; f < slg4::kTableFrames; ++f)
                    for (int i = 0; i < slg4::kFrameSize; ++i)
                    {
                        const float ph = 6.2831855f * (float) i / (float) slg4::kFrameSize;
                        tables[(size_t) t].samples[(size_t) (m * slg4::kLevelSize + f * slg4::kFrameSize + i)] =
                            std::sin (ph) + (m < 5 ? 0.3f * std::sin (3.0f * ph + (float) f * 0.1f) : 0.0f);
                    }
        }
        return tables;
    }();
    return bank;
}

slg4::Patch worstCase (int warp) { return bench::worstCaseVoices (warp); }

// Unison 3 and 1, ladder filter.
slg4::Patch typical()
{
    slg4::Patch p = worstCase (0);
    p.osc[0].uni = 3;
    p.osc[1].uni = 1;
    return p;
}

// Eight voices, rendered together (as the synth does) or one after another.
void renderVoices (benchmark::State& state, const slg4::Patch& p, bool together)
{
    const auto& bank = benchBank();
    std::vector<std::unique_ptr<slg4::Voice>> voices;
    std::vector<slg4::Voice*> pointers;
    for (int note : { 36, 43, 48, 55, 60, 64, 67, 72 })
    {
        voices.push_back (std::make_unique<slg4::Voice>());
        voices.back()->sr = kRate;
        voices.back()->start (p, note, 0.9f, 0.0f, note);
        pointers.push_back (voices.back().get());
    }
    std::vector<float> L (kBlock), R (kBlock);
    double beat = 0.0;
    const bench::FlushDenormals ftz; // as the processor renders
    auto block = [&]
    {
        std::fill (L.begin(), L.end(), 0.0f);
        std::fill (R.begin(), R.end(), 0.0f);
        if (together)
            slg4::renderVoices (pointers.data(), (int) pointers.size(), p, bank, 126.0f, beat, 0.0f, L.data(), R.data(),
                                kBlock);
        else
            for (auto* v : pointers)
                v->render (p, bank, 126.0f, beat, 0.0f, L.data(), R.data(), kBlock);
        beat += kBlock * 126.0 / 60.0 / kRate;
    };
    for (int i = 0; i < (int) kRate / kBlock; ++i) // a second first: attacks done
        block();
    for (auto _ : state)
    {
        block();
        benchmark::DoNotOptimize (L.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
    state.counters["realtime"] = bench::realTimeFactor (state, kBlock, kRate);
}

void BM_VoicesWorstCase (benchmark::State& state) { renderVoices (state, worstCase ((int) state.range (0)), true); }
void BM_VoicesTypical (benchmark::State& state) { renderVoices (state, typical(), true); }
void BM_VoicesTypicalOneByOne (benchmark::State& state) { renderVoices (state, typical(), false); }
} // namespace

// Argument: the warp mode of both oscillators (0 none ... 6 crush).
BENCHMARK (BM_VoicesWorstCase)->DenseRange (0, 6);
BENCHMARK (BM_VoicesTypical);
// The same voices rendered one at a time: what rendering them together saves.
BENCHMARK (BM_VoicesTypicalOneByOne);
