#include "Synth.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The master chain: distortion, chorus, ping-pong echo, eight-line reverb and a soft
// clipper, with echo and reverb ducked by a follower of the dry signal.
namespace slg4
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kReverbBase[kReverbLines] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                              0.0533f, 0.0617f, 0.0683f, 0.0797f };

// Integer part of a non-negative length, limited to 0..hi; NaN and negatives give 0.
inline int32_t lengthWithin (float v, int32_t hi) noexcept
{
    if (! (v > 0.0f))
        return 0;
    if (v >= (float) hi)
        return hi;
    return (int32_t) v;
}

inline float saturate (float v, float gain, float makeup) noexcept
{
    const float c = std::clamp (v * gain, -4.0f, 4.0f);
    return c * (27.0f + c * c) / (27.0f + 9.0f * c * c) / makeup;
}

// tanh for x >= 0 through one exponential: within one unit in the last place of the
// clipper's output of the library tanh, at a third of its cost (a loud mix clips at
// nearly every sample).
inline float tanhOfPositive (float x) noexcept
{
    const float e = std::exp (-2.0f * x);
    return (1.0f - e) / (1.0f + e);
}

inline float softClip (float v) noexcept
{
    const float a = std::fabs (v);
    if (a > 0.8f)
        return std::copysign (0.8f + 0.19f * tanhOfPositive ((a - 0.8f) / 0.19f), v);
    return v;
}

inline int32_t advance (int32_t pos, int32_t length) noexcept
{
    return pos + 1 < length ? pos + 1 : 0;
}

// A working copy of the chain: the settings that are constant for a stretch and the
// state, held apart from the synth so that writes into the delay lines do not force
// the synth's fields back to memory at every sample. Loaded before a stretch, stored
// back after it.
struct Chain
{
    // Settings.
    float sr, sendCoef;
    bool distOn, chorusOn, echoOn, reverbOn;
    float distGain, distMakeup, chorus, delayMix, feedback, revMix;
    int32_t echoDelay;
    int32_t revLen[kReverbLines];
    float revGain[kReverbLines];

    // State.
    float follower, sendLp, echoLpL, echoLpR, chorusPhase;
    float revDamp[kReverbLines];
    int32_t echoPos, chorusPos;
    int32_t revPos[kReverbLines];

    // Lines.
    float* echoL;
    float* echoR;
    int32_t echoLength;
    float* chorusLine;
    int32_t chorusLength;
    float* rev[kReverbLines];
    int32_t revLength[kReverbLines];

    Chain (Synth& s, const Patch& p, float bpm) noexcept
    {
        if (s.sr != s.fxCacheSr || p.revSize != s.fxCacheRevSize)
            s.updateFxCache (p.revSize);

        sr = s.sr;
        sendCoef = s.sendCoef;
        distOn = p.dist > 0.0f;
        chorusOn = p.chorus > 0.0f;
        echoOn = p.delayMix > 0.0f;
        reverbOn = p.revMix > 0.0f;
        distGain = 1.0f + 6.0f * p.dist;
        distMakeup = 1.0f + 1.5f * p.dist;
        chorus = p.chorus;
        delayMix = p.delayMix;
        feedback = std::clamp (p.delayFb, -0.65f, 0.65f);
        revMix = p.revMix;

        echoL = s.echoL.data();
        echoR = s.echoR.data();
        echoLength = (int32_t) s.echoL.size();
        chorusLine = s.chorusLine.data();
        chorusLength = (int32_t) s.chorusLine.size();
        // The echo time in samples: tempos and times that need more than the line are cut to it.
        echoDelay = std::max (lengthWithin (sr * p.delayTime * 60.0f / bpm, echoLength - 1), 1);

        follower = s.follower;
        sendLp = s.sendLp;
        echoLpL = s.echoLpL;
        echoLpR = s.echoLpR;
        chorusPhase = s.chorusPhase;
        echoPos = s.echoPos;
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
    }

