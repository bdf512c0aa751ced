#pragma once

#include <functional>
#include <string>
#include <vector>

// The bank of twelve generated wavetables. Each table holds 32 frames that morph
// with the oscillator position, each frame in ten band-limited levels.
namespace slg4
{
inline constexpr int kTableFrames = 32;
inline constexpr int kTableLevels = 10;
inline constexpr int kFrameSize = 1024;
inline constexpr int kLevelSize = kTableFrames * kFrameSize;    // 32768
inline constexpr int kTableSamples = kTableLevels * kLevelSize; // 327680
// A position 0..1 runs across the steps between neighbouring frames: position p reads
// frame min(floor(p x kFrameSteps), kFrameSteps - 1) blended with the frame after it.
inline constexpr int kFrameSteps = kTableFrames - 1; // 31
inline constexpr int kNumTables = 12;
inline constexpr int kMaxHarmonic = 256;

struct Table
{
    std::string name;           // UTF-8, equal to its entry in tableNames()
    std::vector<float> samples; // level-major: m * 32768 + f * 1024 + i
};

// (morph 0..1, harmonic 1..256, amplitude out, phase out in radians)
using Spectrum = std::function<void (float, int, float&, float&)>;

// Level m holds harmonics 1 .. max(256 >> m, 1).
constexpr int harmonicsAtLevel (int level) noexcept
{
    const int k = kMaxHarmonic >> level;
    return k > 1 ? k : 1;
}

// Synthesises one table from its spectrum (called for every frame and harmonic on the
// calling thread); the additive synthesis itself runs on one thread per core.
Table buildTable (const std::string& name, Spectrum spectrum);

// The twelve tables in bank order, on one thread per core. The result is the same bits
// for any thread count.
std::vector<Table> buildAllTables();
std::vector<Table> buildAllTables (int threadCount);
} // namespace slg4
