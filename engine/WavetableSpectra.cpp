/*
 * Defines the per-harmonic spectrum rules of the bank: plain functions that write an amplitude and
 * a phase for morph m and harmonic k, picked by table index through closedFormSpectrum. The two
 * slots without a rule use matrixSpectrum instead, which reads a coefficient-matrix row chosen by
 * morph. viktWave and bitWave give the waves whose analysis fills those matrices. Rules with
 * random traits draw them from harmonicRandom, which depends only on harmonic and seed.
 */
#include "WavetableSpectra.h"

#include "Hash.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace slg4
{
const char* const kTableNamesUtf8[kNumTables] = { "Analog", "Vokal", "FM",    "Metall", "Tarvik",     "Additiv",
                                                  "Sync",   "Vikt",  "Orgel", "Glas",   "K\xc3\xb6r", "Bit" };

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

float oddReciprocal (int k, float kf) noexcept { return (k % 2 == 1) ? 1.0f / kf : 0.0f; }

// exp(-0.5 ((x - centre) / width)^2)
float gaussian (float x, float centre, float width) noexcept
{
    const float q = (x - centre) / width;
    return std::exp (-0.5f * (q * q));
}

// Both branches give o at m = 0.5; below it 1/k blends into 2o, and above it o fades into sin(w pi
// k) / k. For example, k = 2 gives 0.5 at m = 0 and 0.25 at m = 0.25.
void analog (float m, int k, float& amp, float& phase)
{
    const float kf = static_cast<float> (k);
    const float o = oddReciprocal (k, kf);
    if (m < 0.5f)
    {
        amp = (1.0f / kf) * (1.0f - 2.0f * m) + 2.0f * (o * m);
    }
    else
    {
        const float w = 0.5f + (-0.45f) * std::max (0.0f, 2.0f * m - 1.0f);
        amp = o * (2.0f - 2.0f * m) + (std::sin (w * (kPi * kf)) / kf) * (2.0f * m - 1.0f);
    }
    phase = 0.0f;
}

void vokal (float m, int k, float& amp, float& phase)
{
    static constexpr float formants[5][3] = {
        { 800.0f, 1150.0f, 2900.0f }, { 400.0f, 2000.0f, 2550.0f }, { 300.0f, 2200.0f, 3000.0f },
        { 450.0f, 800.0f, 2830.0f },  { 325.0f, 700.0f, 2530.0f },
    };
    const float kf = static_cast<float> (k);
    const float x = 4.0f * m;
    // v stays in 0..3, so v + 1 is a valid row; m = 1 gives v = 3, t = 1 and the last row exactly.
    const int v = std::clamp (static_cast<int> (x), 0, 3);
    const float t = x - static_cast<float> (v);
    float f3[3];
    for (int j = 0; j < 3; ++j)
        f3[j] = formants[v][j] * (1.0f - t) + formants[v + 1][j] * t;
    const float f = 110.0f * kf;
    amp = (gaussian (f, f3[0], 80.0f) + 0.5f * gaussian (f, f3[1], 140.0f) + 0.25f * gaussian (f, f3[2], 200.0f))
          * (1.0f / std::sqrt (kf));
    phase = 0.0f;
}

// Bessel function of the first kind, power series cut after twelve terms.
float bessel (int n, float x) noexcept
{
    // term starts at (x/2)^n / n!, and each step multiplies it by -(x/2)^2 / (j (n + j)) to give
    // the next series term.
    float term = 1.0f;
    for (int i = 1; i <= n; ++i)
        term = term * ((x / 2.0f) / static_cast<float> (i));
    float sum = term;
    for (int j = 1; j <= 11; ++j)
    {
        term = term * (-(x * x) / 4.0f) / static_cast<float> (j * (n + j));
        sum = sum + term;
    }
    return sum;
}

void fm (float m, int k, float& amp, float& phase)
{
    const float index = 8.0f * m;
    amp = (k == 1) ? bessel (0, index) : 0.0f;
    // Only odd k sound: k = 1 sums J0 and -J1, k = 3 sums J1 and J2, and every k above 39 stays
    // zero.
    for (int n = 1; n <= 19; ++n)
    {
        if (k == 2 * n + 1)
            amp = amp + bessel (n, index);
        if (k == 2 * n - 1)
            amp = amp + ((n % 2 == 1) ? -1.0f : 1.0f) * bessel (n, index);
    }
    phase = 0.0f;
}

void metall (float m, int k, float& amp, float& phase)
{
    const auto h = static_cast<uint32_t> (k);
    phase = harmonicRandom (h, 0x6b41c904u) * kTwoPi;
    // The threshold rises with m against a fixed random value per harmonic, so a harmonic that
    // sounds at one morph sounds at every higher one.
    if (0.6f * m + 0.25f > harmonicRandom (h, 0x53929f28u))
        amp = std::pow (static_cast<float> (k), 0.3f * m - 0.8f) * (harmonicRandom (h, 0x77195df2u) + 0.5f);
    else
        amp = 0.0f;
}

void tarvik (float m, int k, float& amp, float& phase)
{
    const auto h = static_cast<uint32_t> (k);
    phase = harmonicRandom (h, 0xbe26db86u) * kTwoPi;
    amp = std::pow (static_cast<float> (k), m - 1.6f) * (harmonicRandom (h, 0x4412a5fdu) + 0.4f);
}

void additiv (float m, int k, float& amp, float& phase)
{
    const float kf = static_cast<float> (k);
    // Harmonics up to c sound at 1/sqrt(k), and harmonic floor(c) + 1 fades in by the fraction of
    // c. For example, m = 0.5 gives c = 25, so k = 1..25 sound and k = 26 is 0.
    const float c = 48.0f * m + 1.0f;
    const int whole = static_cast<int> (c);
    if (k == whole + 1)
        amp = (c - static_cast<float> (whole)) / std::sqrt (kf); // the newest partial fades in
    else
        amp = (c >= kf) ? 1.0f / std::sqrt (kf) : 0.0f;
    phase = 0.0f;
}

void sync (float m, int k, float& amp, float& phase)
{
    const float kf = static_cast<float> (k);
    const float d = kf - (6.0f * m + 1.0f);
    // The guard avoids 0/0 where k lands on the peak 6 m + 1; the sinc's limit there is 1.
    const float s = (std::fabs (d) < 0.0001f) ? 1.0f : std::sin (d * kPi) / (d * kPi);
    amp = s / std::max (std::sqrt (kf), 1.0f);
    phase = 0.0f;
}

void orgel (float m, int k, float& amp, float& phase)
{
    static constexpr int drawbars[9] = { 1, 2, 3, 4, 6, 8, 10, 12, 16 };
    amp = 0.0f;
    for (int j = 0; j < 9; ++j)
    {
        if (drawbars[j] == k)
        {
            const float cycle = (static_cast<float> (j + 1) * 0.37f) * m + 0.21f * static_cast<float> (j);
            amp = 0.5f + 0.5f * std::sin (kTwoPi * cycle);
        }
    }
    phase = 0.0f;
}

void glas (float m, int k, float& amp, float& phase)
{
    if (k == 1)
    {
        amp = 1.0f;
    }
    else
    {
        // d runs from 2 at m = 0 to 14 at m = 1, and besides k = 1 only multiples of d sound; e.g.
        // m = 0 and k = 4 give 0.6 / sqrt(2).
        const int d = static_cast<int> (12.0f * m) + 2;
        amp = (d > 0 && k % d == 0) ? 0.6f / std::sqrt (static_cast<float> (k) / static_cast<float> (d)) : 0.0f;
    }
    phase = 0.0f;
}

void kor (float m, int k, float& amp, float& phase)
{
    const float kf = static_cast<float> (k);
    // The random phase is scaled by m, so at m = 0 every phase is zero.
    phase = (harmonicRandom (static_cast<uint32_t> (k), 0x3492acd2u) * kTwoPi) * m;
    amp = 0.6f / kf + gaussian (kf, 20.0f * m + 3.0f, 6.0f * m + 3.0f);
}
} // namespace

