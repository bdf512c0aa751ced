#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

#include "ErrorOutput.h"
#include "SettingsKind.h"

// Opening a settings file from outside (the window's own or the language's): each look
// opens what lies at the name once, has JUCE try that open file in a child process
// (SettingsTrial.h), reads the settings from that same open file's bytes
// (SettingsReading.h), judges them by the application's own rules (SettingsRules.h) and
// checks that the name still holds that file, unchanged. A file that fails for its own
// fault is set aside (SettingsFile.h) and the settings start from their defaults; a file
// the trial could not judge stays as it is, neither read nor written. A file replaced or
// rewritten meanwhile is looked at again, as it is then.
namespace slg4
{
enum class SettingsFileState
{
    missing,       // nothing to read there (no file, an empty one, a link leading nowhere)
    read,          // a regular file that JUCE read as tried and that meets the rules
    setAside,      // it failed and now lies beside as a copy (damagedFileFor); a write starts afresh
    goneMeanwhile, // a file was there and went while it was looked at (another instance set it
                   // aside, or it was removed): as missing, a write starts afresh

    // Left alone: neither read nor written; the settings are held in memory only.
    notAFile,         // a folder, a pipe, a device, or unreadable
    notJudged,        // the trial could not judge it
    cannotBeSetAside, // it failed, but cannot be moved (a read-only folder, every copy's name taken)
    keptChanging,     // it changed through every look (kLooksAtAChangingFile)
};

// Whether the settings file stays as it is: nothing of the settings is written to it.
bool leavesTheFileAlone (SettingsFileState state);

// How many times a file is looked at, and tried, when it changes while it is looked at.
// Another program's save changes it once; a file that still changes after that many
// looks is neither read nor set aside this time.
inline constexpr int kLooksAtAChangingFile = 5;

// Whether opening the file now would wait on a trial: a regular file whose result is not
// known for it as it is now.
bool openingWaitsOnATrial (const juce::File& file);

// The settings after the checks: read from the file, or, when the file is left alone,
// held in memory only. They never save themselves: writeSettingsFile (SettingsWriting.h)
// writes them. Every outcome but a file read or missing is said on the error output, once.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file,
                                                        const juce::PropertiesFile::Options& options, SettingsKind kind,
                                                        SettingsFileState* state = nullptr);

// Where openSettingsFile says what it did with a file it could not use: the error output,
// or another listener (nullptr: the error output again).
void reportSettingsTo (Say report);
} // namespace slg4
