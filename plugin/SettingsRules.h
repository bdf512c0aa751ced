#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

#include "LenientXml.h"

// The rules a settings file (JUCE's XML properties format) must meet before JUCE's
// PropertiesFile reads it. They refuse what would crash or hang JUCE, at this start or at
// a later save, and what JUCE's standalone window would decode unsafely; everything else
// JUCE reads and writes, this application included, is taken. A save of a file that
// passes writes a file that passes: each key the application writes has room of its own,
// and every other key is measured as JUCE writes it, so a save cannot grow it past the
// limits.
namespace slg4
{
enum class SettingsKind
{
    window,   // the standalone window's own: the sound, its place, the audio setup
    language, // the language file, which other programs may share
};

// The keys that are not the application's own, as JUCE writes them.
inline constexpr size_t kMaxSettingsBytes = 1u << 20;
inline constexpr size_t kMaxSettingsElements = 4096;
// A file on disk, before it is read: the others' keys, and room for the stored sound.
inline constexpr size_t kMaxSettingsFileBytes = 8u << 20;

// The text must be followed by a zero byte at text[size].
bool isValidSettingsText (const char* text, size_t size, SettingsKind kind);

// The stored sound ("filterState") as JUCE's MemoryBlock::fromBase64Encoding reads it:
// "<length>.<characters>", the characters exactly those that encode the length, and the
// length within the state block's. Empty is no sound.
bool isStoredSound (const juce::String& value);

// A window coordinate ("windowX", "windowY") as JUCE writes one: an int, in decimal.
bool isWindowCoordinate (const juce::String& value);

// The audio setup ("audioSetup") as JUCE's AudioDeviceManager reads it: its rate, buffer
// size and channel masks within what a device can have.
bool isAudioSetup (const lenient::Node& setup);
} // namespace slg4
