#pragma once

#include <cmath>

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter types of the layout, guarded against a non-finite value from outside
// (a host or a plugin wrapper hands its value straight to setValue). Such a value
// becomes the parameter's default inside that same call, so it never reaches the raw
// value that the patch is read from, nor the state block's number formatting.
//
// The framework's setValue is private; its protected valueChanged hook runs inside it,
// right after the value is stored, so the guard sits there and sets the default back
// through the public base interface.
namespace slg4
{
namespace detail
{
inline void replaceNonFiniteByDefault (juce::AudioProcessorParameter& p)
{
    if (! std::isfinite (p.getValue()))
        p.setValue (p.getDefaultValue()); // finite: the nested hook returns at once
}
} // namespace detail

struct FiniteParameterFloat : juce::AudioParameterFloat
{
    using juce::AudioParameterFloat::AudioParameterFloat;

protected:
    void valueChanged (float) override { detail::replaceNonFiniteByDefault (*this); }
};

struct FiniteParameterChoice : juce::AudioParameterChoice
{
    using juce::AudioParameterChoice::AudioParameterChoice;

protected:
    void valueChanged (int) override { detail::replaceNonFiniteByDefault (*this); }
};

struct FiniteParameterBool : juce::AudioParameterBool
{
    using juce::AudioParameterBool::AudioParameterBool;

protected:
    void valueChanged (bool) override { detail::replaceNonFiniteByDefault (*this); }
};
} // namespace slg4
