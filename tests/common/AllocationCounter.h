#pragma once

#include <atomic>
#include <cstddef>

// Counts every global operator new on the calling thread, so a test can prove that
// a stretch of code allocates nothing. The counter is thread-local: allocations on
// other threads (timers, the message thread) do not disturb a measurement.
namespace slg4test
{
std::size_t allocationsOnThisThread() noexcept;

class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept
        : start (allocationsOnThisThread())
    {
    }
    std::size_t count() const noexcept { return allocationsOnThisThread() - start; }

private:
    std::size_t start;
};

// While it lives, every global operator new on the calling thread of more than `largest`
// bytes fails as it does when memory runs out (std::bad_alloc; nullptr for the nothrow
// forms), so that a test can show what a failed allocation leaves behind. Blocks JUCE
// takes with malloc (MemoryBlock, HeapBlock) are not refused.
class ScopedAllocationRefusal
{
public:
    explicit ScopedAllocationRefusal (std::size_t largest) noexcept;
    ~ScopedAllocationRefusal();

private:
    std::size_t before;
};
} // namespace slg4test
