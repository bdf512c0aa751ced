#include "Rytm.h"

#include <algorithm>
#include <cmath>

#include "Hash.h"
#include "Patch.h"

namespace slg4
{
namespace
{
constexpr int kSearchSteps = 64;
// Positions beyond this many steps cannot be held as a whole step number.
constexpr double kMaxStep = 4.0e18;

int64_t floorDiv (int64_t a, int64_t b) noexcept
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t positiveMod (int64_t a, int64_t n) noexcept { return ((a % n) + n) % n; }

// Walks the candidates of one stretch of equal rotation and hit count backwards from
// c, at most `count` of them. Returns how many were passed before a hit, or -1 when
// none of them is a hit. Each step back lowers the residue by one, so (r x k) mod n
// falls by k (mod n) and no division is needed per candidate.
int stepsBackToHit (int64_t c, int64_t rot, int64_t k, int64_t n, int count) noexcept
{
    if (k <= 0)
        return -1;
    int64_t q = (positiveMod (c - rot, n) * k) % n;
    for (int j = 0; j < count; ++j)
    {
        if (q < k)
            return j;
        q -= k;
        if (q < 0)
            q += n;
    }
    return -1;
}
} // namespace

void applyBarVariation (int index, uint32_t bar, float magi, int& rot, int& hits) noexcept
{
    const uint32_t hb = bar * 0x9e3779b1u;
    const uint32_t s = static_cast<uint32_t> (index) * 0x85ebca77u;
    const float u = static_cast<float> (hashMix (hb ^ (s + 0x82f0f2e0u)) & 0xffffu) / 65535.0f;
    if (magi > u)
    {
        rot += static_cast<int> (hashMix (hb ^ (s + 0x8bfe8bc8u)) % 5u);
        hits += static_cast<int> (hashMix (hb ^ (s + 0x6b41c904u)) % 3u) - 1;
    }
}

namespace
{
// The last hit step at or before `step` within the search, for a generator whose steps
// run at `mult` per beat; false when there is none.
bool lastHit (const EuP& e, int index, int64_t step, int64_t n, double mult, float magi, int64_t& hit) noexcept
{
    bool found = false;
    if (! (magi > 0.0f))
    {
        const int j = stepsBackToHit (step, e.rot, std::clamp<int64_t> (e.hits, 0, n), n, kSearchSteps);
        found = j >= 0;
        hit = step - j;
    }
    else
    {
        // Each bar has its own rotation and hit count: walk bar by bar.
        const int64_t barLen = static_cast<int64_t> (4.0 * mult);
        int64_t c = step;
        int left = kSearchSteps;
        while (left > 0 && ! found)
        {
            const int64_t bar = floorDiv (c, barLen);
            const int inBar = static_cast<int> (std::min<int64_t> (c - bar * barLen + 1, left));
            int rot = e.rot;
            int hits = e.hits;
            applyBarVariation (index, static_cast<uint32_t> (bar), magi, rot, hits);
            const int j = stepsBackToHit (c, rot, std::clamp<int64_t> (hits, 0, n), n, inBar);
            if (j >= 0)
            {
                found = true;
                hit = c - j;
            }
            c -= inBar;
            left -= inBar;
        }
    }
    return found;
}

float valueAt (const EuP& e, int index, double beat, float bpm, float magi, EuHitMemo* memo) noexcept
{
    if (! (beat >= 0.0) || ! e.on)
        return 0.0f;

    const double mult = kEuRate[std::clamp (e.rate, 0, kNumEuRates - 1)];
    const double x = beat * mult;
    if (! (x < kMaxStep))
        return 0.0f;
    const int64_t step = static_cast<int64_t> (std::floor (x));
    const int64_t n = e.steps;
    if (n <= 0)
        return 0.0f;

    int64_t hit = 0;
    bool found = false;
    if (memo != nullptr && memo->known && memo->step == step)
    {
        hit = memo->hit;
        found = memo->found;
    }
    else
    {
        found = lastHit (e, index, step, n, mult, magi, hit);
        if (memo != nullptr)
            *memo = { step, hit, found, true };
    }
    if (! found)
        return 0.0f;

    const double t = (x - static_cast<double> (hit)) / mult;
    const double v = std::exp (-(t * 60.0 / bpm) / std::max (static_cast<double> (e.decay), 0.01));
    // Only a tempo of 0 or below can leave 0..1 (or give NaN at the very start of a hit).
    return v >= 0.0 ? static_cast<float> (std::min (v, 1.0)) : (t > 0.0 ? 0.0f : 1.0f);
}
} // namespace

float euValue (const EuP& e, int index, double beat, float bpm, float magi)
{
    return valueAt (e, index, beat, bpm, magi, nullptr);
}

float euValue (const EuP& e, int index, double beat, float bpm, float magi, EuHitMemo& memo)
{
    return valueAt (e, index, beat, bpm, magi, &memo);
}
} // namespace slg4
