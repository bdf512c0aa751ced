#pragma once

// What the audio benchmarks share: rendering with denormals flushed, as the processor
// does, and the real-time factor as a counter.
#include <benchmark/benchmark.h>

#include "FlushDenormals.h"

namespace bench
{
// Seconds of audio per second of processing, for samplesPerIteration samples at rate.
inline benchmark::Counter realTimeFactor (const benchmark::State& state, int samplesPerIteration, double rate)
{
    return benchmark::Counter ((double) state.iterations() * samplesPerIteration / rate, benchmark::Counter::kIsRate);
}
} // namespace bench
