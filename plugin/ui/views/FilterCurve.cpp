/*
 * Computes an illustrative filter response. gainDb gives a dB value for one frequency by a formula
 * per character. points samples it at 121 log-spaced frequencies and maps dB to heights inside an
 * area. curvePath and fillPath turn those points into the stroked line and the shape beneath it.
 */
#include "views/FilterCurve.h"

#include <cmath>

#include "Patch.h"

namespace filtercurve
{
// i = 0 gives 20 Hz, i = 60 about 632 Hz and i = 120 gives 20 kHz.
float frequencyAt (int i) { return (float) (20.0 * std::pow (1000.0, (double) i / (double) (kPoints - 1))); }

float gainDb (const Settings& s, float hz)
{
    if (! s.on)
        return 0.0f;

    // Guards: the ratio divides by the cutoff, and a missing parameter reads as 0.
    const double cutoff = std::isfinite (s.cutoff) && s.cutoff > 1.0f ? (double) s.cutoff : 1.0;
    const double res = std::isfinite (s.res) ? (double) s.res : 0.0;
    const double drive = std::isfinite (s.drive) ? (double) s.drive : 0.0;
    const double r = std::max ((double) hz, 0.0) / cutoff;

    const double d = r - 1.0;
    // The resonance bump: 22 x res² dB at the cutoff, falling to a 31st of that an octave above (r
    // = 2).
    const double pk = 22.0 * res * res / (1.0 + 30.0 * d * d);

    // A value outside the characters draws as the comb. No default: a character without
    // its curve here fails to build (-Werror=switch).
    namespace filt = slg4::filt;
    const auto type = s.type >= 0 && s.type < slg4::kNumFilterTypes ? static_cast<filt::Type> (s.type) : filt::comb;
    double g = 0.0;
    switch (type)
    {
        // Ladder, diode and scream roll off as the 8th, 6th and 4th power of r. Ladder stands at
        // about -3 dB plus the bump at the cutoff. Diode loses a further 4 dB at r = 0.05.
        case filt::ladder: g = -10.0 * std::log10 (1.0 + std::pow (r, 8.0)) + pk; break;
        case filt::diode:
            g = -10.0 * std::log10 (1.0 + std::pow (r, 6.0)) + 0.8 * pk;
            if (r < 0.15)
                g -= 40.0 * (0.15 - r);
            break;
        case filt::scream: g = -10.0 * std::log10 (1.0 + std::pow (r, 4.0)) + 1.2 * pk + 2.0 * drive; break;
        // The floor keeps log2 finite at 0 Hz. Sweep falls 6 dB per octave either side of the
        // cutoff, 3 dB at res = 1.
        case filt::sweep: g = pk - 6.0 * std::abs (std::log2 (std::max (r, 1.0e-9))) * (1.0 - 0.5 * res); break;
        case filt::comb:
        // The comb's peaks fall at whole multiples of the cutoff, where the cosine is 1.
        case filt::none: g = 12.0 * res * std::cos (6.2831 * r) - 6.0 - 3.0 * std::log10 (1.0 + r); break;
    }
    return std::isfinite (g) ? (float) g : 0.0f;
}

std::array<juce::Point<float>, kPoints> points (const Settings& s, juce::Rectangle<float> area)
{
    std::array<juce::Point<float>, kPoints> pts;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    for (int i = 0; i < kPoints; ++i)
    {
        const float g = gainDb (s, frequencyAt (i));
        // g = 0 lands at 35 % of the height, and each dB is h / 70 lower; -70 dB would fall below
        // the area, so it is held 2 units above the bottom.
        float py = y + kZeroDbAt * h - g * h / kDbRange;
        if (py < y + 2.0f)
            py = y + 2.0f;
        else
            py = std::min (py, y + h - 2.0f);
        pts[(size_t) i] = { x + (float) i * w / (float) (kPoints - 1), py };
    }
    return pts;
}

juce::Path curvePath (const std::array<juce::Point<float>, kPoints>& pts)
{
    juce::Path p;
    p.preallocateSpace (3 * kPoints + 8);
    p.startNewSubPath (pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        p.lineTo (pts[i]);
    return p;
}

juce::Path fillPath (const std::array<juce::Point<float>, kPoints>& pts, juce::Rectangle<float> area)
{
    auto p = curvePath (pts);
    p.lineTo (area.getRight(), area.getBottom());
    p.lineTo (area.getX(), area.getBottom());
    p.closeSubPath();
    return p;
}
} // namespace filtercurve
