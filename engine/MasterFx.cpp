#include "Synth.h"

#include <algorithm>
#include <cmath>

#include "InstructionSets.h"
#include "MasterFx.h"
#include "MasterFxLanes.h"

// The master chain: distortion, chorus, ping-pong echo, eight-line reverb and a soft
// clipper, with echo and reverb ducked by a follower of the dry signal.
namespace slg4
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kReverbBase[kReverbLines] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f, 0.0533f, 0.0617f, 0.0683f, 0.0797f };

// Integer part of a non-negative length, limited to 0..hi; NaN and negatives give 0.
inline int32_t lengthWithin (float v, int32_t hi) noexcept
{
    if (! (v > 0.0f))
        return 0;
    if (v >= (float) hi)
        return hi;
    return (int32_t) v;
}

inline int32_t advance (int32_t pos, int32_t length) noexcept { return pos + 1 < length ? pos + 1 : 0; }

// A working copy of the chain: the settings that are constant for a stretch and the
// state, held apart from the synth so that writes into the delay lines do not force
// the synth's fields back to memory at every sample. Loaded before a stretch, stored
// back after it.
struct Chain
{
    // Settings.
    float sr;
    bool distOn, chorusOn, echoOn, reverbOn;
    float distGain, distMakeup, chorus, delayMix, revMix;
    int32_t revLen[kReverbLines];
    float revGain[kReverbLines];

    // The follower, send and echo: settings, state and lines.
    fxkernel::Serial serial;

    // State.
    float chorusPhase;
    float revDamp[kReverbLines];
    int32_t chorusPos;
    int32_t revPos[kReverbLines];

    // Lines.
    float* chorusLine;
    int32_t chorusLength;
    float* rev[kReverbLines];
    int32_t revLength[kReverbLines];
    int revChunk, chorusChunk;

    Chain (Synth& s, const Patch& p, float bpm) noexcept
    {
        if (s.sr != s.fxCacheSr || p.revSize != s.fxCacheRevSize)
            s.updateFxCache (p.revSize);

        sr = s.sr;
        serial.sendCoef = s.sendCoef;
        distOn = p.dist > 0.0f;
        chorusOn = p.chorus > 0.0f;
        echoOn = p.delayMix > 0.0f;
        reverbOn = p.revMix > 0.0f;
        distGain = 1.0f + 6.0f * p.dist;
        distMakeup = 1.0f + 1.5f * p.dist;
        serial.distHere = false;
        serial.distGain = distGain;
        serial.distMakeup = distMakeup;
        chorus = p.chorus;
        delayMix = p.delayMix;
        serial.feedback = std::clamp (p.delayFb, -0.65f, 0.65f);
        revMix = p.revMix;

        serial.echoL = s.echoL.data();
        serial.echoR = s.echoR.data();
        serial.echoLength = (int32_t) s.echoL.size();
        chorusLine = s.chorusLine.data();
        chorusLength = (int32_t) s.chorusLine.size();
        // The echo time in samples: tempos and times that need more than the line are cut to it.
        serial.echoDelay = std::max (lengthWithin (sr * p.delayTime * 60.0f / bpm, serial.echoLength - 1), 1);

        serial.follower = s.follower;
        serial.sendLp = s.sendLp;
        serial.echoLpL = s.echoLpL;
        serial.echoLpR = s.echoLpR;
        serial.echoPos = s.echoPos;
        chorusPhase = s.chorusPhase;
        chorusPos = s.chorusPos;
        for (int k = 0; k < kReverbLines; ++k)
        {
            revLen[k] = s.revLen[k];
            revGain[k] = s.revGain[k];
            revDamp[k] = s.revDamp[k];
            revPos[k] = s.revPos[k];
            rev[k] = s.revLine[k].data();
            revLength[k] = (int32_t) s.revLine[k].size();
        }

        // An unprepared synth has no lines: the stages that need them stay off.
        chorusOn = chorusOn && chorusLength > 0;
        echoOn = echoOn && serial.echoLength > 0;
        for (int k = 0; k < kReverbLines; ++k)
            reverbOn = reverbOn && revLength[k] > 0;

        // The chorus writes a stretch's input before its taps read: its taps lie 5 to 11 ms
        // behind the write position (here with a margin), so they must not reach the
        // stretch from either side. One sample at a time is the plain order.
        static_assert (0.0049f < fxkernel::kChorusCentre - fxkernel::kChorusSwing
                       && 0.0111f > fxkernel::kChorusCentre + fxkernel::kChorusSwing);
        chorusChunk =
            std::min ({ fxkernel::kChunk, (int) (0.0049f * sr) - 3, chorusLength - (int) (0.0111f * sr) - 3 });
        chorusChunk = std::max (chorusChunk, 1);

        // The reverb runs in stretches no longer than any line nor any non-zero delay: a
        // tap then never reads a value written in its own stretch.
        revChunk = fxkernel::kChunk;
        for (int k = 0; k < kReverbLines; ++k)
        {
            revChunk = std::min (revChunk, (int) revLength[k]);
            if (revLen[k] > 0)
                revChunk = std::min (revChunk, (int) revLen[k]);
        }
    }

