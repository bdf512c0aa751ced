/*
 * Sends a sound through the instrument's own parameter ranges, so a measured patch holds only
 * values its parameters can take. Trims are applied first and snapped afterwards.
 */
#include "Played.h"

#include <stdexcept>

#include "FactoryList.h"
#include "PatchBinding.h"
#include "PluginProcessor.h"

namespace trims
{
// A whole processor is built only to read its layout. Parameters that are not ranged are left out,
// and legal throws for their ids.
ParameterRanges::ParameterRanges()
{
    SlingrevProcessor instrument;
    for (auto* parameter : instrument.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranges.emplace (ranged->paramID, ranged->getNormalisableRange());
}

float ParameterRanges::legal (const juce::String& id, float v) const
{
    const auto found = ranges.find (id);
    if (found == ranges.end())
        throw std::runtime_error ("no parameter " + id.toStdString());
    return found->second.snapToLegalValue (v);
}

slg4::Patch asParametersHoldIt (const slg4::Patch& p, const ParameterRanges& ranges)
{
    std::map<juce::String, float> values;
    // values.at throws std::out_of_range if readPatch asks for an id that writePatch never gave.
    slg4::writePatch (p, [&] (const juce::String& id, float v) { values[id] = ranges.legal (id, v); });
    slg4::Patch held = p;
    slg4::readPatch (held, [&] (const juce::String& id) { return values.at (id); });
    return held;
}

slg4::Patch trimmed (const slg4::Patch& generated, float levelMul, int toneStep, const ParameterRanges& ranges)
{
    auto p = generated;
    const auto& tone = slg4::kToneStep[toneStep];
    slg4::applyTrims (p, levelMul, tone.warmthAdd, tone.cutoffMul);
    return asParametersHoldIt (p, ranges);
}
} // namespace trims
