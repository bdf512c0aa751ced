#pragma once

#include <juce_core/juce_core.h>

// The drag description that a SourceTile gives and a ModKnob reads: "src:" followed by
// the source's engine index (0..17).
namespace sourcedrag
{
inline constexpr const char* kPrefix = "src:";

inline juce::String describe (int source) { return kPrefix + juce::String (source); }

// True for a source tile's description, whatever follows the prefix.
inline bool isSource (const juce::String& description) { return description.startsWith (kPrefix); }

// The source index in a description, or -1 when the text is not such a description.
inline int sourceOf (const juce::String& description)
{
    if (! isSource (description))
        return -1;

    const auto digits = description.fromFirstOccurrenceOf (kPrefix, false, false);
    if (digits.isEmpty() || digits.length() > 3 || ! digits.containsOnly ("0123456789"))
        return -1;

    return digits.getIntValue();
}
} // namespace sourcedrag
