#pragma once

#include "Patch.h"

// The benchmarks' worst-case voices, also rendered by the audio hash tool: both
// oscillators at unison 8 with the warp given, four modulation routes, ladder filter.
namespace bench
{
inline slg4::Patch worstCaseVoices (int warp)
{
    slg4::Patch p;
    for (int o = 0; o < 2; ++o)
    {
        auto& osc = p.osc[o];
        osc.table = o == 0 ? 2 : 7;
        osc.pos = 0.37f;
        osc.level = 0.6f;
        osc.uni = 8;
        osc.detune = 0.3f;
        osc.warp = warp;
        osc.warpAmt = 0.5f;
    }
    p.mods = { { 0, 10, 0.3f }, { 1, 0, 0.4f }, { 4, 13, 0.2f }, { 15, 4, 0.5f } };
    p.level = 0.5f;
    return p;
}
} // namespace bench
