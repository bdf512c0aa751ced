// Soak: random patches over the whole parameter ranges (extremes favoured), random
// notes, random stretch lengths of 1 to 4096 samples, random tempos and song positions
// (standing ones included), repeated preparation at 22050 to 192000 Hz, with the real
// wavetable bank. Every output sample must be finite and within the soft clipper's
// ceiling, and the voices' and effects' state must stay finite.
//
// The default run is short. For a longer one set, in seconds of audio per sample rate:
//     SLINGREV_SOAK_SECONDS=120 ./engine_tests --gtest_filter='Soak.*'
// and SLINGREV_SOAK_SEED=<n> for other random sequences (the seed is printed on failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Names.h"
#include "Synth.h"
#include "Wavetable.h"

namespace
{
using slg4::Patch;

#if defined(__SANITIZE_ADDRESS__)
constexpr double kDefaultSecondsPerRate = 0.5; // sanitizers run the engine ~10x slower
#else
// With five sample rates, the default run renders 4 s per rate, 20 s of audio in all.
constexpr double kDefaultSecondsPerRate = 4.0;
#endif

double envNumber (const char* name, double fallback)
{
    const char* v = std::getenv (name);
    // Falls back when the variable is unset or empty; std::atof gives 0 for text that is not a
    // number, so such a value counts as zero.
    return v != nullptr && *v != 0 ? std::atof (v) : fallback;
}

// Xorshift generator on 64 bits of state with shifts 13, 7 and 17; a state of zero would stay
// zero, so the state is seeded before use.
struct Rng
{
    uint64_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Keeps bits 11 to 42 of the state as a 32-bit result.
        return (uint32_t) (s >> 11);
    }
    // next() is below 2^32, so unit() lies in [0, 1).
    double unit() { return next() * (1.0 / 4294967296.0); }
    // Truncation gives 0 to n - 1 for a positive n, e.g. n = 5 and unit() = 0.99 gives 4.
    int below (int n) { return (int) (unit() * n); }
    // Both ends are included: between (-3, 3) is -3 + below (7), so -3 to 3.
    int between (int lo, int hi) { return lo + below (hi - lo + 1); }
    bool chance (double p) { return unit() < p; }
    // The range's ends a quarter of the time each, else anywhere between.
    float range (float lo, float hi)
    {
        // Takes one draw for an end and a second draw for a value in between, so each call
        // advances the sequence by one or two draws.
        const double u = unit();
        if (u < 0.25)
            return lo;
        if (u < 0.5)
            return hi;
        return (float) (lo + (hi - lo) * unit());
    }
    // Times and frequencies: ends or log-uniform between.
    float logRange (float lo, float hi)
    {
        const double u = unit();
        if (u < 0.2)
            return lo;
        if (u < 0.4)
            return hi;
        // Needs lo > 0. Example: logRange (20, 16000) with a second draw of 0.5 gives 20 * sqrt
        // (800), about 565.7 Hz.
        return (float) (lo * std::pow ((double) hi / lo, unit()));
    }
};

Patch randomPatch (Rng& r)
{
    Patch p;
    for (auto& o : p.osc)
    {
        o.table = r.below (slg4::kNumTables);
        o.pos = r.range (0, 1);
        o.warp = r.below (slg4::kNumWarps);
        o.warpAmt = r.range (0, 1);
        o.oct = r.between (-3, 3);
        o.semi = (float) r.between (-24, 24);
        o.fine = r.range (-100, 100);
        o.level = r.range (0, 1);
        // Eight unison voices come up half the time directly, plus one time in eight of the rest,
        // so 9 in 16 overall.
        o.uni = r.chance (0.5) ? 8 : r.between (1, 8);
        o.detune = r.range (0, 1);
        o.blend = r.range (0, 1);
        o.width = r.range (0, 1);
        o.on = r.chance (0.85);
    }
    p.sub = r.range (0, 1);
    p.noise = r.range (0, 1);
    p.filter = r.below (slg4::kNumFilterTypes);
    p.cutoff = r.logRange (20, 16000);
    p.res = r.range (0, 0.98f);
    p.drive = r.range (0, 1);
    p.keytrack = r.range (0, 1);
    p.fenvAmt = r.range (-1, 1);
    p.filterOn = r.chance (0.85);
    for (auto& e : p.env)
    {
        e.A = r.logRange (0.001f, 5);
        e.D = r.logRange (0.005f, 5);
        e.S = r.range (0, 1);
        e.R = r.logRange (0.005f, 5);
    }
    for (auto& l : p.lfo)
    {
        l.shape = r.below (9);
        l.rate = r.logRange (0.02f, 30);
        l.sync = r.chance (0.5);
        // The index runs from 0 to 8, so beatValues() must hold at least nine entries;
        // delayValues() below needs six.
        l.beats = slg4::beatValues()[(size_t) r.below (9)];
        l.retrig = r.chance (0.5);
        l.smooth = r.range (0, 1);
        l.euHits = r.between (1, 16);
        l.euSteps = r.between (1, 16);
    }
    // Three times in ten every slot is filled, else a count from 0 up to the maximum.
    const int slots = r.chance (0.3) ? slg4::kNumModSlots : r.between (0, slg4::kNumModSlots);
    for (int s = 0; s < slots; ++s)
        p.mods.push_back ({ r.below (slg4::kNumSources), r.below (slg4::kNumDestinations), r.range (-1, 1) });
    for (auto& m : p.mac)
        m = r.range (0, 1);
    for (auto& e : p.eu)
    {
        e.on = r.chance (0.8);
        e.steps = r.between (1, 32);
        e.hits = r.between (0, 32);
        e.rot = r.between (0, 31);
        e.rate = r.below (5);
        e.decay = r.logRange (0.01f, 1.5f);
    }
    p.magi = r.range (0, 1);
    p.mono = r.chance (0.25);
    p.glide = r.range (0, 0.5f);
    p.level = r.range (0, 1.5f);
    p.warmth = r.range (0, 1);
    p.dist = r.range (0, 1);
    p.chorus = r.range (0, 1);
    p.delayMix = r.range (0, 0.6f);
    p.delayFb = r.range (0, 0.65f);
    p.delayTime = slg4::delayValues()[(size_t) r.below (6)];
    p.revMix = r.range (0, 0.6f);
    p.revSize = r.range (0, 1);
    return p;
}

