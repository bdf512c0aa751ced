// Proves that the audio-thread entry points of the synth allocate nothing and take
// no lock. Locks are counted by wrapping pthread's mutex entry points for this test
// executable (std::mutex and juce::CriticalSection both end there); the wrappers
// only count on the calling thread and pass every call on unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <vector>

#include "AllocationCounter.h"
#include "Patch.h"
#include "Synth.h"
#include "SynthTestSupport.h"

namespace
{
thread_local std::size_t mutexCalls = 0;

using MutexFn = int (*) (pthread_mutex_t*);

// Looked up without a function-local static: its guard could itself take a lock.
MutexFn nextSymbol (std::atomic<MutexFn>& slot, const char* name)
{
    MutexFn fn = slot.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<MutexFn> (dlsym (RTLD_NEXT, name));
        slot.store (fn, std::memory_order_release);
    }
    return fn;
}

std::atomic<MutexFn> realLock { nullptr };
std::atomic<MutexFn> realTryLock { nullptr };

struct ScopedLockCount
{
    std::size_t start = mutexCalls;
    std::size_t count() const { return mutexCalls - start; }
};
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    ++mutexCalls;
    return nextSymbol (realLock, "pthread_mutex_lock") (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    ++mutexCalls;
    return nextSymbol (realTryLock, "pthread_mutex_trylock") (m);
}

namespace
{
using slg4::Patch;

// The counters must see what they are meant to see, or the proofs below prove nothing.
TEST (RealtimeProbes, CountAllocationsAndLocks)
{
    std::mutex mutex;
    ScopedLockCount locks;
    slg4test::ScopedAllocationCount allocations;
    {
        std::lock_guard<std::mutex> hold (mutex);
        auto* p = new int (3);
        delete p;
    }
    EXPECT_GE (locks.count(), 1u);
    EXPECT_GE (allocations.count(), 1u);
}

Patch heavyPatch (int variant)
{
    Patch p;
    for (int o = 0; o < 2; ++o)
    {
        p.osc[o].uni = 8;
        p.osc[o].level = 0.7f;
        p.osc[o].warp = (variant + o) % slg4::kNumWarps;
        p.osc[o].warpAmt = 0.6f;
        p.osc[o].table = (variant * 5 + o) % slg4::kNumTables;
    }
    p.sub = 0.3f;
    p.noise = 0.2f;
    p.filter = variant % slg4::kNumFilterTypes;
    p.filterOn = variant != 5;
    p.glide = variant % 2 == 0 ? 0.05f : 0.0f;
    p.mono = variant == 3;
    p.dist = 0.6f;
    p.chorus = 0.7f;
    p.delayMix = 0.5f;
    p.revMix = 0.5f;
    p.magi = 0.5f;
    for (int k = 0; k < 4; ++k)
    {
        p.lfo[k].shape = (variant + 2 * k) % 9;
        p.lfo[k].sync = k % 2 == 0;
    }
    for (int s = 0; s < slg4::kNumModSlots; ++s)
        p.mods.push_back ({ (s * 7 + variant) % slg4::kNumSources, s % slg4::kNumDestinations, s % 2 ? 0.5f : -0.5f });
    return p;
}

TEST (SynthRealtime, RenderNoteOnAndNoteOffNeitherAllocateNorLock)
{
    slg4::Synth synth;
    synth.prepare (48000.0f, &slg4test::sineBank());
    std::vector<float> L (1024), R (1024);
    std::vector<Patch> patches;
    for (int v = 0; v < 6; ++v)
        patches.push_back (heavyPatch (v));

    ScopedLockCount locks;
    slg4test::ScopedAllocationCount allocations;
    double beat = 0.0;
    int note = 30;
    for (int round = 0; round < 60; ++round)
    {
        const Patch& p = patches[(size_t) round % patches.size()];
        synth.noteOn (p, note, 0.8f);
        const int n = 1 + (round * 97) % 1024;
        synth.render (p, 126.0f, beat, L.data(), R.data(), n, round % 3 != 0);
        beat += n * 126.0 / 60.0 / 48000.0;
        synth.noteOff (note - 5);
        note = 30 + (note + 7) % 60;
    }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (locks.count(), 0u);
}
} // namespace
