/*
 * Writes plain-unit values into the processor's parameters, snapping each to its range first and
 * notifying the host; writeAll routes a whole patch through setParam.
 */
#include "PluginProcessor.h"

#include "ExactNormalised.h"
#include "PatchBinding.h"

void SlingrevProcessor::setParam (const juce::String& id, float value)
{
    auto* parameter = apvts.getParameter (id);
    // An unknown identifier or a NaN value leaves every parameter untouched.
    if (parameter == nullptr || std::isnan (value))
        return;

    const float legal = parameter->getNormalisableRange().snapToLegalValue (value);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (legal));
}

void SlingrevProcessor::restoreParam (juce::RangedAudioParameter& parameter, float value)
{
    const float legal = parameter.getNormalisableRange().snapToLegalValue (value);
    parameter.setValueNotifyingHost (slg4::exactNormalised (parameter, legal));
}

void SlingrevProcessor::writeAll (const slg4::Patch& p)
{
    slg4::writePatch (p, [this] (const juce::String& id, float value) { setParam (id, value); });
}
