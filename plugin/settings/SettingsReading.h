#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Settings are read from the bytes of the one open file that was looked at, never through
// a name. JUCE's PropertiesFile reads its file through an XmlDocument made from a File,
// and that loads whatever external DTD or entity the text names, as a file beside it: a
// settings file naming "6" would make the reader open the process's own descriptor 6 (a
// pipe that never ends, when read through /proc/self/fd), "/dev/stdin" its standard
// input. Made from the text, the XmlDocument has nothing to load them from: an entity it
// cannot expand reads as its bare name, as JUCE reads any unknown entity. The application
// and its trial both read this way, so both compute the same thing from the same bytes,
// whatever descriptors or input each holds.
namespace slg4
{
// Every byte of the open file, read from its start whatever the descriptor's offset (the
// offset stays as it was); nullopt, with errno in `error`, when a read fails.
std::optional<juce::MemoryBlock> readAllBytes (int fd, int& error);

// Fills `settings` with the values these bytes hold, as PropertiesFile reads its file: its
// binary formats first (plain and compressed), else its XML. False when JUCE would read
// no settings from them (PropertiesFile::isValidFile).
bool readSettingsFromBytes (juce::PropertiesFile& settings, const juce::MemoryBlock& bytes);
} // namespace slg4
