/*
 * Times the recipe generator, both over the full 1000-recipe factory set per iteration and one
 * recipe per call.
 */
#include <benchmark/benchmark.h>

#include "Generator.h"

// All 1000 factory recipes: eight categories, seeds 7 + 31 x position.
static void BM_GenerateAllFactoryPatches (benchmark::State& state)
{
    for (auto _ : state)
        for (int c = 0; c < 8; ++c)
            for (unsigned pos = 0; pos < 125; ++pos)
            {
                auto p = slg4::generate (c, 7u + 31u * pos);
                benchmark::DoNotOptimize (p);
            }
    // 8 categories times 125 positions is 1000 recipes per iteration, so the items rate counts
    // recipes.
    state.SetItemsProcessed (state.iterations() * 1000);
}
BENCHMARK (BM_GenerateAllFactoryPatches)->Unit (benchmark::kMicrosecond);

static void BM_GenerateOnePatch (benchmark::State& state)
{
    unsigned seed = 7;
    for (auto _ : state)
    {
        auto p = slg4::generate (0, seed);
        benchmark::DoNotOptimize (p);
        // Steps like the factory seeds (7, 38, 69, ...), so every call generates a different
        // recipe.
        seed += 31;
    }
}
BENCHMARK (BM_GenerateOnePatch);
