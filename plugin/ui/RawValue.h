#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

// A parameter's raw value, found by name once, so that the poll reads it on every tick
// without a look-up. Without a parameter (or a processor) it reads 0.
class RawValue
{
public:
    RawValue() = default;
    RawValue (const juce::AudioProcessorValueTreeState* apvts, juce::StringRef id)
        : value (apvts != nullptr ? apvts->getRawParameterValue (id) : nullptr)
    {
    }

    float load() const noexcept { return value != nullptr ? value->load() : 0.0f; }

private:
    std::atomic<float>* value = nullptr;
};
