/*
 * Computes each voice's LFO values once per control tick. lfoRate turns a patch's free rate or
 * tempo-synced beat length into hertz, and lfoStep advances one LFO's phase by inc and turns it
 * into a bipolar value by its shape. The four plain shapes depend on phase alone. Sample-and-hold,
 * soft random, bounce, chaos and euclid keep per-LFO state in the voice and draw randomness from
 * its xorshift state rng. Any shape's value can pass through a one-pole smoothing at the end.
 */
#include "Voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DspMath.h"
#include "Hash.h"

namespace slg4
{
namespace
{
// One control tick in samples: the bounce's time step and the euclid fade's decay per call.
constexpr float kTickSamples = static_cast<float> (kControlInterval);

// The Lorenz system's explicit Euler step diverges once the step passes about 0.025;
// each tick is integrated in equal sub-steps of at most this size instead.
constexpr float kMaxChaosStep = 0.01f;
// Bounds the work per tick for absurd tempos; the restart below keeps such rates finite.
constexpr int kMaxChaosSubSteps = 4096;

// Uniform value in [-1, 1) from the next xorshift draw; each call advances rng.
float randomBipolar (uint32_t& rng) noexcept { return unitFromState (xorshiftStep (rng)) * 2.0f - 1.0f; }

// Saturating conversion to int32: out-of-range steps pin to the ends, e.g. 3e9 gives INT32_MAX, so
// the cast never overflows.
int32_t stepToInt (double step) noexcept
{
    constexpr double lo = static_cast<double> (std::numeric_limits<int32_t>::min());
    constexpr double hi = static_cast<double> (std::numeric_limits<int32_t>::max());
    if (! (step > lo))
        return std::numeric_limits<int32_t>::min(); // NaN lands here too
    return step < hi ? static_cast<int32_t> (step) : std::numeric_limits<int32_t>::max();
}
} // namespace

float Voice::lfoRate (const LfoP& p, float bpm) noexcept
{
    // Synced rate is beats per second over beats per cycle, e.g. 120 bpm and beats 2 give 1 Hz;
    // the 0.03 floor keeps a zero beat length from dividing by zero.
    return p.sync ? (bpm / 60.0f) / std::max (p.beats, 0.03f) : p.rate;
}

float Voice::plainShapeValue (int shape, float ph, TickShare::Memo* sinMemo) noexcept
{
    switch (shape)
    {
        case shapeSine:
        {
            const float x = dsp::kTwoPi * ph;
            return sinMemo != nullptr ? sinMemo->get (x, [] (float a) { return std::sin (a); }) : std::sin (x);
        }
        // Triangle runs from 1 at phase 0 down to -1 at 0.5 and back; the saw falls from 1 to -1;
        // any other shape is a square.
        case shapeTriangle: return std::fabs (ph - 0.5f) * 4.0f - 1.0f;
        case shapeSaw: return 1.0f - 2.0f * ph;
        default: return ph < 0.5f ? 1.0f : -1.0f;
    }
}

float Voice::lfoStep (const LfoP& p, int i, float hz, float inc, double beat, bool wanted,
                      TickShare::Memo* sinMemo) noexcept
{
    // An unread value of a stateless shape need not be computed (the smoothing reads it).
    wanted = wanted || p.smooth > 0.0f;
    // Out-of-range indices reuse an edge LFO's state instead of reading past the per-LFO arrays.
    i = std::clamp (i, 0, kNumLfos - 1);

    bool wrapped = false;
    // The phase moves on even when the value goes unread, so the LFO stays in time.
    const float ph = advancePhase (lfoPhase[i], inc, wrapped);
    lfoPhase[i] = ph;
    if (! wanted && p.shape >= shapeSine && p.shape <= shapeSquare)
        return 0.0f; // the four plain shapes keep no other state

    float v = 0.0f;
    switch (p.shape)
    {
        case shapeSine:
        case shapeTriangle:
        case shapeSaw:
        case shapeSquare: v = plainShapeValue (p.shape, ph, sinMemo); break;
        case shapeSampleHold:
        {
            if (wrapped)
                lfoHeld[i] = randomBipolar (rng);
            v = lfoHeld[i];
            break;
        }
        case shapeSoft:
        {
            if (wrapped)
            {
                lfoPrev[i] = lfoHeld[i];
                lfoHeld[i] = randomBipolar (rng);
            }
            const float a = lfoPrev[i];
            const float b = lfoHeld[i];
            // Cosine ease from the previous random value to the new one over the cycle: at phase
            // 0.25 the weight on the new one is about 0.146.
            v = wanted ? a + (b - a) * (0.5f - 0.5f * std::cos (dsp::kPi * ph)) : 0.0f;
            break;
        }
        case shapeBounce:
        {
            // Each wrap drops the ball again from height 1 at rest; gravity grows with hz squared
            // so the fall fits the cycle, and a floor hit reflects it with 0.72 of its speed.
            float height = wrapped ? 1.0f : bouncePos[i];
            float vel = wrapped ? 0.0f : bounceVel[i];
            const float dt = kTickSamples / sr;
            vel = vel + (-30.0f * hz * hz) * dt;
            height = height + dt * vel;
            if (height < 0.0f)
            {
                height = -height;
                vel = vel * -0.72f;
            }
            if (! (std::isfinite (height) && std::isfinite (vel))) // only an infinite tempo gets here
            {
                height = 1.0f;
                vel = 0.0f;
            }
            bouncePos[i] = height;
            bounceVel[i] = vel;
            v = 2.0f * height - 1.0f;
            break;
        }
        case shapeChaos:
        {
            // Step size grows with rate and falls with sample rate: 1 Hz at 48 kHz gives h 0.0128,
            // so two sub-steps of 0.0064.
            const float h = hz * 0.0008f * 16.0f * 48000.0f / sr;
            const float q = h / kMaxChaosStep;
            const int steps =
                q > 1.0f ? static_cast<int> (std::ceil (std::min (q, static_cast<float> (kMaxChaosSubSteps)))) : 1;
            const float hs = h / static_cast<float> (steps);
            float x = lorenzX[i], y = lorenzY[i], z = lorenzZ[i];
            for (int s = 0; s < steps; ++s)
            {
                const float nx = x + (y - x) * 10.0f * hs;
                const float ny = y + ((28.0f - z) * x - y) * hs;
                const float nz = z + (x * y - 2.667f * z) * hs;
                x = nx;
                y = ny;
                z = nz;
            }
            // A diverged system restarts from a point that differs by LFO index.
            if (! (std::isfinite (x) && std::isfinite (y) && std::isfinite (z)))
            {
                x = static_cast<float> (i + 1);
                y = 1.0f;
                z = 20.0f;
            }
            lorenzX[i] = x;
            lorenzY[i] = y;
            lorenzZ[i] = z;
            v = dsp::clampSafe (x / 20.0f, -1.0f, 1.0f);
            break;
        }
        case shapeEuclid:
        {
            const int32_t step = stepToInt (std::floor (static_cast<double> (p.euSteps) * beat * 0.25));
            if (step != euLast[i])
            {
                euLast[i] = step;
                const int64_t n = p.euSteps;
                if (n > 0)
                {
                    const int64_t k = std::clamp<int64_t> (p.euHits, 0, n);
                    // The double remainder keeps negative steps in 0..n-1; (r*k) % n < k marks k
                    // hits in every n steps, e.g. n 8 and k 3 hit at r 0, 3 and 6.
                    const int64_t r = ((step % n) + n) % n;
                    if ((r * k) % n < k)
                        lfoHeld[i] = 1.0f;
                }
            }
            // The fade is recomputed only when the sample rate changes; it decays the held pulse
            // with a 0.12 s time constant.
            if (! (sr == euFadeRate))
            {
                euFade = std::exp (-kTickSamples / (0.12f * sr));
                euFadeRate = sr;
            }
            lfoHeld[i] = lfoHeld[i] * euFade;
            v = 2.0f * lfoHeld[i] - 1.0f;
            break;
        }
        default: break;
    }

    if (p.smooth > 0.0f)
    {
        // One-pole glide toward v: smooth 1 moves 2% of the gap per tick.
        lfoSmooth[i] = lfoSmooth[i] + (v - lfoSmooth[i]) * (1.0f - 0.98f * p.smooth);
        return lfoSmooth[i];
    }
    return v;
}
} // namespace slg4
