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
} // namespace slg4test
