#pragma once

// The editor's sections, as the processor's randomiseSection and the panels' dice name
// them. The values are the sections' numbers in the editor, left to right and top to bottom.
namespace slg4
{
enum class Section
{
    oscA = 1, // oscillator A
    oscB,     // oscillator B with sub and noise
    filter,
    rhythm, // the three rhythm lanes
    lfo,    // the LFO shown
    mod,    // the sixteen modulation slots
    fx,     // the effects, without the output level
    env     // the envelope shown; its panel has no die
};
} // namespace slg4
