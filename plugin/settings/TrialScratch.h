#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The trial's scratch folder: where its save goes, the places it may lie, and the folders
// that trials killed on the way left behind.
namespace slg4
{
// A folder of the trial's own for its save, in the first scratch place where one can be
// made and a file really written; its name carries this process's id. Else nullopt, and
// why not.
std::optional<juce::File> makeScratchFolder (juce::String& whyNot);

// Where a trial's scratch folder may go, in this order: $XDG_RUNTIME_DIR, /dev/shm (both
// in memory, so a save's flush to disk costs nothing), then $TMPDIR or /tmp. The first in
// which a folder can be made and a file really written is used. Tests may name others
// (empty: these again).
juce::Array<juce::File> scratchPlaces();
void useScratchPlaces (const juce::Array<juce::File>& places);

// Removes the trial folders in the scratch places whose owner is gone: a folder carries
// its owner's process id ("slingrev-trial-<pid>-XXXXXX"); one of an older version without
// it goes once untouched for an hour. Only this user's own folders, never through a link.
// The first trial of a process does it; returns how many went.
int removeAbandonedTrialFolders();
} // namespace slg4