bool allFinite (const float* v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (! std::isfinite (v[i]))
            return false;
    return true;
}

// Deduces the array length, so fixed-size member arrays can be checked without a count.
template <size_t N>
bool allFinite (const float (&v)[N])
{
    return allFinite (v, N);
}

// The state that would carry a NaN or an infinity onwards even where it is not heard.
std::string brokenState (const slg4::Synth& s)
{
    std::ostringstream why;
    for (int i = 0; i < slg4::kNumVoices; ++i)
    {
        const auto& v = *s.voices[i];
        const float scalars[] = { v.curHz,   v.subPhase, v.lastB,     v.ctlPosA,   v.ctlWarpA, v.ctlPitchA, v.ctlLevelA,
                                  v.ctlPosB, v.ctlWarpB, v.ctlPitchB, v.ctlLevelB, v.ctlSub,   v.ctlNoise,  v.ctlCutoff,
                                  v.ctlRes,  v.ctlDrive, v.ctlVolume, v.ctlPan,    v.ctlG };
        // The pointer-and-count calls read the multi-dimensional arrays as one run of floats, so
        // each count must equal the array's total size.
        if (! allFinite (scalars) || ! allFinite (v.envLevel) || ! allFinite (v.lfoPhase) || ! allFinite (v.lfoHeld)
            || ! allFinite (v.lfoPrev) || ! allFinite (v.lfoSmooth) || ! allFinite (v.bouncePos)
            || ! allFinite (v.bounceVel) || ! allFinite (v.lorenzX) || ! allFinite (v.lorenzY)
            || ! allFinite (v.lorenzZ) || ! allFinite (v.phaseA) || ! allFinite (v.phaseB)
            || ! allFinite (&v.filtState[0][0], 8) || ! allFinite (v.diodeHp) || ! allFinite (v.warmLp1)
            || ! allFinite (v.warmLp2) || ! allFinite (&v.comb[0][0], 2 * slg4::kCombSize))
            why << "voice " << i << " state not finite; ";
        // Written as a negated range test so that a NaN phase, which fails both comparisons, is
        // also reported.
        for (int u = 0; u < slg4::kMaxUnison; ++u)
            if (! (v.phaseA[u] >= 0.0f && v.phaseA[u] < 1.0f && v.phaseB[u] >= 0.0f && v.phaseB[u] < 1.0f))
                why << "voice " << i << " phase outside [0, 1); ";
    }
    const float fx[] = { s.follower, s.sendLp, s.echoLpL, s.echoLpR, s.chorusPhase };
    if (! allFinite (fx) || ! allFinite (s.revDamp))
        why << "effect state not finite; ";
    // An empty string means every checked value was finite; the test fails on anything else.
    return why.str();
}

std::string describe (const Patch& p)
{
    std::ostringstream d;
    d << "osc A table " << p.osc[0].table << " warp " << p.osc[0].warp << " uni " << p.osc[0].uni << ", osc B table "
      << p.osc[1].table << " warp " << p.osc[1].warp << " uni " << p.osc[1].uni << ", filter " << p.filter
      << (p.filterOn ? " on" : " off") << " cutoff " << p.cutoff << " res " << p.res << ", lfo shapes "
      << p.lfo[0].shape << p.lfo[1].shape << p.lfo[2].shape << p.lfo[3].shape << ", " << p.mods.size() << " slots";
    return d.str();
}