    void storeInto (Synth& s) const noexcept
    {
        s.follower = follower;
        s.sendLp = sendLp;
        s.echoLpL = echoLpL;
        s.echoLpR = echoLpR;
        s.chorusPhase = chorusPhase;
        s.echoPos = echoPos;
        s.chorusPos = chorusPos;
        for (int k = 0; k < kReverbLines; ++k)
        {
            s.revDamp[k] = revDamp[k];
            s.revPos[k] = revPos[k];
        }
    }

    // Linear read of the chorus line `delaySeconds` behind the write position.
    float chorusTap (float delaySeconds) const noexcept
    {
        float pos = (float) chorusPos - delaySeconds * sr;
        while (pos < 0.0f)
            pos += (float) chorusLength;
        const auto p0 = (int32_t) pos;
        const float fr = pos - (float) p0;
        // p0 lies in 0..n (n when rounding lands on the length): wrap without dividing.
        const int32_t i0 = p0 >= chorusLength ? p0 - chorusLength : p0;
        const int32_t i1 = i0 + 1 >= chorusLength ? i0 + 1 - chorusLength : i0 + 1;
        return chorusLine[i0] * (1.0f - fr) + chorusLine[i1] * fr;
    }

    // Inlined into the block loop: a call per sample costs more than some of the stages.
    __attribute__ ((always_inline)) void process (float& x, float& y) noexcept
    {
        // 1. Distortion.
        if (distOn)
        {
            x = saturate (x, distGain, distMakeup);
            y = saturate (y, distGain, distMakeup);
        }

        // 2, 3. Dry mono and its envelope follower (fast attack, slow release).
        const float m = (x + y) * 0.5f;
        const float am = std::fabs (m);
        if (follower < am)
            follower += (am - follower) * 0.01f;
        else
            follower *= 0.9997f;

        // 4. Chorus: two taps swept in opposite directions around 8 ms.
        if (chorusOn)
        {
            chorusLine[chorusPos] = m;
            chorusPhase += 0.5f / sr;
            if (chorusPhase >= 1.0f)
                chorusPhase -= 1.0f;
            const float s = std::sin (kTwoPi * chorusPhase);
            x += chorus * (chorusTap (0.008f + 0.003f * s) - 0.4f * m);
            y += chorus * (chorusTap (0.008f - 0.003f * s) - 0.4f * m);
            chorusPos = advance (chorusPos, chorusLength);
        }

        // 5. Ducking of the effect returns (read by echo and reverb only).
        const float duck = echoOn || reverbOn ? 1.0f / (1.0f + 5.0f * follower) : 1.0f;

        // 6. Send: the dry mono without its lowest content.
        sendLp += sendCoef * (m - sendLp);
        const float h = m - sendLp;

        // 7. Ping-pong echo: the input enters the left line, each line feeds the other.
        if (echoOn)
        {
            int32_t r = echoPos - echoDelay;
            if (r < 0)
                r += echoLength;
            echoLpL = 0.4f * echoLpL + 0.6f * echoL[r];
            echoLpR = 0.4f * echoLpR + 0.6f * echoR[r];
            echoL[echoPos] = h + feedback * echoLpR;
            echoR[echoPos] = feedback * echoLpL;
            echoPos = advance (echoPos, echoLength);
            x += echoLpL * delayMix * duck;
            y += echoLpR * delayMix * duck;
        }

        // 8. Reverb: eight damped lines through a Householder feedback matrix.
        if (reverbOn)
            reverb (h, duck, x, y);

        // 9. Soft clipper.
        x = softClip (x);
        y = softClip (y);
    }

#if defined(__SSE2__)
    // The reverb's lines four at a time: the same operations in the same order for each
    // line, the sums over the lines in line order.
    void reverb (float h, float duck, float& x, float& y) noexcept
    {
        static_assert (kReverbLines == 8, "two registers of four lines");
        alignas (16) int32_t r[kReverbLines];
        alignas (16) float tap[kReverbLines];
        alignas (16) float o[kReverbLines];
        alignas (16) float w[kReverbLines];
        for (int q = 0; q < kReverbLines; q += 4)
        {
            __m128i at = _mm_sub_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (revPos + q)),
                                        _mm_loadu_si128 (reinterpret_cast<const __m128i*> (revLen + q)));
            at = _mm_add_epi32 (at, _mm_and_si128 (_mm_cmplt_epi32 (at, _mm_setzero_si128()),
                                                   _mm_loadu_si128 (reinterpret_cast<const __m128i*> (revLength + q))));
            _mm_store_si128 (reinterpret_cast<__m128i*> (r + q), at);
        }
        for (int k = 0; k < kReverbLines; ++k)
            tap[k] = rev[k][r[k]];
        float sum = 0.0f;
        for (int q = 0; q < kReverbLines; q += 4)
        {
            const __m128 damp = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.4f), _mm_loadu_ps (revDamp + q)),
                                            _mm_mul_ps (_mm_set1_ps (0.6f), _mm_load_ps (tap + q)));
            _mm_storeu_ps (revDamp + q, damp);
            _mm_store_ps (o + q, _mm_mul_ps (damp, _mm_loadu_ps (revGain + q)));
        }
        for (int k = 0; k < kReverbLines; ++k)
            sum += o[k];
        sum /= 4.0f;
        const __m128 feed = _mm_mul_ps (_mm_set1_ps (h), _mm_setr_ps (-0.3f, 0.3f, -0.3f, 0.3f));
        for (int q = 0; q < kReverbLines; q += 4)
            _mm_store_ps (w + q, _mm_add_ps (_mm_sub_ps (_mm_load_ps (o + q), _mm_set1_ps (sum)), feed));
        for (int k = 0; k < kReverbLines; ++k)
            rev[k][revPos[k]] = w[k];
        for (int q = 0; q < kReverbLines; q += 4)
        {
            const __m128i next = _mm_add_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (revPos + q)), _mm_set1_epi32 (1));
            const __m128i within = _mm_cmplt_epi32 (next, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (revLength + q)));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (revPos + q), _mm_and_si128 (next, within));
        }
        x += 0.5f * (o[0] + o[2] + o[4] + o[6]) * revMix * duck;
        y += 0.5f * (o[1] + o[3] + o[5] + o[7]) * revMix * duck;
    }
