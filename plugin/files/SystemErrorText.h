#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace slg4
{
// What the system says of an errno value, as every message of the application words it.
inline juce::String systemErrorText (int error) { return juce::String (std::strerror (error)); }
} // namespace slg4
