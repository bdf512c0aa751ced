#pragma once

#include <cstdint>
#include <vector>

#include "Patch.h"

// The 1000 factory sounds: each a category and a seed for slg4::generate, a name,
// and trims that even out loudness and tame the brightest sounds.
namespace slg4
{
inline constexpr int kFactoryCategories = 8;
inline constexpr int kSoundsPerCategory = 125;
inline constexpr int kFactorySize = kFactoryCategories * kSoundsPerCategory;

// The categories' names (index = category), as the category box shows them and a
// generated sound's stored name carries them; the display translates them.
inline constexpr const char* kCategoryNames[kFactoryCategories] = { "BAS",     "LEAD", "PLOCK",  "MATTA",
                                                                    "SEKVENS", "STAB", "MASKIN", "KLONK" };

// A generated sound's stored name is this word, its category's name and its seed
// ("Slumpat MATTA 123"): Swedish words, which only the display translates.
inline constexpr char kGeneratedNamePrefix[] = "Slumpat";

struct FactoryEntry
{
    int category;     // 0..7
    uint32_t seed;    // 7 + 31 x position within the category
    const char* name; // UTF-8: adjective and noun
    float levelMul;   // factor on the generated level
    float warmthAdd;  // added to the generated warmth (limited to 0.95 when applied)
    float cutoffMul;  // factor on the generated cutoff
};

// The tone trim steps: each entry darkens its sound by one of these pairs.
struct ToneStep
{
    float warmthAdd;
    float cutoffMul;
};
inline constexpr int kToneSteps = 4;
inline constexpr ToneStep kToneStep[kToneSteps] = {
    { 0.0f, 1.0f }, { 0.15f, 0.75f }, { 0.30f, 0.5625f }, { 0.45f, 0.4219f }
};

// Built on first use from constant data; never changes afterwards.
const std::vector<FactoryEntry>& factoryList();

// The factor on the level of a newly generated sound of a category (limited to 0..7),
// measured by the factory_trims tool: it brings the median loudness of such sounds to that
// of the category's factory sounds, so that they play about as loud.
float generatedLevelMul (int category) noexcept;

// A generated sound's trims as applying a factory sound makes them: the warmth raised
// (to at most 0.95), the cutoff and the level scaled.
void applyTrims (Patch& p, float levelMul, float warmthAdd, float cutoffMul) noexcept;
} // namespace slg4
