#pragma once

#include "Wavetable.h"
#include "WavetableSpectra.h"

#include <cmath>
#include <string>
#include <vector>

// A plain, one-sample-at-a-time transcription of the table build: the yardstick that the
// engine's parallel builder must match bit for bit. Slow on purpose: it shares nothing.
namespace slg4ref
{
inline bool contains (const std::vector<int>& list, int value)
{
    for (int item : list)
        if (item == value)
            return true;
    return false;
}

// Builds the listed frames (all ten levels) of a table; the other frames stay zero.
// The spectrum is still called for every frame in order, as a whole build calls it.
inline slg4::Table buildFrames (const std::string& name, const slg4::Spectrum& spectrum, const std::vector<int>& frames)
{
    slg4::Table table;
    table.name = name;
    table.samples.assign (327680, 0.0f);
    float amp[257] = {};
    float phase[257] = {};

    for (int f = 0; f < 32; ++f)
    {
        const float morph = static_cast<float> (f) / 31.0f;
        for (int k = 1; k <= 256; ++k)
            spectrum (morph, k, amp[k], phase[k]);
        if (! contains (frames, f))
            continue;

        for (int m = 0; m < 10; ++m)
        {
            const int harmonics = (256 >> m) > 1 ? (256 >> m) : 1;
            for (int i = 0; i < 1024; ++i)
            {
                const float t = (static_cast<float> (i) * 6.2831855f) * 0.0009765625f;
                float sum = 0.0f;
                for (int k = 1; k <= harmonics; ++k)
                    if (amp[k] != 0.0f)
                        sum = sum + amp[k] * std::sin (static_cast<float> (k) * t + phase[k]);
                table.samples[static_cast<size_t> (m * 32768 + f * 1024 + i)] = sum;
            }
        }
    }

    for (int f : frames)
    {
        float peak = 0.0f;
        for (int i = 0; i < 1024; ++i)
            if (std::fabs (table.samples[static_cast<size_t> (f * 1024 + i)]) > peak)
                peak = std::fabs (table.samples[static_cast<size_t> (f * 1024 + i)]);
        if (peak < 0.000001f)
            peak = 0.000001f;
        for (int m = 0; m < 10; ++m)
            for (int i = 0; i < 1024; ++i)
                table.samples[static_cast<size_t> (m * 32768 + f * 1024 + i)] /= peak;
    }
    return table;
}

// The listed rows of the Vikt or Bit coefficient matrix, each entry summed on its own.
inline slg4::CoefficientMatrix coefficientRows (bool vikt, const std::vector<int>& rows)
{
    slg4::CoefficientMatrix matrix (32, std::vector<float> (257, 0.0f));
    for (int f : rows)
    {
        for (int k = 1; k <= 256; k += (vikt ? 2 : 1))
        {
            double sum = 0.0;
            for (int j = 0; j < 2048; ++j)
            {
                const double theta = (j * 6.283185307179586) * 0.00048828125;
                double wave;
                if (vikt)
                {
                    const double w = static_cast<float> (f) * 6.0f / 31.0f + 1.0f;
                    wave = std::sin (w * std::sin (theta));
                }
                else
                {
                    const double q = 32 - f;
                    wave = std::round (q * std::sin (theta)) / q;
                }
                sum = sum + wave * std::sin (k * theta);
            }
            matrix[static_cast<size_t> (f)][static_cast<size_t> (k)] = static_cast<float> ((1.0 / 1024.0) * sum);
        }
    }
    return matrix;
}

// The spectrum of table t, with its matrix (if any) computed for the listed rows only.
inline slg4::Spectrum referenceSpectrum (int t, const std::vector<int>& rows)
{
    if (auto rule = slg4::closedFormSpectrum (t))
        return rule;
    const auto matrix = coefficientRows (t == slg4::kViktTable, rows);
    return [matrix] (float morph, int k, float& amp, float& phase)
    {
        amp = matrix[static_cast<size_t> (std::lround (31.0f * morph))][static_cast<size_t> (k)];
        phase = 0.0f;
    };
}
} // namespace slg4ref
