#pragma once

#include <cstddef>
#include <cstdint>

#include "Hash.h"

// The sound generator's random source: a seeded xorshift32 and the four operations
// the generator's rules are written in. Each operation consumes exactly one draw.
// Every float product and sum is rounded on its own (the engine is compiled with
// -ffp-contract=off), so the same category and seed give the same bits everywhere.
namespace slg4
{
struct SeededDraws
{
    uint32_t x = 0;
    int draws = 0;

    // The state before the warm-up steps; the category's bit pattern is taken as unsigned.
    static constexpr uint32_t seedValue (int category, unsigned seed) noexcept
    {
        return (static_cast<uint32_t> (category) * 7919u + static_cast<uint32_t> (seed) * 977u) * 0x9E3779B1u + 12345u;
    }

    SeededDraws (int category, unsigned seed) noexcept
        : x (seedValue (category, seed))
    {
        for (int i = 0; i < 4; ++i)
            step();
    }

    void step() noexcept { xorshiftStep (x); }

    // A value in [0, 1) from the low 24 bits of the new state; exact in single precision.
    float draw() noexcept
    {
        step();
        ++draws;
        return unitFromState (x);
    }

    // 0..n-1. The small negative offset keeps u x n below n after rounding.
    int index (int n) noexcept
    {
        constexpr float d = -0.000001f;
        const float product = draw() * static_cast<float> (n);
        const float sum = product + d;
        return static_cast<int> (sum);
    }

    template <typename T, size_t N>
    T pick (const T (&list)[N]) noexcept
    {
        return list[index (static_cast<int> (N))];
    }

    // lo + u x (hi - lo) with three separate roundings.
    float range (float lo, float hi) noexcept
    {
        const float span = hi - lo;
        const float product = draw() * span;
        return lo + product;
    }

    bool chance (float p) noexcept { return p > draw(); }
};
} // namespace slg4
