#pragma once

#include <cmath>

#include "PatchBinding.h"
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

// A count or choice as the binding reads it (toward zero), except that a value no
// parameter can hold (NaN, beyond +-2e9) is 0 rather than pinned, so that a view never
// lays out or loops over such a count.
inline int truncated (float v) noexcept
{
    constexpr float kLimit = 2.0e9f;
    return std::abs (v) < kLimit ? slg4::binding::truncated (v) : 0;
}
} // namespace uiparam
