#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

// JUCE's PropertiesFile saves through a temporary file beside the settings file, renamed
// over it when written: a process killed during a save leaves that temporary file behind
// for good. Such leftovers are removed at the next start, once they are old: a temporary
// file of that name may also be a save that another instance (or another program sharing
// the file) is writing right now.
namespace slg4
{
// Whether a file of this name is a temporary file that a save of `settingsFile` makes:
// "<stem>_temp<hex><extension>", the hex number as JUCE writes a random 32-bit value,
// with the counter JUCE adds when that name is taken ("_2" after a digit, "2" after a
// letter). Nothing else matches, not even a name that differs in case.
bool isSaveLeftover (const juce::String& fileName, const juce::File& settingsFile);

// How long ago a leftover must have been written last before a start removes it. A save
// writes a few kilobytes and renames them within milliseconds; an hour leaves room for a
// process stopped or starved in the middle, a slow network home folder and a clock that
// jumps ahead, and a leftover costs nothing meanwhile. Deleting a save's
// temporary file before its rename fails that save, or worse: JUCE then copies instead
// of renaming, and the settings file can end up empty.
constexpr int kLeftoverAgeSeconds = 60 * 60;

// Whether something last modified at `modified` (seconds since the epoch) has been left
// untouched for kLeftoverAgeSeconds, so that no process can still be writing it: the one
// rule for removing what a save or a trial left behind. Modified in the future is no
// proof of age: the clock may have been set back since.
bool oldEnoughToRemove (std::time_t modified);

// Removes the regular files beside `settingsFile` that are its save's leftovers and were
// last modified at least kLeftoverAgeSeconds before now, and, when the name is a link,
// those beside the file it leads to, in the folder the system resolves (where the writer
// saves); returns how many went.
// Folders, links, younger files, files dated in the future and every other file stay.
int removeSaveLeftovers (const juce::File& settingsFile);
} // namespace slg4
