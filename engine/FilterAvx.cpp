// The joint filter pass with four voices per AVX register. The standard and project
// headers come first: only this file's own functions are compiled for AVX, and they run
// only at the AVX level and above.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "FilterCore.h"
#include "InstructionSets.h"
#include "Voice.h"
#include "VoiceChunk.h"

#if SLG4_X86
#include <immintrin.h>

SLG4_BEGIN_AVX_FUNCTIONS

#include "FilterLanes.h"

void slg4::chunk::filterLanesAvx (int type, Voice* const* voices, Dry* dry, int count, float level, float* L, float* R,
                                  int len) noexcept
{
    filterLanesOfType<lanes::Avx8> (type, voices, dry, count, level, L, R, len);
}

SLG4_END_AVX_FUNCTIONS
#endif
