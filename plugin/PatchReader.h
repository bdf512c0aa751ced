#pragma once

#include <atomic>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "PatchBinding.h"

// readPatch over the parameters' raw values without a look-up by name on each read:
// the values are found once, in the order readPatch asks for them. The identifiers in
// ParamIds.h live for the whole process, so each is known by the address of its text.
namespace slg4
{
class PatchReader
{
public:
    explicit PatchReader (juce::AudioProcessorValueTreeState& apvts)
    {
        // Every slot answered as having a source, so that all identifiers are recorded.
        Patch scratch;
        readPatch (scratch,
                   [this, &apvts] (const auto& id)
                   {
                       entries.push_back ({ keyOf (id), apvts.getRawParameterValue (id) });
                       return 1.0f;
                   });
    }

    // Fills p as readPatch with each identifier's raw value (0 for an identifier without
    // a parameter). Never allocates: the patch's mod list keeps its storage.
    void read (Patch& p) const
    {
        size_t next = 0;
        readPatch (p,
                   [this, &next] (const auto& id)
                   {
                       // The asked identifiers are the recorded ones in order, some slots' details skipped.
                       const auto key = keyOf (id);
                       const auto found = find (key, next);
                       if (found == entries.size())
                           return 0.0f;
                       next = found + 1;
                       const auto* value = entries[found].value;
                       return value != nullptr ? value->load() : 0.0f;
                   });
    }

private:
    struct Entry
    {
        const void* key;
        std::atomic<float>* value;
    };
    std::vector<Entry> entries;

    static const void* keyOf (const juce::String& id) noexcept { return id.getCharPointer().getAddress(); }
    static const void* keyOf (const char* id) noexcept { return id; }

    // The entry of key from `from` on, else from the start; entries.size() when absent.
    size_t find (const void* key, size_t from) const noexcept
    {
        for (size_t i = from; i < entries.size(); ++i)
            if (entries[i].key == key)
                return i;
        for (size_t i = 0; i < from && i < entries.size(); ++i)
            if (entries[i].key == key)
                return i;
        return entries.size();
    }
};
} // namespace slg4
