#pragma once

#include "TaskRunner.h"
#include "Wavetable.h"

#include <array>
#include <string>
#include <vector>

// Additive synthesis of wavetables split into independent tasks. Every sample is the sum
// over its harmonics in increasing order, one float product and one float sum per term,
// so the bits do not depend on how the work is split nor on how many threads run it.
// Level m's sum is a prefix of the full sum, so one pass over the harmonics fills all ten.
namespace slg4::synthesis
{
inline constexpr int kSpectrumStride = kMaxHarmonic + 1; // index 0 is never used
using HarmonicMask = std::array<bool, kSpectrumStride>;

// The sample times t_i = (i 2 pi) / 1024 and the sines sin(k t_i) of zero-phase
// harmonics, which are the same in every frame of every table.
class SineGrid
{
public:
    SineGrid();

    // Adds tasks that compute the rows of the harmonics in needed (k = 1..256).
    void addRowTasks (TaskList& tasks, const HarmonicMask& needed);

    const float* times() const noexcept { return times_.data(); }
    const float* zeroPhaseRow (int k) const noexcept { return rows_.data() + (k - 1) * kFrameSize; }

private:
    std::vector<float> times_;
    std::vector<float> rows_;
};

// One table on its way: its spectra, the sine rows it alone needs, and the result.
// Tasks refer to the job, so a job must stay in place until they have run.
class TableJob
{
public:
    explicit TableJob (std::string name);

    // The table's samples, all zero.
    void allocate();

    // Calls the spectrum for every frame and harmonic in build order, into one amplitude
    // and one phase per harmonic that persist from frame to frame, and keeps each frame's values.
    void evaluate (const Spectrum& spectrum);

    // Finds the nonzero phases that several frames share, so their sines are made once.
    void plan();

    void markZeroPhaseHarmonics (HarmonicMask& needed) const;
    bool hasSharedRows() const noexcept { return ! sharedRows_.empty(); }
    long long ownSineCount() const noexcept; // sines computed inside the synthesis tasks

    void addSharedRowTasks (TaskList& tasks, const SineGrid& grid);
    void addSynthesisTasks (TaskList& tasks, const SineGrid& grid);
    void addNormaliseTasks (TaskList& tasks);

    Table takeTable() noexcept { return std::move (table_); }

private:
    static constexpr int kChunk = 256; // samples per synthesis task

    void computeSharedRows (int firstK, int endK, const SineGrid& grid);
    void synthesise (int frame, int start, const SineGrid& grid);
    void normalise (int frame);

    float amp (int frame, int k) const noexcept { return amps_[static_cast<size_t> (frame * kSpectrumStride + k)]; }
    float phase (int frame, int k) const noexcept { return phases_[static_cast<size_t> (frame * kSpectrumStride + k)]; }

    Table table_;
    std::vector<float> amps_;   // kTableFrames x kSpectrumStride
    std::vector<float> phases_; // kTableFrames x kSpectrumStride
    HarmonicMask shared_ {};
    std::array<float, kSpectrumStride> sharedPhase_ {};
    std::vector<float> sharedRows_; // row k - 1: sin(k t_i + sharedPhase_[k])
};
} // namespace slg4::synthesis
