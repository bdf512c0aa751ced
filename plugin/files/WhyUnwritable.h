#pragma once

#include <juce_core/juce_core.h>

// JUCE's PropertiesFile says only that a save failed. The player needs to know why to set
// it right (a full disk, a read-only folder, a file where the folder should be), so the
// reason is found by doing once what the save does: making the folder, then writing a
// file beside the settings file.
namespace slg4
{
// Why `file` cannot be written now, as the system words it (errno's text), e.g. "No space
// left on device"; empty when a trial write works, so the reason was passing or is unknown.
// The trial file has the name of the save's own temporary file and is removed at once.
juce::String whyUnwritable (const juce::File& file);
} // namespace slg4