    void storeInto (Synth& s) const noexcept
    {
        s.follower = serial.follower;
        s.sendLp = serial.sendLp;
        s.echoLpL = serial.echoLpL;
        s.echoLpR = serial.echoLpR;
        s.echoPos = serial.echoPos;
        s.chorusPhase = chorusPhase;
        s.chorusPos = chorusPos;
        for (int k = 0; k < kReverbLines; ++k)
        {
            s.revDamp[k] = revDamp[k];
            s.revPos[k] = revPos[k];
        }
    }

    // Up to kChunk samples, stage by stage: each stage keeps its own order of operations
    // and its state, and a stage's loop carries only its own short chains, so that the
    // processor overlaps samples instead of waiting on one long chain per sample.
    void process (float* L, float* R, int n) noexcept
    {
        alignas (32) float m[fxkernel::kChunk];
        alignas (32) float h[fxkernel::kChunk];
        alignas (32) float duck[fxkernel::kChunk];
        alignas (32) float echoOutL[fxkernel::kChunk];
        alignas (32) float echoOutR[fxkernel::kChunk];

        // The form of every stage below, from the level in use.
        const bool avx = cpu::active() >= cpu::Level::avx;

        // 1. Distortion (in the serial loop on the portable path).
        serial.distHere = distOn && ! avx;
        if (distOn && avx)
            for (float* side : { L, R })
                fxkernel::saturateAvx (side, n, distGain, distMakeup);

        // 2, 3, 6, 7. Dry mono, its envelope follower, the send and the echo; with no
        // effect after them, the soft clipper too.
        serial.m = m;
        serial.follow = duck;
        serial.h = h;
        serial.echoOutL = echoOutL;
        serial.echoOutR = echoOutR;
        if (! (chorusOn || echoOn || reverbOn))
        {
            if (serial.distHere)
                serialAndClip<true> (L, R, n);
            else
                serialAndClip<false> (L, R, n);
            return;
        }

        // With the reverb's taps all read from earlier stretches, its damping filters join
        // the loop.
        alignas (32) fxkernel::LineBlock wrapped;
        alignas (32) fxkernel::LineBlock o;
        fxkernel::LineTaps taps;
        const bool joined = reverbOn && n <= revChunk;
        if (joined)
        {
            gatherTaps (taps, wrapped, n);
            if (avx)
                fxkernel::serialDampAvx (echoOn, serial, L, R, revDamp, revGain, taps, o, n);
            else
                fxkernel::serialDampPortable (echoOn, serial, L, R, revDamp, revGain, taps, o, 0, n);
        }
        else
        {
            if (echoOn)
                serial.distHere ? serialOnly<true, true> (L, R, n) : serialOnly<true, false> (L, R, n);
            else
                serial.distHere ? serialOnly<false, true> (L, R, n) : serialOnly<false, false> (L, R, n);
        }

        // 4. Chorus: two taps swept in opposite directions around 8 ms.
        if (chorusOn)
            chorusStage (m, L, R, n, avx);

        // 5, 7, 8. Ducking (duck holds the follower until here), the echo's returns and the
        // reverb's matrix, new values and returns, in one pass.
        if (joined)
        {
            mixReturns (L, R, duck, echoOutL, echoOutR, h, o, wrapped, n, avx);
        }
        else if (reverbOn)
        {
            // Short reverb lines: stretch by stretch, each reading what the one before wrote.
            for (int from = 0; from < n; from += revChunk)
            {
                const int count = std::min (revChunk, n - from);
                gatherTaps (taps, wrapped, count);
                if (avx)
                    fxkernel::dampAvx (revDamp, revGain, taps, o, count);
                else
                    fxkernel::dampPortable (revDamp, revGain, taps, o, 0, count);
                mixReturns (L + from, R + from, duck + from, echoOutL + from, echoOutR + from, h + from, o, wrapped,
                            count, avx);
            }
        }
        else if (echoOn)
        {
            const fxkernel::Returns echoOnly { duck, true, echoOutL, echoOutR, delayMix, false, &o, {}, h, revMix };
            if (avx)
                fxkernel::returnsAvx (echoOnly, L, R, n);
            else
                fxkernel::returnsPortable (echoOnly, L, R, 0, n);
        }

        // 9. Soft clipper.
        for (float* side : { L, R })
        {
            if (avx)
                fxkernel::softClipAvx (side, n);
            else
                fxkernel::softClipPortable (side, n);
        }
    }

