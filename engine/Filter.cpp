#include "FilterCore.h"

#include <algorithm>
#include <cmath>

#include "DspMath.h"

namespace slg4::filt
{
void makeCoeffs (Coeffs& c, int filterType, float res, float drive, float g, float cutoff, float sr) noexcept
{
    c.type = (filterType >= ladder && filterType <= comb) ? filterType : none;
    c.driveIn = 1.0f + 3.0f * drive;
    c.driveOut = 1.0f + drive;

    switch (c.type)
    {
        case ladder:
        {
            c.k = 4.0f * res;
            c.G[0] = g / (1.0f + g);
            c.out = 1.0f + c.k / 2.0f;
            break;
        }
        case diode:
        {
            static constexpr float stageScale[4] = { 1.0f, 0.98f, 0.9f, 0.82f };
            c.k = 3.6f * res;
            for (int n = 0; n < 4; ++n)
            {
                const float ag = stageScale[n] * g;
                c.G[n] = ag / (1.0f + ag);
            }
            c.out = 1.0f + 0.35f * c.k;
            break;
        }
        case scream:
        case sweep:
        {
            const float kd = 2.0f - 1.96f * res;
            c.a1 = 1.0f / (1.0f + g * (g + kd));
            c.a2 = g * c.a1;
            c.a3 = g * c.a2;
            break;
        }
        case comb:
        {
            // The control tick clamps the cutoff to 20 .. 0.45 sr (below 44.4 Hz to 0.45 sr);
            // the limits here only keep a stray value from becoming an out-of-range delay.
            const float period = sr / std::max (cutoff, 40.0f);
            const int n = period < 4096.0f ? static_cast<int> (period) : 4096;
            c.delay = std::min (n, kCombSize - 1);
            if (c.delay < 3)
                c.delay = 2;
            c.combFb = 0.5f + 0.48f * res;
            break;
        }
        default:
            break;
    }
}

float warmthCoeff (float warmth, float sr) noexcept
{
    const float fw = 14000.0f * std::exp2 (-2.6f * warmth);
    return std::exp (-dsp::kTwoPi * fw / sr);
}
} // namespace slg4::filt

namespace slg4
{
float Voice::filt (const Patch& p, float x, int ch) noexcept
{
    filt::Coeffs c;
    filt::makeCoeffs (c, p.filter, ctlRes, ctlDrive, ctlG, ctlCutoff, sr);
    c.warmA = filt::warmthCoeff (p.warmth, sr);
    filt::Channel s = filt::channelOf (*this, ch == 1 ? 1 : 0);
    switch (c.type)
    {
        case filt::ladder: return filt::process<filt::ladder> (c, s, x);
        case filt::diode:  return filt::process<filt::diode> (c, s, x);
        case filt::scream: return filt::process<filt::scream> (c, s, x);
        case filt::sweep:  return filt::process<filt::sweep> (c, s, x);
        case filt::comb:   return filt::process<filt::comb> (c, s, x);
        default:           return filt::process<filt::none> (c, s, x);
    }
}
} // namespace slg4
