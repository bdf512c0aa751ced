#include "InstructionSets.h"

namespace slg4::cpu
{
namespace
{
Level ask() noexcept
{
#if SLG4_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq")
        && __builtin_cpu_supports ("avx2"))
        return Level::avx512;
    if (__builtin_cpu_supports ("avx2"))
        return Level::avx2;
    if (__builtin_cpu_supports ("avx"))
        return Level::avx;
    return Level::sse; // SSE2 is part of x86-64
#else
    return Level::portable;
#endif
}

// Before main, so that the audio thread never waits on the answer.
const Level processorLevel = ask();
} // namespace

namespace detail
{
// Read as portable by anything that runs before it is set.
std::atomic<Level> levelInUse { processorLevel };
} // namespace detail

Level detected() noexcept { return processorLevel; }

ScopedCeiling::ScopedCeiling (Level ceiling) noexcept
    : saved (active())
{
    detail::levelInUse.store (ceiling < processorLevel ? ceiling : processorLevel, std::memory_order_relaxed);
}

ScopedCeiling::~ScopedCeiling() { detail::levelInUse.store (saved, std::memory_order_relaxed); }
} // namespace slg4::cpu
