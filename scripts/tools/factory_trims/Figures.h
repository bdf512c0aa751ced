#pragma once

// The figures the factory table is held to. Factors are in ten-thousandths (the table
// carries four decimals); tone steps index slg4::kToneStep.
namespace trims
{
struct CategoryFigures
{
    int smallest;    // smallest level factor
    int median;      // the 63rd of the 125 factors in ascending order
    int largest;     // 1.5 over the category's level: the level range's end
    int withLargest; // how many entries carry the largest factor
    int steps[4];    // entries per tone step
};

inline constexpr CategoryFigures kCategoryFigures[8] = {
    { 9838, 15042, 21429, 13, { 123, 1, 0, 1 } },    // BAS
    { 4994, 22479, 30000, 43, { 39, 12, 16, 58 } },  // LEAD
    { 5415, 25737, 27273, 59, { 32, 7, 8, 78 } },    // PLOCK
    { 7476, 16371, 37500, 8, { 60, 13, 25, 27 } },   // MATTA
    { 2615, 4720, 30000, 1, { 116, 3, 2, 4 } },      // SEKVENS
    { 18115, 33333, 33333, 83, { 31, 14, 15, 65 } }, // STAB
    { 2659, 6922, 33333, 1, { 97, 13, 8, 7 } },      // MASKIN
    { 11311, 27273, 27273, 63, { 63, 12, 20, 30 } }, // KLONK
};

// Entries whose trims are fixed; a step of -1 leaves the step to the measurement.
struct FixedEntry
{
    int index;
    int levelMul;
    int step;
};

inline constexpr FixedEntry kFixedEntries[] = {
    { 0, 18314, 0 },   { 1, 12175, 0 },   { 2, 15374, 0 },   { 45, 21429, 3 },  { 107, 21429, 1 },  { 125, 24959, 0 },
    { 128, 30000, 2 }, { 250, 13132, 0 }, { 375, 16729, 2 }, { 376, 37500, 2 }, { 390, 10000, -1 }, { 500, 16384, 0 },
    { 568, 2615, -1 }, { 625, 33333, 3 }, { 750, 7568, 0 },  { 875, 27273, 0 }, { 999, 19789, 3 },
};

inline constexpr int kUnity = 10000;
inline constexpr int kDistinctFactors = 721;
inline constexpr int kFactorsBelowOne = 232;
inline constexpr int kFactorsAboveOne = 767;
inline constexpr int kOnlyUnityEntry = 390;
inline constexpr int kSmallestEntry = 568;
inline constexpr int kLargestEntry = 376;
} // namespace trims
