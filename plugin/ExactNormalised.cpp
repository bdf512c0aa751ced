#include "ExactNormalised.h"

#include <cstdint>
#include <cstring>

namespace slg4
{
namespace
{
// Non-negative floats sort like their bit patterns: a search over 0..1 in float steps.
uint32_t bitsOf (float f) noexcept
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

float floatOf (uint32_t b) noexcept
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}
} // namespace

float rawAfterSetting (const juce::RangedAudioParameter& p, float normalised) noexcept
{
    return p.convertFrom0to1 (p.convertTo0to1 (p.convertFrom0to1 (normalised)));
}

float exactNormalised (const juce::RangedAudioParameter& p, float plain) noexcept
{
    const float first = p.convertTo0to1 (plain);
    if (! (first >= 0.0f && first <= 1.0f) || rawAfterSetting (p, first) == plain)
        return first;

    // The conversions rise with their argument: find the first normalised value whose
    // raw value reaches `plain`, then look at its close neighbours (rounding can make
    // the rise uneven by a step).
    uint32_t lo = 0, hi = bitsOf (1.0f);
    if (rawAfterSetting (p, floatOf (hi)) < plain)
        return first;
    while (lo < hi)
    {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (rawAfterSetting (p, floatOf (mid)) < plain)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (const int offset : { 0, 1, -1, 2, -2 })
    {
        const int64_t b = (int64_t) lo + offset;
        if (b >= 0 && b <= (int64_t) bitsOf (1.0f) && rawAfterSetting (p, floatOf ((uint32_t) b)) == plain)
            return floatOf ((uint32_t) b);
    }
    return first;
}
} // namespace slg4
