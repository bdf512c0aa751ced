#pragma once

#include <juce_core/juce_core.h>

// Which program the settings trials run (SettingsTrial.h).
namespace slg4
{
// The program this process runs, from the kernel's own link to it; empty when unknown.
juce::File runningExecutable();
// The trial program: the one beside the running executable (whatever its name was
// started by: a link, PATH, the working folder), and only that one.
juce::File settingsTrialProgram();
// Tests point the trials at another program (an empty file: the one beside again). Every
// remembered result is forgotten.
void useSettingsTrialProgram (const juce::File& program);
} // namespace slg4
