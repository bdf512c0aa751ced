/*
 * Replaces every global operator new and delete in the test binary, so each allocation adds to a
 * thread-local counter and can be refused above a size limit. Every new form goes through
 * countedAllocate: it counts, checks the limit, then takes memory from malloc or aligned_alloc, so
 * every delete form can release it with free. ScopedAllocationRefusal lowers the limit while it
 * lives and puts the earlier one back.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
thread_local std::size_t allocationCount = 0;
thread_local std::size_t largestAllowed = std::numeric_limits<std::size_t>::max();

void* countedAllocate (std::size_t size, std::size_t alignment)
{
    // Counted before the limit check, so a refused request still shows in the count.
    ++allocationCount;
    if (size > largestAllowed)
        throw std::bad_alloc();
    // A zero-byte new must still return a distinct non-null pointer, so it asks for one byte.
    if (size == 0)
        size = 1;
    // aligned_alloc takes a size that is a multiple of the alignment: 100 bytes at alignment 64
    // become 128.
    void* p = alignment > alignof (std::max_align_t)
                  ? std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc (size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

std::size_t slg4test::allocationsOnThisThread() noexcept { return allocationCount; }

slg4test::ScopedAllocationRefusal::ScopedAllocationRefusal (std::size_t largest) noexcept
    : before (largestAllowed)
{
    // The min means a nested refusal can only tighten an outer limit, never loosen it.
    largestAllowed = std::min (largest, before);
}

slg4test::ScopedAllocationRefusal::~ScopedAllocationRefusal() { largestAllowed = before; }

void* operator new (std::size_t size) { return countedAllocate (size, 0); }
void* operator new[] (std::size_t size) { return countedAllocate (size, 0); }
void* operator new (std::size_t size, std::align_val_t a)
{
    return countedAllocate (size, static_cast<std::size_t> (a));
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return countedAllocate (size, static_cast<std::size_t> (a));
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size, 0);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size, 0);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