    template <bool Dist>
    void serialAndClip (float* L, float* R, int n) noexcept
    {
        fxkernel::Serial local = serial;
        for (int i = 0; i < n; ++i)
        {
            fxkernel::serialSample<false, false, Dist> (local, L, R, i);
            // The clipper leaves samples within the knee as they are.
            if (std::fabs (L[i]) > fxkernel::kClipKnee || std::fabs (R[i]) > fxkernel::kClipKnee)
                clipPair (L + i, R + i);
        }
        serial = local;
    }

    __attribute__ ((noinline, cold)) static void clipPair (float* x, float* y) noexcept
    {
        *x = fxkernel::softClip (*x);
        *y = fxkernel::softClip (*y);
    }

    template <bool Echo, bool Dist>
    void serialOnly (float* L, float* R, int n) noexcept
    {
        fxkernel::Serial local = serial;
        for (int i = 0; i < n; ++i)
            fxkernel::serialSample<Echo, true, Dist> (local, L, R, i);
        serial = local;
    }

    void chorusStage (const float* m, float* L, float* R, int n, bool avx) noexcept
    {
        // The sweep first: the library sine is the dearest step, and its calls overlap
        // when nothing waits on them.
        alignas (32) float sweep[fxkernel::kChunk];
        const float step = fxkernel::kChorusRate / sr;
        float phase = chorusPhase;
        for (int i = 0; i < n; ++i)
        {
            phase += step;
            if (phase >= 1.0f)
                phase -= 1.0f;
            sweep[i] = std::sin (kTwoPi * phase);
        }
        chorusPhase = phase;

        for (int from = 0; from < n; from += chorusChunk)
        {
            const int count = std::min (chorusChunk, n - from);
            writeLine (chorusLine, chorusLength, chorusPos, m + from, count);
            const fxkernel::ChorusTaps taps { chorusLine, chorusLength, chorusPos, sr, chorus };
            if (avx)
                fxkernel::chorusTapsAvx (taps, m + from, sweep + from, L + from, R + from, count);
            else
                fxkernel::chorusTapsPortable (taps, m + from, sweep + from, L + from, R + from, count);
            chorusPos += count;
            if (chorusPos >= chorusLength)
                chorusPos -= chorusLength;
        }
    }

    // n consecutive values of a line from pos on, wrapping at its end.
    static void readLine (const float* line, int32_t length, int32_t pos, float* to, int n) noexcept
    {
        const int first = std::min (n, (int) (length - pos));
        std::copy (line + pos, line + pos + first, to);
        std::copy (line, line + (n - first), to + first);
    }

    static void writeLine (float* line, int32_t length, int32_t pos, const float* from, int n) noexcept
    {
        const int first = std::min (n, (int) (length - pos));
        std::copy (from, from + first, line + pos);
        std::copy (from + first, from + n, line);
    }

    // The reverb: eight damped lines through a Householder feedback matrix, in stretches
    // of n <= revChunk samples. No tap read in a stretch is written in it, so all taps
    // are read first (straight from the lines, through a copy only where a line wraps)
    // and all writes made last.
    void gatherTaps (fxkernel::LineTaps& taps, fxkernel::LineBlock& wrapped, int n) const noexcept
    {
        for (int k = 0; k < kReverbLines; ++k)
        {
            int32_t r = revPos[k] - revLen[k];
            if (r < 0)
                r += revLength[k];
            if (r + n <= revLength[k])
            {
                taps[k] = rev[k] + r;
            }
            else
            {
                readLine (rev[k], revLength[k], r, wrapped[k], n);
                taps[k] = wrapped[k];
            }
        }
    }

    // The returns of n samples with the reverb on (its damping filters' outputs in o).
    void mixReturns (float* L, float* R, float* duck, const float* echoOutL, const float* echoOutR, const float* h,
                     const fxkernel::LineBlock& o, fxkernel::LineBlock& spare, int n, bool avx) noexcept
    {
        fxkernel::Returns r { duck, echoOn, echoOutL, echoOutR, delayMix, true, &o, {}, h, revMix };
        reverbTargets (r.to, spare, n);
        if (avx)
            fxkernel::returnsAvx (r, L, R, n);
        else
            fxkernel::returnsPortable (r, L, R, 0, n);
        reverbWritten (spare, n);
    }

    // Where each line's new values go: straight into the line, or into `spare` where
    // the line wraps within the stretch.
    void reverbTargets (float* (&to)[kReverbLines], fxkernel::LineBlock& spare, int n) const noexcept
    {
        for (int k = 0; k < kReverbLines; ++k)
            to[k] = revPos[k] + n <= revLength[k] ? rev[k] + revPos[k] : spare[k];
    }

