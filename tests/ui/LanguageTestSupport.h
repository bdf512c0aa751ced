#pragma once

#include "Language.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace sprak::test
{
// Saves both process-wide language flags and puts them back, so a test may set them.
struct FlaggVakt
{
    FlaggVakt() : laddat (sprak::laddat()), lage (sprak::lage()) {}
    ~FlaggVakt()
    {
        sprak::laddat() = laddat;
        sprak::lage() = lage;
    }
    void engelska() { sprak::laddat() = true; sprak::lage() = true; }
    void svenska() { sprak::laddat() = true; sprak::lage() = false; }

    const bool laddat;
    const bool lage;
};

// An environment given as a table; names missing from it read as not set.
inline Miljo miljoAv (std::map<std::string, std::string> varden)
{
    return [varden] (const char* namn) {
        const auto it = varden.find (namn);
        return it != varden.end() ? juce::String::fromUTF8 (it->second.c_str()) : juce::String();
    };
}

// UTF-8 literal to juce::String.
inline juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace sprak::test
