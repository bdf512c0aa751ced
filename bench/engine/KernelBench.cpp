// The oscillator's vector kernel against the table reads it cannot avoid, in one run.
//
// OscillatorKernelPerUnisonVoice renders stretches of 16 samples of one oscillator at
// unison 8 (no warp) and, alternately, the bare table reads of as many samples: per
// eight samples the read index from the phase, the four gathers (two frames, two
// neighbouring samples each), the two interpolations and the blend of the frames, the
// values summed so that none is optimised away. The
// counters give nanoseconds per unison voice per sample for both and their ratio
// (kernelOverReads). Warp 1 and 5 show the dearest warps' cost beside it, and glide 1
// the same stretches while the pitch glides (every sample a little higher).
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "InstructionSets.h"
#include "OscillatorCore.h"
#include "Wavetable.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kStretch = slg4::kControlInterval;
constexpr int kStretches = 64; // one measured round: 1024 samples of every unison voice

const std::vector<slg4::Table>& sineBank()
{
    static const std::vector<slg4::Table> bank = []
    {
        std::vector<slg4::Table> tables (1);
        tables[0].samples.resize (slg4::kTableSamples);
        for (int k = 0; k < slg4::kTableSamples; ++k)
            tables[0].samples[(size_t) k] =
                std::sin (6.2831855f * (float) (k % slg4::kFrameSize) / (float) slg4::kFrameSize
                          + (float) (k / slg4::kFrameSize) * 0.01f);
        return tables;
    }();
    return bank;
}

// The reads alone: read index, four gathers, interpolated and blended, summed.
SLG4_BEGIN_AVX2_FUNCTIONS
float tableReads (const float* fa, const float* phases, int count) noexcept
{
    const float* fb = fa + slg4::kFrameSize;
    const __m256i mask = _mm256_set1_epi32 (slg4::kFrameSize - 1);
    const __m256 wa = _mm256_set1_ps (0.6f);
    const __m256 wb = _mm256_set1_ps (0.4f);
    __m256 acc = _mm256_setzero_ps();
    for (int i = 0; i < count; i += 8)
    {
        const __m256 j = _mm256_mul_ps (_mm256_loadu_ps (phases + i), _mm256_set1_ps ((float) slg4::kFrameSize));
        const __m256i ji = _mm256_cvttps_epi32 (j);
        const __m256 r = _mm256_sub_ps (j, _mm256_cvtepi32_ps (ji));
        const __m256i i0 = _mm256_and_si256 (ji, mask);
        const __m256i i1 = _mm256_and_si256 (_mm256_add_epi32 (ji, _mm256_set1_epi32 (1)), mask);
        const __m256 a0 = _mm256_i32gather_ps (fa, i0, 4);
        const __m256 b0 = _mm256_i32gather_ps (fb, i0, 4);
        const __m256 a = _mm256_add_ps (a0, _mm256_mul_ps (_mm256_sub_ps (_mm256_i32gather_ps (fa, i1, 4), a0), r));
        const __m256 b = _mm256_add_ps (b0, _mm256_mul_ps (_mm256_sub_ps (_mm256_i32gather_ps (fb, i1, 4), b0), r));
        acc = _mm256_add_ps (acc, _mm256_add_ps (_mm256_mul_ps (a, wa), _mm256_mul_ps (b, wb)));
    }
    alignas (32) float t[8];
    _mm256_store_ps (t, acc);
    return t[0] + t[1] + t[2] + t[3] + t[4] + t[5] + t[6] + t[7];
}
SLG4_END_AVX2_FUNCTIONS

void OscillatorKernelPerUnisonVoice (benchmark::State& state)
{
    if (slg4::cpu::detected() < slg4::cpu::Level::avx2)
    {
        state.SkipWithError ("no AVX2 on this processor");
        return;
    }
    constexpr int kUnison = 8;
    slg4::OscP o;
    o.uni = kUnison;
    o.detune = 0.3f;
    o.warp = (int) state.range (0);
    slg4::osc::Plan plan;
    slg4::osc::makePlan (plan, o, sineBank(), false);
    slg4::osc::Tick tick;
    slg4::osc::makeTick (tick, plan, o, 0.37f, 0.5f, 0.0f, 0.8f);
    slg4::osc::makeSteps (tick, plan, 220.0f, kRate);
    float phases[kUnison];
    for (int u = 0; u < kUnison; ++u)
        phases[u] = 0.1f * (float) u;
    const float hz = 220.0f;
    const bool gliding = state.range (1) != 0;
    float glide[kStretch];
    for (int i = 0; i < kStretch; ++i)
        glide[i] = hz * (1.0f + 1e-4f * (float) i);

    // The reads see the phases the kernel would: eight unison voices' sequences.
    std::vector<float> readPhases ((size_t) (kUnison * kStretch * kStretches));
    for (int u = 0; u < kUnison; ++u)
    {
        float p = phases[u];
        const float inc = hz * plan.ratio[u] / kRate;
        for (int i = 0; i < kStretch * kStretches; ++i)
        {
            p += inc;
            p -= std::floor (p);
            readPhases[(size_t) (u * kStretch * kStretches + i)] = p;
        }
    }
    const float* frames = plan.table + 2 * slg4::kLevelSize + 11 * slg4::kFrameSize;

    // Thread CPU time: the machine may be shared.
    const auto now = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1e9 + (double) t.tv_nsec;
    };
    double kernelTime = 0.0, readTime = 0.0;
    float sink = 0.0f;
    alignas (32) float l[kStretch], r[kStretch];
    for (auto _ : state)
    {
        const double t0 = now();
        for (int s = 0; s < kStretches; ++s)
        {
            std::fill (l, l + kStretch, 0.0f);
            std::fill (r, r + kStretch, 0.0f);
            if (gliding)
                slg4::osc::renderBlockVector (plan, tick, phases, glide, true, kRate, nullptr, nullptr, l, r, kStretch);
            else
                slg4::osc::renderBlockVector (plan, tick, phases, &hz, false, kRate, nullptr, nullptr, l, r, kStretch);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
        const double t1 = now();
        sink += tableReads (frames, readPhases.data(), (int) readPhases.size());
        const double t2 = now();
        kernelTime += t1 - t0;
        readTime += t2 - t1;
    }
    benchmark::DoNotOptimize (sink);
    const double voiceSamples = (double) state.iterations() * kUnison * kStretch * kStretches;
    const double kernelNs = kernelTime / voiceSamples;
    const double readNs = readTime / voiceSamples;
    state.counters["kernelNs"] = kernelNs;
    state.counters["readsNs"] = readNs;
    state.counters["kernelOverReads"] = kernelNs / readNs;
}
} // namespace

// Arguments: the warp (0 none, 1 bend, 5 fold) and whether the pitch glides.
BENCHMARK (OscillatorKernelPerUnisonVoice)->ArgNames ({ "warp", "glide" })->ArgsProduct ({ { 0, 1, 5 }, { 0, 1 } });
#endif
