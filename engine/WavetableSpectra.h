#pragma once

#include "Wavetable.h"

#include <cstdint>
#include <vector>

// The twelve spectrum rules of the bank and the Fourier analysis behind two of them.
// Every rule is single-precision arithmetic in a fixed order: the bank's bits depend on it.
namespace slg4
{
inline constexpr int kViktTable = 7;
inline constexpr int kBitTable = 11;

// UTF-8 names of the tables in bank order (the same texts as tableNames()).
extern const char* const kTableNamesUtf8[kNumTables];

// Unit random value 0..1 of a harmonic under a seed; the same in every frame.
float harmonicRandom (uint32_t harmonic, uint32_t seed) noexcept;

using SpectrumRule = void (*) (float morph, int k, float& amp, float& phase);

// The closed-form rule of a table; nullptr for Vikt and Bit, which read a coefficient matrix.
SpectrumRule closedFormSpectrum (int tableIndex) noexcept;

// Rows are frames, columns harmonic numbers (column 0 unused).
using CoefficientMatrix = std::vector<std::vector<float>>;

// amp = matrix[round(31 morph)][k], phase 0. The function owns its copy of the matrix.
Spectrum matrixSpectrum (CoefficientMatrix matrix);

// The Fourier analysis grid: 2048 points over one cycle.
inline constexpr int kAnalysisPoints = 2048;
double analysisAngle (int j) noexcept;

// The analysed waves of one frame, given sin(theta) at the analysis point.
double viktWave (int frame, double sinTheta) noexcept; // sin(w sin theta), drive 1..7
double bitWave (int frame, double sinTheta) noexcept;  // sine quantised to 1/(32 - frame)
} // namespace slg4
