// The joint filter pass with two voices per SSE register (every x86-64 processor).
#include "FilterCore.h"
#include "Voice.h"
#include "VoiceChunk.h"

#include "FilterLanes.h"

#if SLG4_X86
void slg4::chunk::filterLanesSse (int type, Voice* const* voices, Dry* dry, int count, float level, float* L, float* R,
                                  int len) noexcept
{
    filterLanesOfType<lanes::Sse4> (type, voices, dry, count, level, L, R, len);
}
#endif
