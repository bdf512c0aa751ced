/*
 * Builds the table of factory sounds from three included constant arrays: names, per-sound trims
 * and per-category levels for generated sounds. The static asserts tie each array's length to the
 * sizes in the header. factoryList turns each index into a category, a seed and its trims on first
 * call and keeps the result. generatedLevelMul and applyTrims apply the same measured factors to
 * any patch.
 */
#include "FactoryList.h"

#include <algorithm>

namespace slg4
{
namespace
{
const char* const kNames[] = {
#include "FactoryNames.inc"
};

// One row per factory sound, in the same order as the names.
struct Trim
{
    float levelMul;
    int toneStep; // index into kToneStep
};

// Measured by the factory_trims tool: loudness evens out the level, brightness picks the step.
const Trim kTrims[] = {
#include "FactoryTrims.inc"
};

// Measured by the factory_trims tool as well, one per category.
const float kGeneratedLevelMul[] = {
#include "GeneratedLevels.inc"
};

// An included table of the wrong length fails the build instead of being read past its end at run
// time.
static_assert (sizeof (kGeneratedLevelMul) / sizeof (kGeneratedLevelMul[0]) == kFactoryCategories,
               "one generated level per category");
static_assert (sizeof (kNames) / sizeof (kNames[0]) == kFactorySize, "one name per factory sound");
static_assert (sizeof (kTrims) / sizeof (kTrims[0]) == kFactorySize, "one trim per factory sound");
} // namespace

const std::vector<FactoryEntry>& factoryList()
{
    // A function-local static is initialised once, thread-safely, so the list is built on the
    // first call and shared after that.
    static const std::vector<FactoryEntry> list = []
    {
        std::vector<FactoryEntry> entries;
        entries.reserve (kFactorySize);
        for (int i = 0; i < kFactorySize; ++i)
        {
            // Sounds are stored category by category. For example, index 260 is category 2 (260 /
            // 125), position 10, seed 7 + 31 × 10 = 317.
            const int position = i % kSoundsPerCategory;
            // The step is used as an index with no check, so the included data must keep it within
            // 0..kToneSteps - 1.
            const auto& tone = kToneStep[kTrims[i].toneStep];
            entries.push_back ({ i / kSoundsPerCategory, 7u + 31u * static_cast<uint32_t> (position), kNames[i],
                                 kTrims[i].levelMul, tone.warmthAdd, tone.cutoffMul });
        }
        return entries;
    }();
    return list;
}

float generatedLevelMul (int category) noexcept
{
    // An out-of-range category is clamped: -1 reads category 0 and 9 reads category 7.
    return kGeneratedLevelMul[std::clamp (category, 0, kFactoryCategories - 1)];
}

void applyTrims (Patch& p, float levelMul, float warmthAdd, float cutoffMul) noexcept
{
    // Warmth is capped after the addition, so 0.7 + 0.45 gives 0.95 rather than 1.15.
    p.warmth = std::min (p.warmth + warmthAdd, 0.95f);
    p.cutoff = cutoffMul * p.cutoff;
    p.level = levelMul * p.level;
}
} // namespace slg4
