#pragma once

#include <atomic>
#include <cstdint>

// The instruction sets the engine has forms for, and the one way each vector path picks
// its form: from the level in use, the processor's own level unless a test holds it
// lower. Every form gives the same bits; the level decides only the speed.
//
//   portable  plain C++ (every processor)
//   sse       the voice filter's lanes, two voices to a register (every x86-64 processor)
//   avx       the voice filter's lanes four voices to a register; the master chain's AVX forms
//   avx2      the oscillator's vector kernel
//   avx512    the filter lanes with AVX-512VL's 32 registers; the oscillator's one-instruction
//             phase wrap (AVX-512 F, VL and DQ)
//
// The filter lanes and the master chain are formulas written once over a lane type
// (FilterLanes.h, MasterFxLanes.h on Lanes.h) and compiled again in each set's region;
// the chorus taps' reads excepted (MasterFxAvx.cpp restates them). The oscillator's
// vector kernel is not: OscillatorAvx2.cpp restates the portable kernel in intrinsics,
// each function naming its portable twin.
namespace slg4::cpu
{
enum class Level : int8_t
{
    portable,
    sse,
    avx,
    avx2,
    avx512,
};

// What this processor offers, asked once before main.
Level detected() noexcept;

namespace detail
{
// min (detected, ceiling): written before main and by ScopedCeiling only.
extern std::atomic<Level> levelInUse;
} // namespace detail

// The level the vector paths choose their forms from.
inline Level active() noexcept { return detail::levelInUse.load (std::memory_order_relaxed); }

// Holds the level in use at no more than `ceiling` for its lifetime, so that a test can
// run every form this processor has; the level before comes back at the end. Tests only:
// the engine never lowers it, and the audio thread only reads it.
class ScopedCeiling
{
public:
    explicit ScopedCeiling (Level ceiling) noexcept;
    ~ScopedCeiling();
    ScopedCeiling (const ScopedCeiling&) = delete;
    ScopedCeiling& operator= (const ScopedCeiling&) = delete;

private:
    Level saved;
};
} // namespace slg4::cpu

// The one marker for code compiled for an instruction set: every function defined
// between SLG4_BEGIN_<SET>_FUNCTIONS and SLG4_END_<SET>_FUNCTIONS is compiled for that
// set and may run only where active() reaches it. Include the standard and project
// headers before the marker (their functions must run on every processor); only headers
// whose contents all have internal linkage (Lanes.h, Saturation.h, the <Stage>Lanes.h
// formulas, Transpose8.h) go inside, so that each translation unit keeps its own copy
// compiled for its own set. Every header those include must come before the marker too:
// scripts/check_regions.py checks both rules (the test "InstructionSetRegions").
#if defined(__x86_64__) && defined(__GNUC__)
#define SLG4_X86 1

#define SLG4_PRAGMA(text) _Pragma (#text)
#if defined(__clang__)
#define SLG4_BEGIN_TARGET(set) SLG4_PRAGMA (clang attribute push (__attribute__ ((target (set))), apply_to = function))
#define SLG4_END_TARGET SLG4_PRAGMA (clang attribute pop)
#else
#define SLG4_BEGIN_TARGET(set) SLG4_PRAGMA (GCC push_options) SLG4_PRAGMA (GCC target (set))
#define SLG4_END_TARGET SLG4_PRAGMA (GCC pop_options)
#endif

#define SLG4_BEGIN_AVX_FUNCTIONS SLG4_BEGIN_TARGET ("avx")
#define SLG4_END_AVX_FUNCTIONS SLG4_END_TARGET
#define SLG4_BEGIN_AVX2_FUNCTIONS SLG4_BEGIN_TARGET ("avx,avx2")
#define SLG4_END_AVX2_FUNCTIONS SLG4_END_TARGET
#define SLG4_BEGIN_AVX512_FUNCTIONS SLG4_BEGIN_TARGET ("avx,avx2,avx512f,avx512vl,avx512dq")
#define SLG4_END_AVX512_FUNCTIONS SLG4_END_TARGET
#endif
