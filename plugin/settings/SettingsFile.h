#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

#include "ErrorOutput.h"
#include "SettingsKind.h"

// Opening a settings file from outside (the window's own or the language's). JUCE itself
// tries it first in a child process (SettingsTrial.h); the application's own rules then
// judge what JUCE read (SettingsRules.h). A file that fails either is set aside whole as
// "<name>.damaged" and the settings start from their defaults.
namespace slg4
{
enum class SettingsFileState
{
    missing,   // nothing to read there (no file, an empty one, a link leading nowhere)
    valid,     // a regular file that JUCE reads in time and that meets the rules
    setAside,  // it failed and now lies beside as "<name>.damaged"; a write starts afresh
    leftAlone, // not a regular file, or it cannot be read, tried or moved: never read nor written
};

// Where a damaged settings file is kept.
juce::File damagedFileFor (const juce::File& file);

// The settings after the checks: read from the file, or, when the file is left alone,
// held in memory only. They never save themselves: writeSettingsFile (SettingsWriting.h)
// writes them. A file set aside or left alone is said on the error output.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file,
                                                        const juce::PropertiesFile::Options& options, SettingsKind kind,
                                                        SettingsFileState* state = nullptr);

// Where openSettingsFile says what it did with a file it could not use: the error output,
// or another listener (nullptr: the error output again).
void reportSettingsTo (Say report);

// The options of the standalone window's own settings (audio setup, window place, the
// last state): those JUCE's standalone application uses, on Linux ~/.config/SLINGREV.settings.
juce::PropertiesFile::Options windowSettingsOptions();
} // namespace slg4
