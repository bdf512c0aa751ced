#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

#include "ErrorOutput.h"
#include "SettingsKind.h"

// Opening a settings file from outside (the window's own or the language's). JUCE itself
// tries it first in a child process (SettingsTrial.h); the application's own rules then
// judge what JUCE read (SettingsRules.h). A file that fails either for its own fault is
// set aside whole as "<name>.damaged" (or "<name>.damaged-2" and on, never over an
// earlier copy) and the settings start from their defaults. A file the trial could not
// judge stays as it is, neither read nor written.
namespace slg4
{
enum class SettingsFileState
{
    missing,   // nothing to read there (no file, an empty one, a link leading nowhere)
    valid,     // a regular file that JUCE reads in time and that meets the rules
    setAside,  // it failed and now lies beside as a copy (damagedFileFor); a write starts afresh
    leftAlone, // not a regular file, not judged, or failed but cannot be moved: never read nor written
};

// How many set-aside copies a settings file may have. Past them a file that fails is left
// in place, unread.
inline constexpr int kDamagedCopies = 10;

// Where a damaged settings file is kept: "<name>.damaged" for the first copy,
// "<name>.damaged-<copy>" for the later ones.
juce::File damagedFileFor (const juce::File& file, int copy = 1);

// Whether opening the file now would wait on a trial: a regular file whose result is not
// known for it as it is now.
bool openingWaitsOnATrial (const juce::File& file);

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
