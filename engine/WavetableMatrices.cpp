/*
 * Builds two coefficient matrices by sine analysis in two task rounds. addWaveTasks fills
 * harmonicSines_ and the two wave buffers. addMatrixTasks then queues one task per matrix and
 * harmonic block; each reads those buffers and writes only its block's columns, so the first round
 * must finish before the second starts. Tasks capture this, so the object must stay in place until
 * they have run.
 */
#include "WavetableMatrices.h"

#include <cmath>
#include <cstring>

namespace slg4::synthesis
{
namespace
{
// Independent double lanes; each rounds on its own, exactly like scalar code.
typedef double Lanes __attribute__ ((vector_size (16)));
constexpr int kLanes = 2;

// kAnalysisPoints must divide by kPointsPerTask (16 tasks of 128) and kTableFrames by
// kFramesPerTask, because every task takes a whole range.
constexpr int kPointsPerTask = 128;
constexpr int kFramesPerTask = 4;
} // namespace

// vikt_ gets no even-block tasks, so its even columns stay at these zeros; harmonicAt never yields
// 0, so column 0 stays zero in both.
CoefficientAnalysis::CoefficientAnalysis()
    : vikt_ (kTableFrames, std::vector<float> (kMaxHarmonic + 1, 0.0f)),
      bit_ (kTableFrames, std::vector<float> (kMaxHarmonic + 1, 0.0f))
{
}

void CoefficientAnalysis::addWaveTasks (TaskList& tasks)
{
    harmonicSines_.resize (static_cast<size_t> (kAnalysisPoints * kMaxHarmonic));
    viktWaves_.resize (static_cast<size_t> (kTableFrames * kAnalysisPoints));
    bitWaves_.resize (viktWaves_.size());
    for (int first = 0; first < kAnalysisPoints; first += kPointsPerTask)
        tasks.push_back ([this, first] { computeHarmonicSines (first, first + kPointsPerTask); });
    for (int first = 0; first < kTableFrames; first += kFramesPerTask)
        tasks.push_back ([this, first] { computeWaves (first, first + kFramesPerTask); });
}

void CoefficientAnalysis::computeHarmonicSines (int firstPoint, int endPoint)
{
    // Each block is one contiguous kAnalysisPoints x kBlock slab for computeEntries; e.g. block 0,
    // lane 5 holds harmonic 11.
    for (int block = 0; block < kBlocks; ++block)
        for (int j = firstPoint; j < endPoint; ++j)
        {
            const double theta = analysisAngle (j);
            double* sines = harmonicSines_.data() + (block * kAnalysisPoints + j) * kBlock;
            for (int lane = 0; lane < kBlock; ++lane)
                sines[lane] = std::sin (static_cast<double> (harmonicAt (block, lane)) * theta);
        }
}

void CoefficientAnalysis::computeWaves (int firstFrame, int endFrame)
{
    for (int j = 0; j < kAnalysisPoints; ++j)
    {
        const double sinTheta = std::sin (analysisAngle (j));
        for (int f = firstFrame; f < endFrame; ++f)
        {
            viktWaves_[static_cast<size_t> (f * kAnalysisPoints + j)] = viktWave (f, sinTheta);
            bitWaves_[static_cast<size_t> (f * kAnalysisPoints + j)] = bitWave (f, sinTheta);
        }
    }
}

void CoefficientAnalysis::addMatrixTasks (TaskList& tasks)
{
    for (int block = 0; block < kBlocks; ++block)
    {
        if (block < kOddBlocks)
            tasks.push_back ([this, block] { computeEntries (viktWaves_, vikt_, block); });
        tasks.push_back ([this, block] { computeEntries (bitWaves_, bit_, block); });
    }
}

void CoefficientAnalysis::computeEntries (const std::vector<double>& waves, CoefficientMatrix& matrix, int block)
{
    const double* blockSines = harmonicSines_.data() + block * kAnalysisPoints * kBlock;
    for (int f = 0; f < kTableFrames; ++f)
    {
        // Lane l of sums[v] is harmonic harmonicAt(block, v * kLanes + l), summed in increasing j
        // exactly like a scalar loop.
        Lanes sums[kBlock / kLanes] = {};
        const double* wave = waves.data() + f * kAnalysisPoints;
        for (int j = 0; j < kAnalysisPoints; ++j)
        {
            const double* sines = blockSines + j * kBlock;
            const double w = wave[j];
            for (int v = 0; v < kBlock / kLanes; ++v)
            {
                Lanes s;
                std::memcpy (&s, sines + v * kLanes, sizeof s);
                sums[v] = sums[v] + w * s;
            }
        }

        double entries[kBlock];
        std::memcpy (entries, sums, sizeof entries);
        auto& row = matrix[static_cast<size_t> (f)];
        // 1/1024 is 2/2048, the sine-coefficient scale over 2048 points; the double sum is rounded
        // to float only here.
        for (int lane = 0; lane < kBlock; ++lane)
            row[static_cast<size_t> (harmonicAt (block, lane))] = static_cast<float> ((1.0 / 1024.0) * entries[lane]);
    }
}
} // namespace slg4::synthesis
