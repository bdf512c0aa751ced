#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The trial's scratch folder: where its save goes (SettingsTrial.h names the places and
// cleans up after trials killed on the way).
namespace slg4
{
// A folder of the trial's own for its save, in the first scratch place where one can be
// made and a file really written; its name carries this process's id. Else nullopt, and
// why not.
std::optional<juce::File> makeScratchFolder (juce::String& whyNot);
} // namespace slg4
