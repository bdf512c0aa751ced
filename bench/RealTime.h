#pragma once

// What the audio benchmarks share: rendering with denormals flushed, as the processor
// does, and the real-time factor as a counter.
#include <benchmark/benchmark.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace bench
{
// Flush-to-zero and denormals-are-zero for the scope's lifetime.
struct FlushDenormals
{
#if defined(__SSE__)
    unsigned saved = _mm_getcsr();
    FlushDenormals() { _mm_setcsr (saved | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr (saved); }
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;
#endif
};

// Seconds of audio per second of processing, for samplesPerIteration samples at rate.
inline benchmark::Counter realTimeFactor (const benchmark::State& state, int samplesPerIteration, double rate)
{
    return benchmark::Counter ((double) state.iterations() * samplesPerIteration / rate, benchmark::Counter::kIsRate);
}
} // namespace bench
