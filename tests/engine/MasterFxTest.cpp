/*
 * Tests the synth's master effect chain: distortion, a level follower, chorus, a tempo-synced
 * ping-pong echo, an eight-line feedback reverb and a soft clipper. The first group compares the
 * engine, one sample at a time through slg4test::fxSample, with ReferenceChain, a plain
 * transcription. The second group checks that the AVX kernels and the AVX render give the portable
 * path's exact bits, and that Synth::fxBlock over a stretch matches single samples. The rest drive
 * impulses through a freshly prepared Synth and read its state fields (echoL, revLine, follower,
 * chorusPhase and others) to check timings, limits, ducking and frozen tails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "LevelTestSupport.h"
#include "MasterFx.h"
#include "Synth.h"
#include "SynthTestSupport.h"

namespace
{
using slg4::Patch;
using slg4::Synth;

// A straight per-sample transcription of the master chain, every derived value
// recomputed at every sample. The engine caches what only changes with the size or
// the rate; both must agree.
struct ReferenceChain
{
    // Sample rate in Hz; every line length, delay and filter coefficient below is derived from it.
    float sr;
    // Running state: the level follower, the one-pole low-pass of the mono send, the echo's
    // per-channel one-pole filters, and the chorus LFO phase, which is kept in [0, 1).
    float follower = 0, sendLp = 0, echoLpL = 0, echoLpR = 0, chorusPhase = 0;
    // One-pole damping state of each reverb line, updated from that line's tap every sample.
    float revDamp[8] = {};
    // Write positions into the circular lines; each advances by one per sample while its effect
    // runs and wraps at its line's size.
    int echoPos = 0, chorusPos = 0;
    int revPos[8] = {};
    // Echo lines of 2.1 s, reverb lines of 0.2 s plus 8 samples, and a 50 ms chorus line, all
    // zero-filled at construction.
    std::vector<float> echoL, echoR, revLine[8], chorusLine;

    explicit ReferenceChain (float rate)
        : sr (rate)
    {
        echoL.assign ((size_t) (int) (2.1f * sr), 0.0f);
        echoR = echoL;
        for (auto& l : revLine)
            l.assign ((size_t) (int) (0.2f * sr) + 8, 0.0f);
        chorusLine.assign ((size_t) (int) (0.05f * sr), 0.0f);
    }

    // Processes one stereo sample in place, in the order distortion, follower, chorus, echo,
    // reverb, clipper. The mono sum m is taken after distortion but before chorus, so the chorus
    // output never reaches the echo or the reverb.
    void run (const Patch& p, float bpm, float& x, float& y)
    {
        // Base reverb line lengths in seconds. They are scaled by revSize + 0.5, so size 0 uses
        // half of them and size 1 one and a half times them.
        const float base[8] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f, 0.0533f, 0.0617f, 0.0683f, 0.0797f };
        const float twoPi = 2.0f * 3.14159265358979f;
        if (p.dist > 0)
        {
            // Drive gain 1 + 6·dist. For example, dist 1 gives G = 7, so an input of 3/7 reaches c
            // = 3.
            const float G = 1 + 6 * p.dist;
            for (float* v : { &x, &y })
            {
                // Clamping at ±4 bounds the rational curve c(27 + c²)/(27 + 9c²). The curve equals
                // 1 at c = 3 and 172/171 at c = 4, and the result is divided by the makeup 1 +
                // 1.5·dist.
                const float c = std::min (std::max (*v * G, -4.0f), 4.0f);
                *v = c * (27 + c * c) / (27 + 9 * c * c) / (1 + 1.5f * p.dist);
            }
        }
        const float m = (x + y) * 0.5f;
        // Attack closes 1 % of the gap to |m| per sample while the follower is below it; otherwise
        // the follower only decays by 0.9997 per sample.
        if (follower < std::fabs (m))
            follower += (std::fabs (m) - follower) * 0.01f;
        else
            follower *= 0.9997f;
        // The chorus writes m first and then advances the 0.5 Hz phase. It reads two taps at 8 ms
        // ± 3 ms·sin, with the sign opposite for left and right, so the taps sweep in opposite
        // directions.
        if (p.chorus > 0)
        {
            const int N = (int) chorusLine.size();
            chorusLine[(size_t) chorusPos] = m;
            chorusPhase += 0.5f / sr;
            if (chorusPhase >= 1)
                chorusPhase -= 1;
            const float s = std::sin (twoPi * chorusPhase);
            for (int side = 0; side < 2; ++side)
            {
                // Delay of 11 ms at s = 1 on the left and 5 ms on the right, which is 528 and 240
                // samples at 48 kHz, as the chorus test expects.
                float P = (float) chorusPos - (0.008f + (side == 0 ? 0.003f : -0.003f) * s) * sr;
                // Wraps a position that falls before the start of the line back into [0, N).
                while (P < 0)
                    P += (float) N;
                const int P0 = (int) P;
                const float fr = P - (float) P0;
                // Linear interpolation between the samples at P0 and P0 + 1, both taken modulo N
                // so the pair may straddle the line's end.
                const float tap = chorusLine[(size_t) (P0 % N)] * (1 - fr) + chorusLine[(size_t) ((P0 + 1) % N)] * fr;
                (side == 0 ? x : y) += p.chorus * (tap - 0.4f * m);
            }
            // The write position advances only after both taps have read, so both sides see the
            // same line.
            chorusPos = (chorusPos + 1) % N;
        }
        // Ducking factor for the echo and reverb returns: 1 when the follower is 0, and 1/6 when
        // it is 1.
        const float D = 1 / (1 + 5 * follower);
        // One-pole low-pass at about 200 Hz. Subtracting it gives h, a high-passed send that feeds
        // both the echo and the reverb.
        sendLp += (twoPi * 200 / sr) * (m - sendLp);
        const float h = m - sendLp;
        if (p.delayMix > 0)
        {
            const int N = (int) echoL.size();
            // Delay in samples from delayTime in beats: sr·beats·60/bpm. For example,
            // 48000·0.75·60/120 = 18000.
            int d = (int) (sr * p.delayTime * 60 / bpm);
            // A non-positive delay becomes 1 and a long one is cut to N - 1, so the read never
            // lands on the write position or outside the line.
            d = d <= 0 ? 1 : std::min (d, N - 1);
            const int r = (echoPos + N - d) % N;
            // Each repeat passes through a one-pole filter (0.4 old, 0.6 new), so every further
            // pass arrives slightly later and duller.
            echoLpL = 0.4f * echoLpL + 0.6f * echoL[(size_t) r];
            echoLpR = 0.4f * echoLpR + 0.6f * echoR[(size_t) r];
            // Feedback is capped at 0.65; any larger setting acts exactly as 0.65.
            const float fb = std::min (p.delayFb, 0.65f);
            // Ping-pong routing: the left line takes the send plus the right channel's filtered
            // return, and the right line takes only the left's. The first repeat is therefore
            // heard on the left only and the second on the right only.
            echoL[(size_t) echoPos] = h + fb * echoLpR;
            echoR[(size_t) echoPos] = fb * echoLpL;
            echoPos = (echoPos + 1) % N;
            x += echoLpL * p.delayMix * D;
            y += echoLpR * p.delayMix * D;
        }
        if (p.revMix > 0)
        {
            float o[8];
            for (int k = 0; k < 8; ++k)
            {
                const int N = (int) revLine[k].size();
                // Line length in samples is capped at N - 2. For example, size 0 at 48 kHz gives
                // 0.5·0.0297·48000 = 712.8, truncated to 712, the first left arrival in the reverb
                // tests.
                const int len = std::min ((int) ((p.revSize + 0.5f) * base[k] * sr), N - 2);
                // The per-pass gain makes each loop lose 60 dB over 1 + 4·size seconds whatever
                // its length: each pass of len/sr seconds loses 60·(len/sr)/(4·size + 1) dB.
                const float g = std::pow (10.0f, -3.0f * (float) len / sr / (4 * p.revSize + 1));
                const float tap = revLine[k][(size_t) ((revPos[k] + N - len) % N)];
                revDamp[k] = 0.4f * revDamp[k] + 0.6f * tap;
                o[k] = revDamp[k] * g;
            }
            // Subtracting a quarter of the sum from every line mixes the feedback through I -
            // (2/8)·ones, a Householder reflection, so the feedback mix neither adds nor removes
            // energy.
            const float S = (o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7]) / 4;
            for (int k = 0; k < 8; ++k)
            {
                // The send enters every line with alternating sign, -0.3 on even lines and +0.3 on
                // odd ones.
                revLine[k][(size_t) revPos[k]] = o[k] - S + h * (k % 2 == 0 ? -0.3f : 0.3f);
                revPos[k] = (revPos[k] + 1) % (int) revLine[k].size();
            }
            // Even lines feed the left output and odd lines the right, scaled by 0.5, revMix and
            // the ducking factor.
            x += 0.5f * (o[0] + o[2] + o[4] + o[6]) * p.revMix * D;
            y += 0.5f * (o[1] + o[3] + o[5] + o[7]) * p.revMix * D;
        }
        // The clipper leaves magnitudes up to 0.8 unchanged. Above 0.8 the curve 0.8 +
        // 0.19·tanh((|v| - 0.8)/0.19) has slope 1 at the knee and approaches 0.99. For example,
        // 0.9 gives 0.8 + 0.19·tanh(0.526), about 0.89169.
        for (float* v : { &x, &y })
            if (std::fabs (*v) > 0.8f)
                *v = std::copysign (0.8f + 0.19f * std::tanh ((std::fabs (*v) - 0.8f) / 0.19f), *v);
    }
};

// A deterministic, lively test signal with bursts and silences.
float signal (int i, int channel)
{
    // The signal is on for the first 3000 samples of every 9000 and silent for the rest. The
    // channel number shifts the phase of the faster sine, so left and right differ.
    const float burst = ((i / 3000) % 3 == 0) ? 1.0f : 0.0f;
    return burst * (0.7f * std::sin (0.031f * (float) i + (float) channel) + 0.3f * std::sin (0.0071f * (float) i));
}

// A Synth prepared at one rate. The tests make a new one per case, so every run starts from
// cleared lines and state.
struct Prepared
{
    Synth synth;
    explicit Prepared (float rate) { synth.prepare (rate, nullptr); }
};

// ---- against the transcription --------------------------------------------------------

struct ChainCase
{
    const char* name;
    // Rate in Hz, tempo in bpm, and the patch's effect settings; delayTime is in beats.
    float rate, bpm, dist, chorus, delayMix, delayFb, delayTime, revMix, revSize;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const ChainCase& c, std::ostream* os) { *os << c.name; }

// Copies only the effect settings into a default Patch; everything else keeps its default.
Patch patchOf (const ChainCase& c)
{
    Patch p;
    p.dist = c.dist;
    p.chorus = c.chorus;
    p.delayMix = c.delayMix;
    p.delayFb = c.delayFb;
    p.delayTime = c.delayTime;
    p.revMix = c.revMix;
    p.revSize = c.revSize;
    return p;
}

class ChainMatchesTranscription : public ::testing::TestWithParam<ChainCase>
{
};

// Runs 1.5 s through both the engine and the transcription, requiring agreement within 1e-6 on
// every sample.
TEST_P (ChainMatchesTranscription, SampleForSample)
{
    const auto c = GetParam();
    Patch p = patchOf (c);

    Prepared fast (c.rate);
    ReferenceChain ref (c.rate);
    const int total = (int) (1.5f * c.rate);
    for (int i = 0; i < total; ++i)
    {
        // The size moves twice mid-run: the cached delays and gains must follow at once.
        if (i == total / 3)
            p.revSize = std::min (1.0f, c.revSize + 0.37f);
        // The last third runs at size 0, the shortest lines, right after a longer size has filled
        // them.
        if (i == 2 * total / 3)
            p.revSize = 0.0f;
        // Both chains start from the same input; rx and ry carry the reference's copy.
        float x = signal (i, 0), y = signal (i, 1);
        float rx = x, ry = y;
        slg4test::fxSample (fast.synth, p, c.bpm, x, y);
        ref.run (p, c.bpm, rx, ry);
        ASSERT_NEAR (x, rx, 1e-6f) << c.name << " sample " << i;
        ASSERT_NEAR (y, ry, 1e-6f) << c.name << " sample " << i;
    }
}

const ChainCase kChainCases[] = {
    { "all_on_48k", 48000, 126, 0.5f, 0.7f, 0.45f, 0.65f, 0.75f, 0.6f, 0.6f },
    { "extremes_44k", 44100, 180, 1.0f, 1.0f, 0.6f, 0.65f, 0.25f, 0.6f, 1.0f },
    { "reverb_small_96k", 96000, 60, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.3f, 0.0f },
    { "echo_cut_22k", 22050, 60, 0.0f, 0.2f, 0.6f, 0.5f, 2.0f, 0.0f, 0.6f },
    // The echo alone: its returns are ducked although no reverb runs.
    { "echo_alone_48k", 48000, 120, 0.0f, 0.0f, 0.5f, 0.4f, 0.25f, 0.0f, 0.6f },
    // Reverb delays of a few dozen samples, shorter than the stretches the chain works in.
    { "short_lines_2k", 2000, 120, 0.3f, 0.5f, 0.4f, 0.5f, 0.5f, 0.7f, 0.0f },
};

// Names each instance after its case, so failures read as, for example,
// Patches/ChainMatchesTranscription.SampleForSample/all_on_48k.
INSTANTIATE_TEST_SUITE_P (Patches, ChainMatchesTranscription, ::testing::ValuesIn (kChainCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---- vector paths ------------------------------------------------------------------------

namespace fxk = slg4::fxkernel;
using slg4::cpu::Level;

// Compares bit patterns rather than values, so +0 and -0 count as different and a NaN can equal
// itself.
bool sameBits (float a, float b)
{
    uint32_t ua, ub;
    std::memcpy (&ua, &a, 4);
    std::memcpy (&ub, &b, 4);
    return ua == ub;
}

// For every length from 1 to kChunk, the AVX damping kernel must leave the same final damping
// state and the same outputs, bit for bit, as the portable one.
TEST (DampKernels, AvxGivesThePortableBitsForEveryLength)
{
    if (! leveltest::has (Level::avx))
        GTEST_SKIP() << "no AVX on this processor";

    // A fixed seed keeps the random taps, and so any failure, reproducible.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> any (-3.0f, 3.0f);
    // Per-line gains include 0 and 1 so that the multiply's edge values are covered too.
    const float gain[slg4::kReverbLines] = { 0.99f, 0.97f, 0.5f, 1.0f, 0.0f, 0.73f, 0.31f, 0.9f };
    for (int n = 1; n <= fxk::kChunk; ++n)
    {
        alignas (32) fxk::LineBlock taps, outPortable, outAvx;
        for (auto& line : taps)
            for (float& v : line)
                v = any (rng);
        // Only taps from index 0 to n - 1 take part, so the large value at n/2 always lies inside
        // the processed length.
        taps[3][n / 2] = 1e30f; // large values and signed zeros travel the same way
        taps[5][0] = -0.0f;
        float dampPortable[slg4::kReverbLines], dampAvx[slg4::kReverbLines];
        for (int k = 0; k < slg4::kReverbLines; ++k)
            dampPortable[k] = dampAvx[k] = any (rng);

        fxk::LineTaps from;
        for (int k = 0; k < slg4::kReverbLines; ++k)
            from[k] = taps[k];
        fxk::dampPortable (dampPortable, gain, from, outPortable, 0, n);
        fxk::dampAvx (dampAvx, gain, from, outAvx, n);
        for (int k = 0; k < slg4::kReverbLines; ++k)
        {
            ASSERT_TRUE (sameBits (dampPortable[k], dampAvx[k])) << "n " << n << " line " << k;
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (outPortable[k][i], outAvx[k][i]))
                    << "n " << n << " line " << k << " sample " << i;
        }
    }
}

// Gain 3.4 reaches the ±4 clamp at an input of 4/3.4 ≈ 1.17647; 1.1764705 and 1.1764706 lie on
// either side of it. A NaN in one output is accepted only if the other is NaN too.
TEST (SaturateKernels, AvxGivesThePortableBitsAtTheEdges)
{
    if (! leveltest::has (Level::avx))
        GTEST_SKIP() << "no AVX on this processor";

    // Around the clamp at +-4 (gain 3.4), zeros, huge values, infinities, NaN; lengths
    // that leave a remainder after the eight-sample registers.
    const float edges[] = { 0.0f,   -0.0f,    1.1764705f, 1.1764706f, -1.1764706f, 1e-30f, -1e-30f, 3e38f,
                            -3e38f, INFINITY, -INFINITY,  NAN,        0.3f,        -0.77f, 2.0f,    -1.2f,
                            1.0f,   0.5f,     -0.25f,     1e-3f,      4.0f,        -4.0f,  0.9f };
    constexpr int kCount = (int) std::size (edges);
    // Lengths 1, 7, 8 and 9 cover a single sample, less than one register, exactly one, and one
    // register plus a remainder; kCount, 23, covers several registers plus a remainder.
    for (int n : { 1, 7, 8, 9, kCount })
    {
        float portable[kCount], avx[kCount];
        std::copy (edges, edges + n, portable);
        std::copy (edges, edges + n, avx);
        fxk::saturatePortable (portable, n, 3.4f, 1.6f);
        fxk::saturateAvx (avx, n, 3.4f, 1.6f);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (sameBits (portable[i], avx[i]) || (std::isnan (portable[i]) && std::isnan (avx[i])))
                << "input " << edges[i];
    }
}

// Both output channels, plus every reverb line's contents after the run, laid end to end.
struct Rendered
{
    std::vector<float> left, right;
    std::vector<float> lines;
};

// The whole chain over two seconds in calls of changing length (single samples, odd
// lengths, more than one stretch), the reverb size moving between calls.
Rendered renderThrough (Level level, const ChainCase& c)
{
    // Holds the level in use for this whole render, then restores it on return.
    const slg4::cpu::ScopedCeiling ceiling (level);
    Patch p = patchOf (c);

    Prepared s (c.rate);
    const int total = (int) (2.0f * c.rate);
    Rendered r { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total), {} };
    for (int i = 0; i < total; ++i)
    {
        r.left[(size_t) i] = signal (i, 0);
        r.right[(size_t) i] = signal (i, 1);
    }
    // Call lengths repeat every eight calls, and the last call is cut to whatever remains of the
    // two seconds.
    const int lengths[] = { 1, 7, 64, 256, 1000, 33, 8, 129 };
    int call = 0;
    for (int i = 0; i < total; ++call)
    {
        const int n = std::min (lengths[call % 8], total - i);
        // Every fifth call, the size moves to revSize - 0.2, revSize or revSize + 0.2 by call % 3,
        // clamped to [0, 1]. For example, call 4 keeps revSize and call 9 lowers it by 0.2.
        if (call % 5 == 4)
            p.revSize = std::clamp (c.revSize + 0.2f * (float) (call % 3) - 0.2f, 0.0f, 1.0f);
        // Processes n samples in place, starting at offset i of both channel buffers.
        s.synth.fxBlock (p, c.bpm, r.left.data() + i, r.right.data() + i, n);
        i += n;
    }
    for (const auto& line : s.synth.revLine)
        r.lines.insert (r.lines.end(), line.begin(), line.end());
    return r;
}

class ChainPaths : public ::testing::TestWithParam<ChainCase>
{
};

// The AVX render must match the portable render bit for bit, in both outputs and in every reverb
// line's stored values.
TEST_P (ChainPaths, AvxGivesThePortableBitsSampleForSample)
{
    if (! leveltest::has (Level::avx))
        GTEST_SKIP() << "no AVX on this processor";
    const auto c = GetParam();
    const auto portable = renderThrough (Level::portable, c);
    const auto avx = renderThrough (Level::avx, c);
    for (size_t i = 0; i < portable.left.size(); ++i)
    {
        ASSERT_TRUE (sameBits (portable.left[i], avx.left[i])) << c.name << " sample " << i;
        ASSERT_TRUE (sameBits (portable.right[i], avx.right[i])) << c.name << " sample " << i;
    }
    ASSERT_EQ (portable.lines.size(), avx.lines.size());
    for (size_t i = 0; i < portable.lines.size(); ++i)
        ASSERT_TRUE (sameBits (portable.lines[i], avx.lines[i])) << c.name << " line value " << i;
}

INSTANTIATE_TEST_SUITE_P (Patches, ChainPaths, ::testing::ValuesIn (kChainCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// A stretch of any length gives what the same samples give one at a time.
TEST_P (ChainPaths, StretchesGiveWhatSingleSamplesGive)
{
    // Runs at the detected level with no ceiling held. Calls alternate between 300 and 64 samples
    // and are compared, bit for bit, with a second synth fed the same samples one at a time.
    const auto c = GetParam();
    Patch p = patchOf (c);

    Prepared single (c.rate), stretched (c.rate);
    const int total = (int) c.rate;
    std::vector<float> L ((size_t) total), R ((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        L[(size_t) i] = signal (i, 0);
        R[(size_t) i] = signal (i, 1);
    }
    for (int i = 0, call = 0; i < total; ++call)
    {
        const int n = std::min (call % 2 == 0 ? 300 : 64, total - i);
        stretched.synth.fxBlock (p, c.bpm, L.data() + i, R.data() + i, n);
        for (int j = i; j < i + n; ++j)
        {
            float x = signal (j, 0), y = signal (j, 1);
            slg4test::fxSample (single.synth, p, c.bpm, x, y);
            ASSERT_TRUE (sameBits (x, L[(size_t) j]) && sameBits (y, R[(size_t) j])) << c.name << " sample " << j;
        }
        i += n;
    }
}

// A synth that was never prepared has no lines: the effects that need them stay out,
// distortion, follower and clipper still run.
TEST (UnpreparedChain, SkipsTheEffectsThatNeedLines)
{
    // Every line-based effect is on here, so any of them running on an unprepared synth would make
    // the output differ from distortion alone.
    Patch every;
    every.dist = 0.5f;
    every.chorus = 0.7f;
    every.delayMix = 0.5f;
    every.revMix = 0.6f;
    Patch distOnly;
    distOnly.dist = 0.5f;

    Synth bare, reference;
    std::vector<float> L (300), R (300), refL (300), refR (300);
    for (int i = 0; i < 300; ++i)
    {
        // Doubling the signal drives it past 0.8 so the clipper takes part.
        L[(size_t) i] = refL[(size_t) i] = 2.0f * signal (i, 0);
        R[(size_t) i] = refR[(size_t) i] = 2.0f * signal (i, 1);
    }
    bare.fxBlock (every, 120, L.data(), R.data(), 300);
    reference.fxBlock (distOnly, 120, refL.data(), refR.data(), 300);
    EXPECT_EQ (L, refL);
    EXPECT_EQ (R, refR);
    EXPECT_EQ (bare.follower, reference.follower);
    // A non-zero follower shows it ran on the unprepared synth too.
    EXPECT_GT (bare.follower, 0.0f);
}

// ---- soft clipper and distortion -----------------------------------------------------

struct ClipCase
{
    float in, out, tolerance;
};

class SoftClipper : public ::testing::TestWithParam<ClipCase>
{
};

// Patch {} is used as the chain with every effect off. The right input is negated to check that
// the clipper is odd-symmetric.
TEST_P (SoftClipper, IsTheWholeChainWhenEveryEffectIsOff)
{
    const auto c = GetParam();
    Prepared s (48000);
    float x = c.in, y = -c.in;
    slg4test::fxSample (s.synth, Patch {}, 120, x, y);
    EXPECT_NEAR (x, c.out, c.tolerance);
    EXPECT_NEAR (y, -c.out, c.tolerance);
}

// An input of 2 gives 0.8 + 0.19·tanh(6.3), which is 0.99 to within the tolerance, and infinity
// gives exactly 0.8 + 0.19.
INSTANTIATE_TEST_SUITE_P (Values, SoftClipper,
                          ::testing::Values (ClipCase { 0.0f, 0.0f, 0.0f }, ClipCase { 0.31f, 0.31f, 0.0f },
                                             ClipCase { 0.8f, 0.8f, 0.0f },
                                             // just above the knee the slope is still 1
                                             ClipCase { 0.801f, 0.801f, 1e-6f }, ClipCase { 0.9f, 0.8916863f, 2e-6f },
                                             ClipCase { 2.0f, 0.99f, 2e-6f }, ClipCase { 1e30f, 0.99f, 1e-6f },
                                             ClipCase { INFINITY, 0.99f, 1e-6f }));

// Sweeps inputs from 0 to 50 in 0.01 steps through the clipper alone, checking the 0.99 bound and
// that the output never decreases.
TEST (SoftClipperBound, NeverExceedsItsCeilingAndStaysMonotonic)
{
    Prepared s (48000);
    float last = 0.0f;
    for (float in = 0.0f; in < 50.0f; in += 0.01f)
    {
        float x = in, y = 0.0f;
        slg4test::fxSample (s.synth, Patch {}, 120, x, y);
        ASSERT_LE (x, 0.99f);
        ASSERT_GE (x, last);
        last = x;
    }
}

struct DistCase
{
    float dist, in, out;
};

class Distortion : public ::testing::TestWithParam<DistCase>
{
};

TEST_P (Distortion, ReachesOneOverMakeupAtThreeAndSaturatesAtFour)
{
    const auto c = GetParam();
    Prepared s (48000);
    Patch p;
    p.dist = c.dist;
    float x = c.in, y = -c.in;
    slg4test::fxSample (s.synth, p, 120, x, y);
    EXPECT_NEAR (x, c.out, 1e-6f);
    EXPECT_NEAR (y, -c.out, 1e-6f);
}

// dist 0.5 gives G = 4, so 0.75 reaches c = 3, where the curve is 1 and the makeup is 1.75. For
// dist 1, an input of 100 clamps to 4, giving 172/171 over 2.5.
INSTANTIATE_TEST_SUITE_P (Values, Distortion,
                          ::testing::Values (DistCase { 1.0f, 3.0f / 7.0f, 0.4f },              // c = 3
                                             DistCase { 0.5f, 0.75f, 1.0f / 1.75f },            // c = 3
                                             DistCase { 1.0f, 100.0f, 172.0f / 171.0f / 2.5f }, // clamped at 4
                                             DistCase { 0.25f, 0.0f, 0.0f }));

// ---- echo ------------------------------------------------------------------------------

// Index of the largest magnitude in [from, to).
int peakAt (const std::vector<float>& v, int from, int to)
{
    // Uses a strict comparison, so the earliest index wins a tie.
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::fabs (v[(size_t) i]) > std::fabs (v[(size_t) best]))
            best = i;
    return best;
}

struct Impulse
{
    std::vector<float> left, right;
};

// Feeds a unit impulse in both channels and returns the chain's output.
Impulse impulseResponse (Synth& s, const Patch& p, float bpm, int length)
{
    // The impulse is 0.5 in both channels at sample 0, followed by silence.
    Impulse r { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    for (int i = 0; i < length; ++i)
    {
        float x = i == 0 ? 0.5f : 0.0f, y = x;
        slg4test::fxSample (s, p, bpm, x, y);
        r.left[(size_t) i] = x;
        r.right[(size_t) i] = y;
    }
    return r;
}

TEST (Echo, PingPongsAtTheTempoSyncedTime)
{
    Prepared s (48000);
    Patch p;
    p.delayMix = 0.5f;
    p.delayFb = 0.5f;
    p.delayTime = 0.75f; // at 120 bpm: 0.375 s = 18000 samples
    const auto r = impulseResponse (s.synth, p, 120, 60000);

    // Repeats land at 18000 on the left (first pass), 36000 on the right (fed from the left) and
    // about 54000 on the left again.
    EXPECT_EQ (peakAt (r.left, 1, 30000), 18000);
    EXPECT_EQ (peakAt (r.right, 1, 50000), 36000);
    // The third pass has been through three one-pole filters: its peak lags a little.
    EXPECT_NEAR (peakAt (r.left, 20000, 59000), 54000, 2);
    // The first repeat is on the left only, the second on the right only.
    EXPECT_GT (std::fabs (r.left[18000]), 0.1f);
    EXPECT_LT (std::fabs (r.right[18000]), 1e-3f);
    EXPECT_LT (std::fabs (r.left[36000]), 1e-3f);
    EXPECT_GT (std::fabs (r.right[36000]), 0.02f);
}

TEST (Echo, TooLongATimeIsCutToTheLine)
{
    Prepared s (48000);
    Patch p;
    p.delayMix = 0.5f;
    p.delayTime = 2.0f; // 3 s at 40 bpm: longer than the 2.1 s line
    const auto r = impulseResponse (s.synth, p, 40, 101000);
    // 2 beats at 40 bpm would be 144000 samples; it is cut to N - 1 = 100798 for the 100799-sample
    // line at 48 kHz.
    EXPECT_EQ (peakAt (r.left, 1, 101000), 100798);
}

TEST (Echo, FeedbackAboveItsLimitActsAsTheLimit)
{
    Patch limited, over;
    limited.delayMix = over.delayMix = 0.5f;
    limited.delayTime = over.delayTime = 0.25f;
    limited.delayFb = 0.65f;
    over.delayFb = 3.0f;
    Prepared a (48000), b (48000);
    const auto ra = impulseResponse (a.synth, limited, 180, 48000);
    const auto rb = impulseResponse (b.synth, over, 180, 48000);
    // The two responses are identical, so a feedback of 3.0 is fully replaced by the 0.65 cap.
    EXPECT_EQ (ra.left, rb.left);
    EXPECT_EQ (ra.right, rb.right);
}

TEST (Echo, ExtremeTemposStayInsideTheLine)
{
    // Covers zero, negative, tiny, huge, NaN and infinite tempos; each must still produce only
    // finite output.
    for (float bpm : { 0.0f, -120.0f, 1e-30f, 1e9f, NAN, INFINITY })
    {
        Prepared s (48000);
        Patch p;
        p.delayMix = 0.6f;
        const auto r = impulseResponse (s.synth, p, bpm, 2000);
        for (size_t i = 0; i < r.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (r.left[i]) && std::isfinite (r.right[i])) << bpm;
    }
}

// ---- frozen tails ------------------------------------------------------------------------

TEST (FrozenTails, EchoTurnedOffKeepsItsLineAndResumesWhereItStopped)
{
    Prepared s (48000);
    Patch on;
    on.delayMix = 0.5f;
    Patch off = on;
    off.delayMix = 0.0f;

    impulseResponse (s.synth, on, 120, 9000);
    // Copies of the echo lines, write position and left filter state, taken after 9000 samples
    // with the echo on.
    const auto lineL = s.synth.echoL;
    const auto lineR = s.synth.echoR;
    const int pos = s.synth.echoPos;
    const float lp = s.synth.echoLpL;

    // Silence for a while with the echo off: nothing moves.
    impulseResponse (s.synth, off, 120, 30000);
    // With the echo off, its line, position and filter state are left exactly as they were, even
    // though a new impulse arrives.
    EXPECT_EQ (s.synth.echoPos, pos);
    EXPECT_EQ (s.synth.echoL, lineL);
    EXPECT_EQ (s.synth.echoR, lineR);
    EXPECT_EQ (s.synth.echoLpL, lp);

    // Back on: the repeat still due after 18000 - 9000 samples arrives then.
    std::vector<float> left (12000);
    for (int i = 0; i < 12000; ++i)
    {
        float x = 0, y = 0;
        slg4test::fxSample (s.synth, on, 120, x, y);
        left[(size_t) i] = x;
    }
    // The repeat was due 18000 samples after the first impulse and 9000 had already run, so it
    // arrives 9000 samples after the echo is back on.
    EXPECT_EQ (peakAt (left, 0, 12000), 9000);
}

TEST (FrozenTails, ReverbTurnedOffKeepsItsTail)
{
    Prepared s (48000);
    Patch on;
    on.revMix = 0.5f;
    Patch off = on;
    off.revMix = 0.0f;

    impulseResponse (s.synth, on, 120, 6000);
    const auto line0 = s.synth.revLine[0];
    const int pos0 = s.synth.revPos[0];

    const auto silent = impulseResponse (s.synth, off, 120, 20000);
    EXPECT_EQ (s.synth.revLine[0], line0);
    EXPECT_EQ (s.synth.revPos[0], pos0);
    // No reverb output while it is off: the frozen tail is not heard.
    EXPECT_EQ (silent.left[19999], 0.0f);

    float x = 0, y = 0;
    slg4test::fxSample (s.synth, on, 120, x, y);
    // The first sample with the reverb back on already carries the kept tail.
    EXPECT_GT (std::fabs (x) + std::fabs (y), 1e-4f);
}

// ---- reverb --------------------------------------------------------------------------------

struct ReverbArrival
{
    float size;
    int left, right;
};

class ReverbLines : public ::testing::TestWithParam<ReverbArrival>
{
};

// The first reflection arrives after the shortest even (left) and odd (right) line.
TEST_P (ReverbLines, LengthsScaleWithSizePlusHalf)
{
    const auto c = GetParam();
    Prepared s (48000);
    Patch p;
    p.revMix = 0.5f;
    p.revSize = c.size;
    const auto r = impulseResponse (s.synth, p, 120, 4000);
    auto firstSound = [] (const std::vector<float>& v)
    {
        for (size_t i = 1; i < v.size(); ++i)
            if (v[i] != 0.0f)
                return (int) i;
        return -1;
    };
    // Output index 0 carries the dry impulse, so the search starts at 1 and finds the first sound
    // fed back from the lines.
    EXPECT_EQ (firstSound (r.left), c.left);
    EXPECT_EQ (firstSound (r.right), c.right);
}

// Arrivals are len = (size + 0.5)·base·48000, truncated. For example, at size 1 they are
// 1.5·0.0297·48000 = 2138.4 and 1.5·0.0371·48000 = 2671.2.
INSTANTIATE_TEST_SUITE_P (Sizes, ReverbLines,
                          ::testing::Values (ReverbArrival { 0.0f, 712, 890 }, ReverbArrival { 0.5f, 1425, 1780 },
                                             ReverbArrival { 1.0f, 2138, 2671 }));

// Level in dB of the output over 50 ms from `start` seconds.
double levelDb (const Impulse& r, double start, float rate)
{
    // Mean energy of both channels over 50 ms. The 1e-300 keeps the logarithm finite on silence.
    double e = 0;
    const int from = (int) (start * rate), to = from + (int) (0.05 * rate);
    for (int i = from; i < to; ++i)
        e += (double) r.left[(size_t) i] * r.left[(size_t) i] + (double) r.right[(size_t) i] * r.right[(size_t) i];
    return 10.0 * std::log10 (e / (to - from) + 1e-300);
}

struct DecayCase
{
    float size;
    double seconds60dB;
};

class ReverbDecay : public ::testing::TestWithParam<DecayCase>
{
};

// Late in the tail the slowest (lowest, least damped) modes decay at the line gains' rate:
// 60 dB in 1 + 4 x size seconds.
TEST_P (ReverbDecay, FallsSixtyDecibelsInOnePlusFourSizeSeconds)
{
    const auto c = GetParam();
    Prepared s (48000);
    Patch p;
    p.revMix = 0.6f;
    p.revSize = c.size;
    // Long enough to cover the second 50 ms window, which starts at 0.8 of the decay time.
    const auto r = impulseResponse (s.synth, p, 120, (int) (48000 * (0.6 + 0.9 * c.seconds60dB)));
    const double t1 = 0.4 * c.seconds60dB, t2 = 0.8 * c.seconds60dB;
    // Decay slope in dB per second, measured between 40 % and 80 % of the expected 60 dB time,
    // which must match within 20 %.
    const double perSecond = (levelDb (r, t1, 48000) - levelDb (r, t2, 48000)) / (t2 - t1);
    EXPECT_NEAR (perSecond, 60.0 / c.seconds60dB, 0.2 * 60.0 / c.seconds60dB);
}

INSTANTIATE_TEST_SUITE_P (Sizes, ReverbDecay,
                          ::testing::Values (DecayCase { 0.0f, 1.0 }, DecayCase { 0.5f, 3.0 },
                                             DecayCase { 1.0f, 5.0 }));

// ---- ducking and follower ------------------------------------------------------------------

TEST (Ducking, FullScaleDryDrivesTheFollowerTowardsOne)
{
    Prepared s (48000);
    for (int i = 0; i < 4000; ++i)
    {
        // Alternating ±1 in both channels makes |m| equal to 1 on every sample, so only the attack
        // branch runs, closing 1 % of the gap each time.
        float x = (i & 1) ? 1.0f : -1.0f, y = x;
        slg4test::fxSample (s.synth, Patch {}, 120, x, y);
    }
    EXPECT_NEAR (s.synth.follower, 1.0f, 1e-5f);

    // Slow release: 0.9997 per sample.
    for (int i = 0; i < 48000; ++i)
    {
        float x = 0, y = 0;
        slg4test::fxSample (s.synth, Patch {}, 120, x, y);
    }
    // After 48000 samples of pure release the follower is 0.9997^48000, about 6e-7.
    EXPECT_NEAR (s.synth.follower, std::pow (0.9997, 48000.0), 1e-4);
}

TEST (Ducking, FullFollowerLowersEchoAndReverbReturnsToOneSixth)
{
    Patch p;
    p.delayMix = 0.6f;
    p.revMix = 0.6f;
    p.delayTime = 0.25f;
    Prepared loud (48000), quiet (48000);
    // Both synths get the same 6000-sample history, so their lines and tails are identical before
    // the follower is forced.
    for (auto* s : { &loud.synth, &quiet.synth })
        impulseResponse (*s, p, 180, 6000);

    loud.synth.follower = 1.0f;
    quiet.synth.follower = 0.0f;
    for (int i = 0; i < 50; ++i)
    {
        float lx = 0, ly = 0, qx = 0, qy = 0;
        slg4test::fxSample (loud.synth, p, 180, lx, ly);
        slg4test::fxSample (quiet.synth, p, 180, qx, qy);
        ASSERT_GT (std::fabs (qx), 1e-5f);
        // With silent input the follower only decays, and it does so before the ducking factor is
        // taken. At sample i the loud synth is therefore ducked by 1/(1 + 5·0.9997^(i+1)), while
        // the quiet one stays at 1.
        EXPECT_NEAR (lx / qx, 1.0 / (1.0 + 5.0 * std::pow (0.9997, i + 1.0)), 1e-4) << i;
        EXPECT_NEAR (ly / qy, 1.0 / (1.0 + 5.0 * std::pow (0.9997, i + 1.0)), 1e-4) << i;
    }
}

// ---- chorus ------------------------------------------------------------------------------------

TEST (Chorus, TapsSweepInOppositeDirections)
{
    Prepared s (48000);
    Patch p;
    p.chorus = 1.0f;
    // Start where the modulation is at its top (s = 1): left 11 ms, right 5 ms.
    s.synth.chorusPhase = 0.25f - 0.5f / 48000.0f;
    // The phase is set so the first advance lands it on 0.25, where the sine is 1. The first left
    // output is 0.5 + (0 - 0.4·0.5) = 0.3, because the taps still read an empty line.
    const auto r = impulseResponse (s.synth, p, 120, 1000);

    // The dry path loses 0.4 of the mono sum at the impulse.
    EXPECT_NEAR (r.left[0], 0.5f - 0.4f * 0.5f, 1e-6f);
    EXPECT_NEAR (peakAt (r.left, 1, 1000), 528, 1);
    EXPECT_NEAR (peakAt (r.right, 1, 1000), 240, 1);
}

TEST (Chorus, KeepsItsHalfHertzRateOverALongRun)
{
    Prepared s (48000);
    Patch p;
    p.chorus = 0.5f;
    int wraps = 0, lastWrap = -1, period = 0;
    float last = s.synth.chorusPhase;
    // At 0.5 Hz the phase should wrap every 96000 samples, so about 50 wraps are expected in 100
    // s.
    const int total = 48000 * 100;
    for (int i = 0; i < total; ++i)
    {
        float x = 0, y = 0;
        slg4test::fxSample (s.synth, p, 120, x, y);
        if (s.synth.chorusPhase < last)
        {
            ++wraps;
            if (lastWrap >= 0)
                period = i - lastWrap;
            lastWrap = i;
        }
        last = s.synth.chorusPhase;
        ASSERT_TRUE (last >= 0.0f && last < 1.0f);
    }
    // Float accumulation of the phase shortens the period by about 0.1 %.
    EXPECT_NEAR (wraps, 50, 1);
    EXPECT_NEAR (period, 96000, 480);
}

TEST (Chorus, TurnedOffLeavesItsLineAndPhaseAlone)
{
    Prepared s (48000);
    Patch p;
    p.chorus = 0.8f;
    impulseResponse (s.synth, p, 120, 300);
    const auto line = s.synth.chorusLine;
    const float phase = s.synth.chorusPhase;
    p.chorus = 0.0f;
    // Turning the chorus off freezes its line and phase as they were after the first 300 samples.
    impulseResponse (s.synth, p, 120, 300);
    EXPECT_EQ (s.synth.chorusLine, line);
    EXPECT_EQ (s.synth.chorusPhase, phase);
}
} // namespace
