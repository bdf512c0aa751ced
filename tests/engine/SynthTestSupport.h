#pragma once

#include <cmath>
#include <vector>

#include "Synth.h"
#include "Wavetable.h"

// A small stand-in bank for tests that need voices to sound but not a particular
// timbre: every table morphs from a sine (frame 0) to a sine plus its third harmonic.
namespace slg4test
{
inline const std::vector<slg4::Table>& sineBank()
{
    static const std::vector<slg4::Table> bank = []
    {
        std::vector<slg4::Table> tables (slg4::kNumTables);
        for (auto& t : tables)
        {
            t.name = "test";
            t.samples.resize (slg4::kTableSamples);
            for (int m = 0; m < slg4::kTableLevels; ++m)
                for (int f = 0; f < slg4::kTableFrames; ++f)
                    for (int i = 0; i < slg4::kFrameSize; ++i)
                    {
                        const double ph = 2.0 * M_PI * i / slg4::kFrameSize;
                        const double mix = f / double (slg4::kTableFrames - 1);
                        t.samples[(size_t) (m * slg4::kLevelSize + f * slg4::kFrameSize + i)] =
                            (float) (std::sin (ph) * (1.0 - mix) + 0.5 * mix * std::sin (3.0 * ph));
                    }
        }
        return tables;
    }();
    return bank;
}

// The master chain for one stereo sample, in place.
inline void fxSample (slg4::Synth& s, const slg4::Patch& p, float bpm, float& x, float& y)
{
    s.fxBlock (p, bpm, &x, &y, 1);
}
} // namespace slg4test
