#pragma once

#include "SettingsTrial.h"

// How the trial program's ending becomes a verdict: the table of SettingsTrialProtocol.h.
namespace slg4
{
// The verdict on a child that ended with `status` (as waitpid gives it) after `cpuMs` of
// its own CPU time; `scratch` is the folder its save went to.
TrialResult verdictOf (int status, long cpuMs, const TrialLimits& limits, const juce::File& scratch);

// What is said of a child that used up its CPU budget.
juce::String pastTheBudget (const TrialLimits& limits);

// "1.5 s", "3 s".
juce::String secondsText (long ms);
} // namespace slg4