    // The spare values into the wrapping lines; the write positions move on.
    void reverbWritten (const fxkernel::LineBlock& spare, int n) noexcept
    {
        for (int k = 0; k < kReverbLines; ++k)
        {
            if (revPos[k] + n > revLength[k])
                writeLine (rev[k], revLength[k], revPos[k], spare[k], n);
            revPos[k] += n;
            if (revPos[k] >= revLength[k])
                revPos[k] -= revLength[k];
        }
    }
};
} // namespace

void Synth::updateFxCache (float revSize) noexcept
{
    fxCacheSr = sr;
    fxCacheRevSize = revSize;
    // Below about 1.26 kHz the coefficient passes 1 and the one-pole filter would ring
    // or grow; at 1 it follows its input (the send then carries nothing).
    sendCoef = std::min (kTwoPi * 200.0f / sr, 1.0f);

    for (int k = 0; k < kReverbLines; ++k)
    {
        const auto lineLength = (int32_t) revLine[k].size();
        const int32_t len = lengthWithin ((revSize + 0.5f) * kReverbBase[k] * sr, std::max (lineLength - 2, 0));
        float g = std::pow (10.0f, -3.0f * (float) len / sr / (4.0f * revSize + 1.0f));
        // Sizes below the control's range must not turn the loop into an amplifier.
        if (! (g <= 1.0f))
            g = 1.0f;
        revLen[k] = len;
        revGain[k] = g;
    }
}

void Synth::fxBlock (const Patch& p, float bpm, float* L, float* R, int n) noexcept
{
    Chain chain (*this, p, bpm);
    for (int from = 0; from < n; from += fxkernel::kChunk)
        chain.process (L + from, R + from, std::min (fxkernel::kChunk, n - from));
    chain.storeInto (*this);
}

namespace fxkernel
{
void saturatePortable (float* v, int n, float gain, float makeup) noexcept
{
    for (int i = 0; i < n; ++i)
        v[i] = distort (v[i], gain, makeup);
}

void returnsPortable (const Returns& r, float* L, float* R, int from, int n) noexcept
{
    for (int i = from; i < from + n; ++i)
        returnsAt<float> (r, L, R, i);
}

void softClipPortable (float* v, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        v[i] = softClip (v[i]);
}

void chorusTapsPortable (const ChorusTaps& c, const float* m, const float* sweep, float* L, float* R, int n) noexcept
{
    int32_t pos = c.pos;
    for (int i = 0; i < n; ++i)
    {
        L[i] += chorusWet (chorusTap (c.line, c.length, pos, chorusDelayLeft (sweep[i]), c.sr), m[i], c.depth);
        R[i] += chorusWet (chorusTap (c.line, c.length, pos, chorusDelayRight (sweep[i]), c.sr), m[i], c.depth);
        pos = advance (pos, c.length);
    }
}

void dampPortable (float* damp, const float* gain, const LineTaps& taps, LineBlock& out, int from, int n) noexcept
{
    float d[kReverbLines], g[kReverbLines];
    std::copy (damp, damp + kReverbLines, d);
    std::copy (gain, gain + kReverbLines, g);
    for (int i = from; i < from + n; ++i)
        for (int k = 0; k < kReverbLines; ++k)
            out[k][i] = dampLines (d[k], taps[k][i], g[k]);
    std::copy (d, d + kReverbLines, damp);
}

namespace
{
template <bool Echo, bool Dist>
void serialDampLoop (Serial& serial, float* L, float* R, float* damp, const float* gain, const LineTaps& taps,
                     LineBlock& out, int from, int n) noexcept
{
    // The filter states in locals too, where the compiler can hold them in registers.
    Serial s = serial;
    float d[kReverbLines], g[kReverbLines];
    std::copy (damp, damp + kReverbLines, d);
    std::copy (gain, gain + kReverbLines, g);
    for (int i = from; i < from + n; ++i)
    {
        serialSample<Echo, true, Dist> (s, L, R, i);
        for (int k = 0; k < kReverbLines; ++k)
            out[k][i] = dampLines (d[k], taps[k][i], g[k]);
    }
    std::copy (d, d + kReverbLines, damp);
    serial = s;
}
} // namespace

void serialDampPortable (bool echo, Serial& serial, float* L, float* R, float* damp, const float* gain,
                         const LineTaps& taps, LineBlock& out, int from, int n) noexcept
{
    if (echo)
        (serial.distHere ? serialDampLoop<true, true> : serialDampLoop<true, false>) (serial, L, R, damp, gain, taps,
                                                                                      out, from, n);
    else
        (serial.distHere ? serialDampLoop<false, true> : serialDampLoop<false, false>) (serial, L, R, damp, gain, taps,
                                                                                        out, from, n);
}
} // namespace fxkernel
} // namespace slg4
