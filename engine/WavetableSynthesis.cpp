/*
 * Builds wavetables by additive synthesis as rounds of tasks. SineGrid holds the sample times and
 * the zero-phase sine rows that all tables share. Each TableJob evaluates its spectrum into
 * per-frame amplitudes and phases; plan picks one repeated nonzero phase per harmonic whose row is
 * made once, and markZeroPhaseHarmonics tells the grid which rows to make. Synthesis reads grid
 * and shared rows, so those rounds come first, and a frame's normalise must follow all its
 * synthesis chunks.
 */
#include "WavetableSynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <utility>

namespace slg4::synthesis
{
namespace
{
// Independent float lanes; each lane rounds every product and sum on its own,
// exactly like scalar code, so vectorising across samples keeps the bits.
typedef float Lanes __attribute__ ((vector_size (16)));
constexpr int kLanes = 4;

Lanes load (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }

// N must be a multiple of kLanes; each element becomes acc + amp * row, with one product and one
// sum.
template <int N>
void accumulate (float* acc, float amp, const float* row) noexcept
{
    for (int i = 0; i < N; i += kLanes)
        store (acc + i, load (acc + i) + amp * load (row + i));
}

// Each sample is divided rather than multiplied by 1/divisor, which would round differently;
// kFrameSize must be a multiple of kLanes.
void divide (float* samples, float divisor) noexcept
{
    for (int i = 0; i < kFrameSize; i += kLanes)
        store (samples + i, load (samples + i) / divisor);
}

// Compares representations, so +0 and -0 differ and a NaN matches an identical NaN.
bool sameBits (float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}

// A phase of either zero leaves k t exactly as it is (k t is never -0).
bool isZeroPhase (float phase) noexcept { return phase == 0.0f; }

void sineRow (float* out, const float* times, int count, int k, float phase) noexcept
{
    const float kf = static_cast<float> (k);
    for (int i = 0; i < count; ++i)
        out[i] = std::sin (kf * times[i] + phase);
}

constexpr int kRowsPerTask = 16;
} // namespace

SineGrid::SineGrid()
    : times_ (kFrameSize)
{
    // Multiplying by 2^-10 is exact, so t_i equals (i 2 pi) / 1024 in float.
    for (int i = 0; i < kFrameSize; ++i)
        times_[static_cast<size_t> (i)] = (static_cast<float> (i) * 6.2831855f) * 0.0009765625f;
}

void SineGrid::addRowTasks (TaskList& tasks, const HarmonicMask& needed)
{
    // rows_ holds every harmonic, with row k at (k - 1) x kFrameSize, but only needed rows are
    // filled. A group with no needed harmonic gets no task, and each task keeps its own copy of
    // needed.
    rows_.resize (static_cast<size_t> (kMaxHarmonic * kFrameSize));
    for (int first = 1; first <= kMaxHarmonic; first += kRowsPerTask)
    {
        const int end = std::min (first + kRowsPerTask, kMaxHarmonic + 1);
        if (std::none_of (needed.begin() + first, needed.begin() + end, [] (bool b) { return b; }))
            continue;
        tasks.push_back (
            [this, first, end, needed]
            {
                for (int k = first; k < end; ++k)
                    if (needed[static_cast<size_t> (k)])
                        sineRow (rows_.data() + (k - 1) * kFrameSize, times_.data(), kFrameSize, k, 0.0f);
            });
    }
}

TableJob::TableJob (std::string name) { table_.name = std::move (name); }

void TableJob::allocate() { table_.samples.assign (static_cast<size_t> (kTableSamples), 0.0f); }

void TableJob::evaluate (const Spectrum& spectrum)
{
    // Index 0 of each frame stays 0 because k starts at 1; morph runs from 0 at frame 0 to 1 at
    // frame 31.
    amps_.assign (static_cast<size_t> (kTableFrames * kSpectrumStride), 0.0f);
    phases_.assign (amps_.size(), 0.0f);

    // A spectrum that leaves an output unwritten keeps the previous frame's value.
    std::array<float, kSpectrumStride> amp {};
    std::array<float, kSpectrumStride> phase {};
    for (int frame = 0; frame < kTableFrames; ++frame)
    {
        const float morph = static_cast<float> (frame) / 31.0f;
        for (int k = 1; k <= kMaxHarmonic; ++k)
            spectrum (morph, k, amp[static_cast<size_t> (k)], phase[static_cast<size_t> (k)]);
        const auto offset = static_cast<std::ptrdiff_t> (frame * kSpectrumStride);
        std::copy (amp.begin(), amp.end(), amps_.begin() + offset);
        std::copy (phase.begin(), phase.end(), phases_.begin() + offset);
    }
}

// The first frame with a nonzero amplitude and phase sets the candidate for k, and only frames
// with the same bits count. For example, phases p, q, p make p shared by two frames, while the q
// frame makes its own sines. Below two frames shared_ is false and sharedPhase_ goes unused.
void TableJob::plan()
{
    bool any = false;
    for (int k = 1; k <= kMaxHarmonic; ++k)
    {
        int frames = 0;
        for (int frame = 0; frame < kTableFrames; ++frame)
        {
            const float p = phase (frame, k);
            if (amp (frame, k) == 0.0f || isZeroPhase (p))
                continue;
            if (frames == 0)
                sharedPhase_[static_cast<size_t> (k)] = p;
            if (sameBits (p, sharedPhase_[static_cast<size_t> (k)]))
                ++frames;
        }
        shared_[static_cast<size_t> (k)] = frames >= 2;
        any = any || frames >= 2;
    }
    sharedRows_.clear();
    // sharedRows_ stays empty when nothing is shared, which is what hasSharedRows and
    // addSharedRowTasks test.
    if (any)
        sharedRows_.resize (static_cast<size_t> (kMaxHarmonic * kFrameSize));
}

void TableJob::markZeroPhaseHarmonics (HarmonicMask& needed) const
{
    // Only sets entries, so one mask can gather the needs of several tables; harmonics with zero
    // amplitude are not marked.
    for (int frame = 0; frame < kTableFrames; ++frame)
        for (int k = 1; k <= kMaxHarmonic; ++k)
            if (amp (frame, k) != 0.0f && isZeroPhase (phase (frame, k)))
                needed[static_cast<size_t> (k)] = true;
}

long long TableJob::ownSineCount() const noexcept
{
    long long count = 0;
    for (int frame = 0; frame < kTableFrames; ++frame)
        for (int k = 1; k <= kMaxHarmonic; ++k)
        {
            const float p = phase (frame, k);
            // Same test as the last branch in synthesise: each (frame, k) that neither the grid
            // nor a shared row covers costs kFrameSize sines.
            if (amp (frame, k) != 0.0f && ! isZeroPhase (p)
                && ! (shared_[static_cast<size_t> (k)] && sameBits (p, sharedPhase_[static_cast<size_t> (k)])))
                count += kFrameSize;
        }
    return count;
}

void TableJob::addSharedRowTasks (TaskList& tasks, const SineGrid& grid)
{
    if (sharedRows_.empty())
        return;
    for (int first = 1; first <= kMaxHarmonic; first += kRowsPerTask)
    {
        const int end = std::min (first + kRowsPerTask, kMaxHarmonic + 1);
        if (std::any_of (shared_.begin() + first, shared_.begin() + end, [] (bool b) { return b; }))
            tasks.push_back ([this, first, end, &grid] { computeSharedRows (first, end, grid); });
    }
}

void TableJob::computeSharedRows (int firstK, int endK, const SineGrid& grid)
{
    for (int k = firstK; k < endK; ++k)
        if (shared_[static_cast<size_t> (k)])
            sineRow (sharedRows_.data() + (k - 1) * kFrameSize, grid.times(), kFrameSize, k,
                     sharedPhase_[static_cast<size_t> (k)]);
}

void TableJob::addSynthesisTasks (TaskList& tasks, const SineGrid& grid)
{
    // One task per frame and kChunk samples, each writing a disjoint span; grid is held by
    // reference and must outlive the tasks.
    for (int frame = 0; frame < kTableFrames; ++frame)
        for (int start = 0; start < kFrameSize; start += kChunk)
            tasks.push_back ([this, frame, start, &grid] { synthesise (frame, start, grid); });
}

void TableJob::synthesise (int frame, int start, const SineGrid& grid)
{
    alignas (32) float acc[kChunk] = {};
    alignas (32) float ownSines[kChunk];
    const float* times = grid.times() + start;

    for (int k = 1; k <= kMaxHarmonic; ++k)
    {
        const float a = amp (frame, k);
        // A zero amplitude adds no term; otherwise the grid row, the shared row or a freshly
        // computed chunk supplies sin(k t + p).
        if (a != 0.0f)
        {
            const float p = phase (frame, k);
            const float* row = ownSines;
            if (isZeroPhase (p))
                row = grid.zeroPhaseRow (k) + start;
            else if (shared_[static_cast<size_t> (k)] && sameBits (p, sharedPhase_[static_cast<size_t> (k)]))
                row = sharedRows_.data() + (k - 1) * kFrameSize + start;
            else
                sineRow (ownSines, times, kChunk, k, p);
            // The level check below follows this add, so a level whose harmonicsAtLevel is k
            // receives the sum of harmonics 1..k; the check runs even when a is 0.
            accumulate<kChunk> (acc, a, row);
        }

        // k = 256, 128, ..., 1 completes the sum of one level (of levels 8 and 9 at k = 1).
        if ((k & (k - 1)) == 0)
            for (int level = 0; level < kTableLevels; ++level)
                if (harmonicsAtLevel (level) == k)
                    std::copy (acc, acc + kChunk,
                               table_.samples.data() + level * kLevelSize + frame * kFrameSize + start);
    }
}

void TableJob::addNormaliseTasks (TaskList& tasks)
{
    for (int frame = 0; frame < kTableFrames; ++frame)
        tasks.push_back ([this, frame] { normalise (frame); });
}

void TableJob::normalise (int frame)
{
    // One factor per frame from its full-band version; a silent frame is divided by 1e-6.
    float* samples = table_.samples.data() + frame * kFrameSize;
    // peak is taken before any level is divided, and every level of the frame shares it, so the
    // levels keep their proportions.
    float peak = 0.0f;
    for (int i = 0; i < kFrameSize; ++i)
    {
        const float a = std::fabs (samples[i]);
        if (a > peak)
            peak = a;
    }
    peak = std::max (peak, 0.000001f);
    for (int level = 0; level < kTableLevels; ++level)
        divide (samples + level * kLevelSize, peak);
}
} // namespace slg4::synthesis
