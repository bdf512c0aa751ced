#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "SettingsKind.h"

// What the application itself relies on in a settings file that JUCE has read (what
// JUCE's reader and writer can take is tried by JUCE itself, in the settings trial): the
// stored sound's length within the state block's, and an audio setup that a device can
// have. Each value is judged as JUCE decodes it, with JUCE's own functions.
namespace slg4
{
// The stored sound ("filterState"): the length before the dot, as JUCE's
// MemoryBlock::fromBase64Encoding reads and trusts it, is within the state block's
// limit. A value in which the decoder finds no dot (its search ends at the first
// character 0, an overlong encoding of it included) decodes to nothing.
bool isStoredSound (const juce::String& value);

// The audio setup ("audioSetup") as JUCE's AudioDeviceManager reads it: a rate from 0 to
// the highest the processor prepares for, a buffer size from 0 to 65536, channel masks of
// at most 1024 channels. Anything but a DEVICESETUP element is ignored by the device
// manager, and so here.
bool isAudioSetup (const juce::XmlElement& setup);

// Whether the settings that JUCE read from a file of this kind meet the rules above.
bool meetsTheApplicationsRules (const juce::PropertiesFile& settings, SettingsKind kind);
} // namespace slg4
