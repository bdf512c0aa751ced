#pragma once

#include "Language.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

// Keeps the process-wide language flags as they were: an editor reads the stored
// language into them, and later tests must not inherit that. With `english`, or after
// engelska() or svenska(), that language is active until the scope ends.
struct LanguageScope
{
    LanguageScope()
        : wasLoaded (sprak::laddat()),
          wasEnglish (sprak::lage())
    {
    }
    explicit LanguageScope (bool english)
        : LanguageScope()
    {
        use (english);
    }
    ~LanguageScope()
    {
        sprak::laddat() = wasLoaded;
        sprak::lage() = wasEnglish;
    }

    void engelska() { use (true); }
    void svenska() { use (false); }

    const bool wasLoaded, wasEnglish;

private:
    static void use (bool english)
    {
        sprak::laddat() = true;
        sprak::lage() = english;
    }
};

namespace sprak::test
{
// An environment given as a table; names missing from it read as not set.
inline Miljo miljoAv (std::map<std::string, std::string> varden)
{
    return [varden] (const char* namn)
    {
        const auto it = varden.find (namn);
        return it != varden.end() ? juce::String::fromUTF8 (it->second.c_str()) : juce::String();
    };
}

// UTF-8 literal to juce::String.
inline juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace sprak::test
