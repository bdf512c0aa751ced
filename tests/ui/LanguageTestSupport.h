#pragma once

#include "Language.h"
#include "SettingsInBackground.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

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

// The settings' worker thread cannot be made while `fail` is set, as in a process out of
// threads; every try is counted and what the worker says is kept in `said`. The worker
// running before ends first, so that the next request needs a new one; at the end threads
// are made as always again and what is still queued gets done.
struct WorkerThreadsFail
{
    WorkerThreadsFail()
    {
        fail = true;
        tries = 0;
        slg4::makeBackgroundThreadsWith (make, [this] (const juce::String& line) { said.push_back (line); });
    }
    ~WorkerThreadsFail()
    {
        slg4::makeBackgroundThreadsWith (nullptr);
        slg4::finishBackgroundWork();
    }

    static int make (pthread_t* thread, const pthread_attr_t* attributes, void* (*run) (void*), void* argument)
    {
        ++tries;
        return fail ? EAGAIN : ::pthread_create (thread, attributes, run, argument);
    }

    static inline bool fail = true;
    static inline int tries = 0;
    std::vector<juce::String> said;

    JUCE_DECLARE_NON_COPYABLE (WorkerThreadsFail)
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

// The language file as another program leaves it, holding "sv": the next switch waits
// on a trial of it.
inline juce::File sprakFranAnnanProgram()
{
    const auto fil = installningsFil();
    EXPECT_TRUE (fil.getParentDirectory().createDirectory());
    juce::PropertiesFile annan (fil, installningar());
    annan.setValue ("sprak", "sv");
    EXPECT_TRUE (annan.saveIfNeeded());
    return fil;
}

// What the language file holds now.
inline juce::String sparatSprak (const juce::File& fil)
{
    return juce::PropertiesFile (fil, installningar()).getValue ("sprak");
}

// UTF-8 literal to juce::String.
inline juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace sprak::test
