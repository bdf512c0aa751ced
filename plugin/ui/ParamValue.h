#pragma once

#include <cmath>

#include "PluginProcessor.h"
#include "RawValue.h"

// How the editor's views and panels read a parameter's plain value on the message
// thread: straight from the processor's atomics, never through a listener. This looks
// the name up on every call; a reader on the poll or paint path keeps a RawValue.
namespace uiparam
{
// The value of parameter `id`; 0 without a processor or for an unknown id.
inline float value (const SlingrevProcessor* p, const juce::String& id)
{
    return RawValue (p != nullptr ? &p->apvts : nullptr, id).load();
}

// Toward zero, with values no int holds (and NaN) taken as 0.
inline int truncated (float v) noexcept
{
    constexpr float kLimit = 2.0e9f;
    return std::abs (v) < kLimit ? static_cast<int> (v) : 0;
}
} // namespace uiparam
