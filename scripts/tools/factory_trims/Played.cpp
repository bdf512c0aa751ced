#include "Played.h"

#include "FactoryList.h"
#include "Names.h"
#include "PatchBinding.h"

#include <algorithm>
#include <cmath>

namespace trims
{
namespace
{
float limit (float v, float lo, float hi) { return std::min (std::max (v, lo), hi); }

// A whole-number range: halves move up, then the range's ends.
float wholeStep (float v, float lo, float hi) { return limit (lo + std::floor (v - lo + 0.5f), lo, hi); }

// The table value that writing to the choice parameter selects.
template <size_t N>
float nearest (float v, const std::array<float, N>& values)
{
    return values[(size_t) slg4::binding::nearestChoice (values, v)];
}
} // namespace

slg4::Patch asParametersHoldIt (slg4::Patch p)
{
    for (auto& o : p.osc)
    {
        o.pos = limit (o.pos, 0.0f, 1.0f);
        o.warpAmt = limit (o.warpAmt, 0.0f, 1.0f);
        o.semi = wholeStep (o.semi, -24.0f, 24.0f);
        o.fine = limit (o.fine, -100.0f, 100.0f);
        o.level = limit (o.level, 0.0f, 1.0f);
    }
    p.cutoff = limit (p.cutoff, 20.0f, 16000.0f);
    p.res = limit (p.res, 0.0f, 0.98f);
    p.warmth = limit (p.warmth, 0.0f, 1.0f);
    for (auto& e : p.env)
    {
        e.A = limit (e.A, 0.001f, 5.0f);
        e.D = limit (e.D, 0.005f, 5.0f);
        e.R = limit (e.R, 0.005f, 5.0f);
    }
    for (auto& l : p.lfo)
    {
        l.beats = nearest (l.beats, slg4::beatValues());
        l.rate = limit (l.rate, 0.02f, 30.0f);
    }
    for (auto& e : p.eu)
        e.decay = limit (e.decay, 0.01f, 1.5f);
    p.glide = limit (p.glide, 0.0f, 0.5f);
    p.level = limit (p.level, 0.0f, 1.5f);
    p.delayMix = limit (p.delayMix, 0.0f, 0.6f);
    p.delayTime = nearest (p.delayTime, slg4::delayValues());
    p.revMix = limit (p.revMix, 0.0f, 0.6f);
    return p;
}

slg4::Patch trimmed (const slg4::Patch& generated, float levelMul, int toneStep)
{
    auto p = generated;
    const auto& tone = slg4::kToneStep[toneStep];
    p.warmth = std::min (p.warmth + tone.warmthAdd, 0.95f);
    p.cutoff = tone.cutoffMul * p.cutoff;
    p.level = levelMul * p.level;
    return asParametersHoldIt (p);
}
} // namespace trims
