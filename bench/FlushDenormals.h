#pragma once

// Denormal numbers flushed to zero for the scope's lifetime, as the processor renders
// (juce::ScopedNoDenormals sets the same two bits), for code that renders the engine
// without JUCE's audio modules: the benchmarks and the measuring tool.
#if defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace bench
{
struct FlushDenormals
{
#if defined(__SSE__)
    // Denormal results become zero, and denormal inputs are read as zero.
    static constexpr unsigned kFlushBits = _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;

    unsigned saved = _mm_getcsr();
    FlushDenormals() { _mm_setcsr (saved | kFlushBits); }
    ~FlushDenormals() { _mm_setcsr (saved); }
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;
#endif
};
} // namespace bench
