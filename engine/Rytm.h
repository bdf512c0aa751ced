#pragma once

#include <cstdint>

#include "Patch.h"

// Euclidean rhythm generators: a pure function of the settings and the song position.
namespace slg4
{
// Value 0..1 of rhythm generator `index` at song position `beat`: 1 at the start of
// each hit step, decaying with the generator's decay time.
float euValue (const EuP& e, int index, double beat, float bpm, float magi);

// The search for a generator's last hit, kept with the step it was made for: the
// positions of a render call's control ticks mostly fall in the same step.
struct EuHitMemo
{
    int64_t step = 0;
    int64_t hit = 0;
    bool found = false;
    bool known = false;
};

// euValue, taking the hit search from `memo` when made for the same step. Every call with
// one memo must pass the same e, index and magi (a render call's patch does not change).
float euValue (const EuP& e, int index, double beat, float bpm, float magi, EuHitMemo& memo);

// The per-bar variation shared by the sound and the editor's rhythm lanes: for
// generator `index` and bar number `bar` (taken modulo 2^32), rot and hits are
// changed in place when magi wins the bar's draw. Hits are not limited here.
void applyBarVariation (int index, uint32_t bar, float magi, int& rot, int& hits) noexcept;
} // namespace slg4
