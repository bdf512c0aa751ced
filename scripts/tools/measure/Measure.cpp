/*
 * Renders a patch playing a fixed phrase at 48 kHz and measures its stereo output. Loudness is
 * integrated LUFS from K-weighted, gated 400 ms blocks; brightness is the RMS frequency of the mid
 * signal. Each measure call builds a fresh synth, so no state carries between sounds. measureAll
 * spreads the calls over threads that write separate slots, so the results come out in index order
 * whatever the thread count.
 */
#include "Measure.h"

#include "FlushDenormals.h"
#include "Synth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace trims
{
namespace
{
constexpr float kSampleRate = 48000.0f;
constexpr float kBpm = 126.0f; // the tempo parameter's default
constexpr float kVelocity = 100.0f / 127.0f;
constexpr int kBlock = 64;

// The K-weighting pre-filter (high shelf, then high pass) at 48 kHz.
struct Biquad
{
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;

    // z1 and z2 carry state between calls, so each instance must see one channel's samples in
    // order.
    double process (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

struct KWeighting
{
    Biquad shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    Biquad highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

    double process (double x) { return highPass.process (shelf.process (x)); }
};

// Integrated loudness: 400 ms blocks every 100 ms, an absolute gate at -70 and a
// relative gate 10 dB under the mean of the blocks that pass it.
double integratedLoudness (const std::vector<float>& L, const std::vector<float>& R)
{
    const size_t n = L.size();
    std::vector<double> power (n);
    KWeighting kl, kr;
    for (size_t i = 0; i < n; ++i)
    {
        const double l = kl.process (L[i]);
        const double r = kr.process (R[i]);
        power[i] = l * l + r * r;
    }

    // This makes 19200-sample blocks every 4800 samples: the 5.5 s phrase gives 52 blocks. A
    // render shorter than 0.4 s gives none and reads as -120.
    const size_t window = (size_t) (0.4 * kSampleRate);
    const size_t hop = (size_t) (0.1 * kSampleRate);
    std::vector<double> blocks;
    for (size_t start = 0; start + window <= n; start += hop)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += power[i];
        blocks.push_back (sum / (double) window);
    }

    auto loudnessOf = [] (double meanSquare) { return -0.691 + 10.0 * std::log10 (meanSquare); };
    auto gatedMean = [&] (double threshold)
    {
        double sum = 0.0;
        int count = 0;
        for (double z : blocks)
            if (z > 0.0 && loudnessOf (z) > threshold)
            {
                sum += z;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };

    // If no block passes -70, the result is -120 rather than the log of zero.
    const double absolute = gatedMean (-70.0);
    if (absolute <= 0.0)
        return -120.0;
    const double relative = gatedMean (loudnessOf (absolute) - 10.0);
    return loudnessOf (relative);
}

// The mean squared slope against the mean square gives the RMS frequency.
double rmsFrequency (const std::vector<float>& L, const std::vector<float>& R)
{
    double energy = 0.0, slope = 0.0, previous = 0.0;
    for (size_t i = 0; i < L.size(); ++i)
    {
        const double mid = 0.5 * ((double) L[i] + (double) R[i]);
        energy += mid * mid;
        slope += (mid - previous) * (mid - previous);
        previous = mid;
    }
    if (energy <= 0.0)
        return 0.0;
    // For a sine at frequency f, each sample step has 2 sin(pi f / fs) times its amplitude, and
    // asin recovers f. At 1 kHz the half chord is about 0.0654, which maps back to 1000 Hz. The
    // clamp caps the result at 24 kHz.
    const double halfChord = std::min (1.0, 0.5 * std::sqrt (slope / energy));
    return kSampleRate / M_PI * std::asin (halfChord);
}
} // namespace

// Mono sounds play the chord's last note.
const Phrase& trimsPhrase()
{
    // Events must be in time order, and equal times apply in listed order. The final 1.5 s holds
    // the release.
    static const Phrase phrase {
        {
            { 0.0, 48, true },
            { 0.5, 48, false },
            { 0.5, 55, true },
            { 1.0, 55, false },
            { 1.0, 60, true },
            { 1.5, 60, false },
            { 1.5, 64, true },
            { 2.0, 64, false },
            { 2.0, 48, true },
            { 2.0, 55, true },
            { 2.0, 64, true },
            { 4.0, 48, false },
            { 4.0, 55, false },
            { 4.0, 64, false },
        },
        5.5,
    };
    return phrase;
}

const Phrase& heldNote()
{
    static const Phrase phrase { { { 0.0, 60, true }, { 1.5, 60, false } }, 2.0 };
    return phrase;
}

Measurement measure (const slg4::Patch& p, const std::vector<slg4::Table>& bank, const Phrase& phrase)
{
    const bench::FlushDenormals flush; // as the instrument's audio callback renders
    slg4::Synth synth;
    synth.prepare (kSampleRate, &bank);

    const auto& events = phrase.events;
    const int total = (int) (phrase.seconds * kSampleRate);
    std::vector<float> L ((size_t) total), R ((size_t) total);
    const double beatsPerSample = kBpm / 60.0 / kSampleRate;

    size_t next = 0;
    int pos = 0;
    while (pos < total)
    {
        while (next < events.size() && (int) (events[next].seconds * kSampleRate) <= pos)
        {
            const auto& e = events[next++];
            if (e.on)
                synth.noteOn (p, e.note, kVelocity);
            else
                synth.noteOff (e.note);
        }
        // A block ends at 64 samples or at the next event, so each event starts on its own sample.
        // That event is always ahead of pos, so no block is empty.
        int until = std::min (total, pos + kBlock);
        if (next < events.size())
            until = std::min (until, (int) (events[next].seconds * kSampleRate));
        synth.render (p, kBpm, pos * beatsPerSample, L.data() + pos, R.data() + pos, until - pos);
        pos = until;
    }

    Measurement m;
    m.loudness = integratedLoudness (L, R);
    m.brightness = rmsFrequency (L, R);
    return m;
}

std::vector<Measurement> measureAll (int count, const std::function<slg4::Patch (int)>& patchOf,
                                     const std::vector<slg4::Table>& bank, int threads, const Phrase& phrase)
{
    std::vector<Measurement> out ((size_t) count);
    std::atomic<int> next { 0 };
    auto work = [&]
    {
        // next++ hands each index to exactly one thread; indices past count simply end the loop.
        for (int i = next++; i < count; i = next++)
            out[(size_t) i] = measure (patchOf (i), bank, phrase);
    };
    std::vector<std::thread> pool;
    // The caller works too, so a threads value of 1 or less adds no thread. patchOf runs on
    // several threads at once.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back (work);
    work();
    for (auto& t : pool)
        t.join();
    return out;
}
} // namespace trims
