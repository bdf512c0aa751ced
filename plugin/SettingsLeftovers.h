#pragma once

#include <juce_core/juce_core.h>

// JUCE's PropertiesFile saves through a temporary file beside the settings file, renamed
// over it when written: a process killed during a save leaves that temporary file behind
// for good. Such leftovers are removed at the next start.
namespace slg4
{
// Whether a file of this name is a temporary file that a save of `settingsFile` makes:
// "<stem>_temp<hex><extension>", the hex number as JUCE writes a random 32-bit value,
// with the counter JUCE adds when that name is taken ("_2" after a digit, "2" after a
// letter). Nothing else matches, not even a name that differs in case.
bool isSaveLeftover (const juce::String& fileName, const juce::File& settingsFile);

// Removes the regular files beside `settingsFile` that are its save's leftovers; returns
// how many went. Folders, links and every other file stay.
int removeSaveLeftovers (const juce::File& settingsFile);
} // namespace slg4