TEST (Soak, RandomPatchesNotesAndStretchesStayFiniteAndBounded)
{
    const double secondsPerRate = envNumber ("SLINGREV_SOAK_SECONDS", kDefaultSecondsPerRate);
    const auto seed = (uint64_t) envNumber ("SLINGREV_SOAK_SEED", 20240917.0);
    const std::vector<slg4::Table> bank = slg4::buildAllTables();
    ASSERT_EQ (bank.size(), (size_t) slg4::kNumTables);

    // The seed is mixed before it becomes the generator state, and the printed seed reproduces the
    // whole run.
    Rng rng { seed * 2654435761u + 1 };
    const float rates[] = { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f };
    slg4::Synth synth;
    std::vector<float> L (4096), R (4096);
    float ceiling = 0.0f;

    // Every rate gets its share; preparations alternate between rates in a random order,
    // so lines shrink and grow under running write positions.
    double remaining[5];
    // Each rate starts with the same budget of seconds; segments draw it down until all five are
    // spent.
    for (double& r : remaining)
        r = secondsPerRate;
    auto anyLeft = [&remaining]
    { return std::any_of (std::begin (remaining), std::end (remaining), [] (double r) { return r > 0.0; }); };
    for (int segment = 0; anyLeft(); ++segment)
    {
        // A random rate is picked; if its budget is used up, the search moves on to the next rate
        // in order. anyLeft() guarantees that one still has time.
        int pick = rng.below (5);
        while (remaining[pick] <= 0.0)
            pick = (pick + 1) % 5;
        const float sr = rates[pick];
        // Segments last 0.5 to 2 s, cut to what the rate has left, e.g. 0.3 s remaining gives a
        // 0.3 s segment.
        const double segmentSeconds = std::min (remaining[pick], 0.5 + 1.5 * rng.unit());
        remaining[pick] -= segmentSeconds;

        // The same synth is prepared again without being rebuilt, so voices and delay lines carry
        // state across a change of rate.
        synth.prepare (sr, &bank);
        if (rng.chance (0.5))
            synth.modWheel = (float) rng.unit();

        Patch patch = randomPatch (rng);
        const float bpm = (float) (60.0 + 120.0 * rng.unit());
        const bool standing = rng.chance (0.35);
        // One segment in five starts before song position zero, at a beat in [-4, 0).
        double beat = rng.chance (0.2) ? -4.0 * rng.unit() : 64.0 * rng.unit();

        long samples = (long) (segmentSeconds * sr);
        for (long done = 0; done < samples;)
        {
            // Events between stretches, as the processor handles them.
            if (rng.chance (0.3))
                synth.noteOn (patch, rng.below (128), rng.chance (0.1) ? 1.0f : (float) rng.unit());
            if (rng.chance (0.2))
                synth.noteOff (rng.below (128));
            if (rng.chance (0.02))
                patch = randomPatch (rng);
            if (rng.chance (0.05))
                synth.modWheel = (float) rng.unit();

            // One stretch in ten has 1 to 8 samples, one in twenty of the rest has exactly 4096,
            // and the others are log-uniform from 1 to just under 4096 (a draw of 0.5 gives 64).
            // None of them exceeds the 4096-sample buffers.
            const int n = rng.chance (0.1)    ? rng.between (1, 8)
                          : rng.chance (0.05) ? 4096
                                              : (int) std::exp (rng.unit() * std::log (4096.0));
            synth.render (patch, bpm, beat, L.data(), R.data(), n, ! standing);
            // A standing transport keeps the same beat. A playing one advances by bpm / 60 beats
            // per second, e.g. 480 samples at 120 bpm and 48000 Hz add 0.02 beats.
            if (! standing)
                beat += n * (double) bpm / 60.0 / sr;

            for (int i = 0; i < n; ++i)
            {
                const float a = std::max (std::fabs (L[(size_t) i]), std::fabs (R[(size_t) i]));
                ceiling = std::max (ceiling, a);
                // The negated test also fails on NaN. FAIL() ends the test at the first bad
                // sample.
                if (! (a <= 0.99f))
                    FAIL() << "seed " << seed << " segment " << segment << " rate " << sr << " sample " << done + i
                           << ": " << L[(size_t) i] << ", " << R[(size_t) i] << "; " << describe (patch);
            }
            // The state is checked after every stretch, so a NaN that has not yet reached the
            // output still stops the run near its cause.
            const std::string broken = brokenState (synth);
            if (! broken.empty())
                FAIL() << "seed " << seed << " segment " << segment << " rate " << sr << ": " << broken
                       << describe (patch);
            done += n;
        }
    }
    // The run did make sound.
    EXPECT_GT (ceiling, 0.5f);
}
} // namespace
