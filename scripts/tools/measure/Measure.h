#pragma once

#include "Patch.h"
#include "Wavetable.h"

#include <functional>
#include <vector>

// Plays a fixed phrase with a patch through the engine and measures what comes out.
namespace trims
{
struct Measurement
{
    double loudness = 0.0;   // integrated, K-weighted and gated, in dB (LUFS)
    double brightness = 0.0; // RMS frequency of the mid signal, Hz
};

struct NoteEvent
{
    double seconds;
    int note;
    bool on;
};

// Notes in time order and how long to render them (with the tails of the last ones).
struct Phrase
{
    std::vector<NoteEvent> events;
    double seconds;
};

// The phrase the factory trims are measured with: four single notes over an octave and
// a half, then a held three-note chord and a tail long enough for releases and echoes.
const Phrase& trimsPhrase();

// One middle C held for 1.5 s, then half a second of its release.
const Phrase& heldNote();

Measurement measure (const slg4::Patch& p, const std::vector<slg4::Table>& bank, const Phrase& phrase = trimsPhrase());

// Measures patchOf(i) for i = 0..count-1 on a few threads; the result does not depend
// on the number of threads.
std::vector<Measurement> measureAll (int count, const std::function<slg4::Patch (int)>& patchOf,
                                     const std::vector<slg4::Table>& bank, int threads,
                                     const Phrase& phrase = trimsPhrase());
} // namespace trims