#else
    void reverb (float h, float duck, float& x, float& y) noexcept
    {
        {
            float o[kReverbLines];
            float sum = 0.0f;
            for (int k = 0; k < kReverbLines; ++k)
            {
                int32_t r = revPos[k] - revLen[k];
                if (r < 0)
                    r += revLength[k];
                revDamp[k] = 0.4f * revDamp[k] + 0.6f * rev[k][r];
                o[k] = revDamp[k] * revGain[k];
                sum += o[k];
            }
            sum /= 4.0f;
            for (int k = 0; k < kReverbLines; ++k)
            {
                rev[k][revPos[k]] = o[k] - sum + h * ((k & 1) == 0 ? -0.3f : 0.3f);
                revPos[k] = advance (revPos[k], revLength[k]);
            }
            x += 0.5f * (o[0] + o[2] + o[4] + o[6]) * revMix * duck;
            y += 0.5f * (o[1] + o[3] + o[5] + o[7]) * revMix * duck;
        }
    }
#endif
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

void Synth::fx (const Patch& p, float bpm, float& x, float& y) noexcept
{
    Chain chain (*this, p, bpm);
    chain.process (x, y);
    chain.storeInto (*this);
}

void Synth::fxBlock (const Patch& p, float bpm, float* L, float* R, int n) noexcept
{
    Chain chain (*this, p, bpm);
    for (int i = 0; i < n; ++i)
        chain.process (L[i], R[i]);
    chain.storeInto (*this);
}
} // namespace slg4
