// The joint filter pass alone, in the form of the processor's level: eight voices' dry
// chunks through one filter character, 256 samples per call as four 64-sample chunks,
// 48 kHz. The filter's feedback makes
// each sample wait on the one before, so this time is a floor under every sound with the
// filter on, whatever else its voices do. Counter xRealTime as in the render benchmarks.
// Run: engine_bench --benchmark_filter=FilterPass
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "FilterCore.h"
#include "RealTime.h"
#include "Voice.h"
#include "VoiceChunk.h"

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kBlock = 256;

void FilterPassEightVoices (benchmark::State& state)
{
    const int type = (int) state.range (0);
    std::vector<slg4::Voice> voices (slg4::chunk::kGroup);
    std::vector<slg4::Voice*> pointers;
    for (auto& v : voices)
        pointers.push_back (&v);

    // Every voice its own cutoff and signal, one stretch per chunk.
    std::vector<slg4::chunk::Dry> dry (slg4::chunk::kGroup);
    for (int g = 0; g < slg4::chunk::kGroup; ++g)
    {
        auto& d = dry[(size_t) g];
        const float cutoff = 400.0f * (float) (g + 1);
        d.count = slg4::chunk::kChunk;
        d.stretches = 1;
        d.end[0] = slg4::chunk::kChunk;
        slg4::filt::makeCoeffs (d.coeffs[0], type, 0.6f, 0.2f, std::tan (3.14159265f * cutoff / kRate), cutoff, kRate);
        d.coeffs[0].warmA = slg4::filt::warmthCoeff (0.3f, kRate);
        d.panL[0] = d.panR[0] = 1.0f;
        for (int i = 0; i < slg4::chunk::kChunk; ++i)
        {
            const float saw = (float) ((i * (g + 3)) % 64) / 32.0f - 1.0f;
            d.lr[2 * i] = saw;
            d.lr[2 * i + 1] = -saw;
            d.amp[2 * i] = d.amp[2 * i + 1] = 0.5f;
        }
    }

    slg4::Patch patch;
    patch.filter = type;
    patch.level = 0.5f;
    std::vector<float> L (kBlock), R (kBlock);
    {
        const bench::FlushDenormals ftz; // as the processor renders
        for (auto _ : state)
        {
            for (int at = 0; at < kBlock; at += slg4::chunk::kChunk)
                slg4::chunk::filterPass (patch, pointers.data(), dry.data(), slg4::chunk::kGroup, L.data() + at,
                                         R.data() + at, slg4::chunk::kChunk);
            benchmark::DoNotOptimize (L.data());
            benchmark::ClobberMemory();
        }
    }
    state.counters["xRealTime"] = bench::realTimeFactor (state, kBlock, kRate);
}
} // namespace

// Argument: the filter character (0 ladder, 1 diode, 2 scream, 3 sweep, 4 comb).
BENCHMARK (FilterPassEightVoices)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
