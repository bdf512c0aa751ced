#pragma once

#include <string>
#include <vector>

// Turns measurements of the 1000 factory sounds into their trims while keeping every
// figure of Figures.h. Level factors are in ten-thousandths.
namespace trims
{
// Brighter sounds get larger tone steps: within each category the brightest take
// step 3, the next ones step 2, then step 1, as many as the category's counts say.
std::vector<int> assignToneSteps (const std::vector<double>& brightness);

// Quieter sounds get larger factors. Within each category the factors follow the
// measured loudness: the loudest sound takes the smallest factor, the quietest ones
// the largest, the middle one the median, and the sounds between are spaced by their
// loudness in dB between those anchors.
std::vector<int> assignLevelFactors (const std::vector<double>& loudness);

// Every figure the table must meet; an empty list means all hold.
std::vector<std::string> checkFigures (const std::vector<int>& levelMul, const std::vector<int>& steps);
} // namespace trims