float harmonicRandom (uint32_t harmonic, uint32_t seed) noexcept
{
    // The low 16 bits of the mixed value, divided by 65535, give a value from 0 to 1 inclusive.
    return static_cast<float> (hashMix ((harmonic * 0x9e3779b1u) ^ seed) & 0xffffu) / 65535.0f;
}

SpectrumRule closedFormSpectrum (int tableIndex) noexcept
{
    static constexpr SpectrumRule rules[kNumTables] = { analog, vokal,   fm,    metall, tarvik, additiv,
                                                        sync,   nullptr, orgel, glas,   kor,    nullptr };
    return (tableIndex >= 0 && tableIndex < kNumTables) ? rules[tableIndex] : nullptr;
}

Spectrum matrixSpectrum (CoefficientMatrix matrix)
{
    return [matrix = std::move (matrix)] (float morph, int k, float& amp, float& phase)
    {
        phase = 0.0f;
        amp = 0.0f;
        if (matrix.empty())
            return;
        // 31 morph lands on the frame number; out-of-range requests read the nearest entry.
        const long row = std::clamp (std::lround (31.0f * morph), 0L, static_cast<long> (matrix.size()) - 1);
        // lround rounds halves away from zero, so morph 0.5 (15.5) reads row 16; an empty row
        // leaves amp 0, and k past the end reads the last column.
        const auto& entries = matrix[static_cast<size_t> (row)];
        if (! entries.empty())
            amp = entries[static_cast<size_t> (std::clamp (k, 0, static_cast<int> (entries.size()) - 1))];
    };
}

// Multiplying by 2^-11 is exact, so this equals j 2 pi / 2048 in double.
double analysisAngle (int j) noexcept { return (static_cast<double> (j) * 6.283185307179586) * 0.00048828125; }

double viktWave (int frame, double sinTheta) noexcept
{
    // The drive is rounded to float before the analysis, which runs in double.
    const float drive = static_cast<float> (frame) * 6.0f / 31.0f + 1.0f;
    return std::sin (static_cast<double> (drive) * sinTheta);
}

double bitWave (int frame, double sinTheta) noexcept
{
    // Frame 0 rounds to steps of 1/32; frame 31 has q = 1, so its wave takes only -1, 0 and 1.
    const double q = static_cast<double> (32 - frame);
    return std::round (q * sinTheta) / q;
}
} // namespace slg4
