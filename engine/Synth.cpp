#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace slg4
{
namespace
{
// Line lengths are formed in single precision, as the rest of the engine computes.
size_t samplesFor (float seconds, float sampleRate) noexcept
{
    const float v = seconds * sampleRate;
    return v > 0.0f ? (size_t) v : 0;
}

void resizeCleared (std::vector<float>& line, size_t length) { line.assign (length, 0.0f); }
} // namespace

void Synth::prepare (float sampleRate, const std::vector<Table>* bank)
{
    sr = sampleRate;
    tables = bank;

    for (auto& v : voices)
    {
        v = std::make_unique<Voice>();
        v->sr = sr;
    }

    resizeCleared (echoL, samplesFor (2.1f, sr));
    resizeCleared (echoR, samplesFor (2.1f, sr));
    for (auto& line : revLine)
        resizeCleared (line, samplesFor (0.2f, sr) + 8);
    resizeCleared (chorusLine, samplesFor (0.05f, sr));

    // The chain starts from rest: cleared lines, write positions at their starts and
    // every filter state at 0, so that nothing left from before (a NaN included) survives.
    follower = 0.0f;
    sendLp = 0.0f;
    echoLpL = 0.0f;
    echoLpR = 0.0f;
    chorusPhase = 0.0f;
    echoPos = 0;
    chorusPos = 0;
    for (int k = 0; k < kReverbLines; ++k)
    {
        revDamp[k] = 0.0f;
        revPos[k] = 0;
    }

    // The reverb delays are limited by the line lengths just set.
    fxCacheSr = -1.0f;
}

void Synth::render (const Patch& p, float bpm, double beat, float* L, float* R, int n, bool positionMoves) noexcept
{
    if (n <= 0)
        return;

    std::fill (L, L + n, 0.0f);
    std::fill (R, R + n, 0.0f);

    // An unprepared synth has no voices and no lines: it stays silent.
    if (echoL.empty() || chorusLine.empty())
        return;

    // The sounding voices in index order, rendered together (same result as one by one).
    Voice* sounding[kNumVoices];
    int count = 0;
    for (auto& v : voices)
        if (v != nullptr && v->isActive())
            sounding[count++] = v.get();
    if (count > 0 && tables != nullptr)
        renderVoices (sounding, count, p, *tables, bpm, beat, modWheel, L, R, n, positionMoves);

    fxBlock (p, bpm, L, R, n);
}

void Synth::noteOn (const Patch& p, int note, float velocity) noexcept
{
    if (voices[0] == nullptr)
        return;

    int chosen = 0;
    if (! p.mono)
    {
        chosen = -1;
        for (int i = 0; i < kNumVoices && chosen < 0; ++i)
            if (! voices[i]->isActive())
                chosen = i;

        if (chosen < 0)
        {
            // Every voice busy (releasing ones too): take the oldest start, ties to the lower index.
            chosen = 0;
            for (int i = 1; i < kNumVoices; ++i)
                if (voices[i]->stamp < voices[chosen]->stamp)
                    chosen = i;
        }
    }

    const float glideFrom = (p.glide > 0.0f && lastHz > 0.0f) ? lastHz : 0.0f;
    ++noteCounter;

    Voice& v = *voices[chosen];
    v.start (p, note, velocity, glideFrom, noteCounter);
    lastHz = v.targetHz;
}

void Synth::noteOff (int note) noexcept
{
    for (auto& v : voices)
        if (v != nullptr && v->note == note && v->gate)
            v->release();
}
} // namespace slg4
