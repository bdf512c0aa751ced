#pragma once

#include "TaskRunner.h"
#include "WavetableSpectra.h"

#include <utility>
#include <vector>

// The Vikt and Bit coefficient matrices, made as independent tasks. Each entry is
// (1/1024) x the sum over the 2048 analysis points in increasing order of
// wave x sin(k theta), in double; the sines sin(k theta_j) are the same for every
// frame and both waves, so they are made once.
namespace slg4::synthesis
{
class CoefficientAnalysis
{
public:
    CoefficientAnalysis();

    // First round: the harmonic sines and the analysed waves of every frame.
    void addWaveTasks (TaskList& tasks);
    // Second round, after the first: the entries of both matrices.
    void addMatrixTasks (TaskList& tasks);

    CoefficientMatrix takeVikt() noexcept { return std::move (vikt_); }
    CoefficientMatrix takeBit() noexcept { return std::move (bit_); }

    // Harmonics are handled in blocks of this many: the odd ones first (Vikt has no
    // others), then the even ones.
    static constexpr int kBlock = 32;
    static constexpr int kBlocks = kMaxHarmonic / kBlock;
    static constexpr int kOddBlocks = kBlocks / 2;
    static constexpr int harmonicAt (int block, int lane) noexcept
    {
        const int n = block * kBlock + lane;
        return n < kMaxHarmonic / 2 ? 2 * n + 1 : 2 * (n - kMaxHarmonic / 2) + 2;
    }

private:
    void computeHarmonicSines (int firstPoint, int endPoint);
    void computeWaves (int firstFrame, int endFrame);
    void computeEntries (const std::vector<double>& waves, CoefficientMatrix& matrix, int block);

    std::vector<double> harmonicSines_; // block b, point j, lane: [(b * 2048 + j) * kBlock + lane]
    std::vector<double> viktWaves_;     // frame f, point j: [f * 2048 + j]
    std::vector<double> bitWaves_;
    CoefficientMatrix vikt_;
    CoefficientMatrix bit_;
};
} // namespace slg4::synthesis
