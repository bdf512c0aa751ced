#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <string>

#include "WholeFileWriter.h"

// The settings files are written by the application, never by JUCE's PropertiesFile
// itself: its save ignores a short write and can leave a cut file in place of the
// player's. The objects the application opens never save themselves (their options say
// doNotSave); what they hold is written here in JUCE's own format, whole or not at all.
namespace slg4
{
// Settings that are written to their name but read from the bytes of the open file that a
// trial judged (SettingsReading.h), never through JUCE's own reader. A PropertiesFile
// reads the file it is made with and keeps it as its own, so these are made without one
// and keep their name beside.
class NamedSettings : public juce::PropertiesFile
{
public:
    NamedSettings (const juce::File& name, const Options& settingsOptions);

    const juce::File name;
};

// Where the settings are written: a NamedSettings' name, any other's own file; empty for
// settings held in memory only.
juce::File settingsFileOf (const juce::PropertiesFile& settings);

// The document PropertiesFile::save writes for these settings, byte for byte: a PROPERTIES
// element with one VALUE per key, a value that parses as XML stored as its element, any
// other as a "val" attribute. Nothing when memory ran out while it was made.
std::optional<std::string> settingsFileText (juce::PropertiesFile& settings);

// Whether their file (settingsFileOf) already holds, byte for byte, what
// writeSettingsFile would write now: a plain file of that size and content. False when
// there is not the memory to tell.
bool settingsFileHolds (juce::PropertiesFile& settings);

// Writes the settings to their file (settingsFileOf) through the whole-file writer; on success they no
// longer need saving (a folder that could not be synced after it is warned of on the
// error output, once). A PropertiesFile without a file (settings kept in memory only) is
// never written. Memory that runs out while the text is made or written fails the save
// with ENOMEM (OutOfMemory.h).
FileWriteResult writeSettingsFile (juce::PropertiesFile& settings);

// Writes them only when something changed since the last write: true when the file holds
// what the settings hold.
bool writeSettingsFileIfNeeded (juce::PropertiesFile& settings);

// The options with JUCE's own saving switched off, for settings that writeSettingsFile writes.
juce::PropertiesFile::Options withoutJuceSaving (juce::PropertiesFile::Options options);
} // namespace slg4
