#pragma once

#include <juce_core/juce_core.h>

#include "TrialLimits.h"

// How the trial program's ending becomes a verdict: the table of SettingsTrialProtocol.h.
namespace slg4
{
enum class TrialVerdict
{
    taken,     // JUCE read, decoded and saved it, and took its save, within the budget
    refused,   // its own fault: JUCE crashed, aborted, read no settings, used up the
               // CPU budget, or what the application would save from it fails the same way
    notJudged, // the trial could not judge it: the file is left as it is
};

struct TrialResult
{
    TrialVerdict verdict = TrialVerdict::notJudged;
    // What happened, for the error output: "JUCE crashed on it (SIGSEGV)", "the trial
    // program could not run (status 127)", ...
    juce::String why;
    // Known from an earlier trial of the file as it is now: nothing new to say.
    bool remembered = false;
};

// The verdict on a child that ended with `status` (as waitpid gives it) after `cpuMs` of
// its own CPU time; `scratch` is the folder its save went to.
TrialResult verdictOf (int status, long cpuMs, const TrialLimits& limits, const juce::File& scratch);

// What is said of a child that used up its CPU budget.
juce::String pastTheBudget (const TrialLimits& limits);

// "1.5 s", "3 s".
juce::String secondsText (long ms);
} // namespace slg4
