#include <benchmark/benchmark.h>

#include "Wavetable.h"

// The instrument's start-up time: the whole bank, built from nothing on every run.
static void BM_BuildAllTables (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto bank = slg4::buildAllTables();
        benchmark::DoNotOptimize (bank.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_BuildAllTables)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same build on a given number of threads (1 is the single-thread figure).
static void BM_BuildAllTablesOnThreads (benchmark::State& state)
{
    const int threads = static_cast<int> (state.range (0));
    for (auto _ : state)
    {
        auto bank = slg4::buildAllTables (threads);
        benchmark::DoNotOptimize (bank.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_BuildAllTablesOnThreads)
    ->Arg (1)
    ->Arg (2)
    ->Arg (4)
    ->Arg (8)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
