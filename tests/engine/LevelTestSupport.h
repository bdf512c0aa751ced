#pragma once

#include <string>

#include <gtest/gtest.h>

#include "InstructionSets.h"

// Runs a check in every form this processor has, by holding the level in use lower.
namespace leveltest
{
inline const char* nameOf (slg4::cpu::Level level)
{
    switch (level)
    {
        case slg4::cpu::Level::portable: return "portable";
        case slg4::cpu::Level::sse: return "SSE";
        case slg4::cpu::Level::avx: return "AVX";
        case slg4::cpu::Level::avx2: return "AVX2";
        case slg4::cpu::Level::avx512: return "AVX-512";
    }
    return "?";
}

// check (level) once at each level from the processor's own down to `lowest`, with the
// level in use held there; the processor's level comes back afterwards. Stops at the
// first fatal failure.
template <class Check>
void forEachLevel (slg4::cpu::Level lowest, Check check)
{
    for (int l = (int) slg4::cpu::detected(); l >= (int) lowest; --l)
    {
        const auto level = (slg4::cpu::Level) l;
        SCOPED_TRACE (std::string ("level in use: ") + nameOf (level));
        const slg4::cpu::ScopedCeiling ceiling (level);
        check (level);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Whether this processor has `level`: a form that needs it can be called directly.
inline bool has (slg4::cpu::Level level) { return slg4::cpu::detected() >= level; }
} // namespace leveltest
