// The joint filter pass of FilterAvx.cpp, four voices per 256-bit register, compiled for
// AVX-512VL: its 32 vector registers hold every filter state across samples, none is
// stored and reloaded on the feedback path. The instructions are the same IEEE
// operations. Runs only at the AVX-512 level.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "FilterCore.h"
#include "InstructionSets.h"
#include "Voice.h"
#include "VoiceChunk.h"

#if SLG4_X86
#include <immintrin.h>

SLG4_BEGIN_AVX512_FUNCTIONS

#include "FilterLanes.h"

void slg4::chunk::filterLanesAvx512 (int type, Voice* const* voices, Dry* dry, int count, float level, float* L,
                                     float* R, int len) noexcept
{
    filterLanesOfType<lanes::Avx8> (type, voices, dry, count, level, L, R, len);
}

SLG4_END_AVX512_FUNCTIONS
#endif
