#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string>

#include "SettingsRules.h"

// Settings files in JUCE's XML properties format (the window's own and the language's)
// come from outside: JUCE's lenient reader crashes or hangs on some files, and its
// standalone window decodes some values unsafely, so the settings rules judge each file
// before a PropertiesFile sees it.
namespace slg4
{
enum class SettingsFileState
{
    missing,   // nothing to read there (no file, an empty one, a link leading nowhere)
    valid,     // a regular file the settings rules take: JUCE may read it
    setAside,  // it failed and now lies beside as "<name>.damaged"; a write starts afresh
    leftAlone, // not a regular file, or it cannot be read or moved: never read nor written
};

// Judges the file (opened without blocking, regular files only) and moves a regular file
// that fails aside. When asked, hands out the text of a valid file.
SettingsFileState checkSettingsFile (const juce::File& file, SettingsKind kind, std::string* validText = nullptr);

// Where a damaged settings file is kept.
juce::File damagedFileFor (const juce::File& file);

// The settings after the check: read from the file and written back to it, or, when the
// file is left alone, held in memory only.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file,
                                                        const juce::PropertiesFile::Options& options, SettingsKind kind,
                                                        SettingsFileState* state = nullptr);

// The options of the standalone window's own settings (audio setup, window place, the
// last state): those JUCE's standalone application uses, on Linux ~/.config/SLINGREV.settings.
juce::PropertiesFile::Options windowSettingsOptions();
} // namespace slg4
