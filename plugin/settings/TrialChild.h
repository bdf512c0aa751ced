#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

#include "SettingsKind.h"
#include "TrialLimits.h"
#include "TrialVerdict.h"

// The trial's child process: started on one open file, watched for its CPU time and the
// backstop, and reaped (SettingsTrial.h).
namespace slg4
{
class FileToLookAt;

// A trial started, running in the background until its result is asked for.
class RunningTrial
{
public:
    // Ends a child still running (its result was never asked for).
    ~RunningTrial();
    // Waits for the child, watching its CPU time and the backstop. Any thread.
    TrialResult result();
    TrialVerdict verdict() { return result().verdict; }

private:
    friend std::unique_ptr<RunningTrial> startTrial (const FileToLookAt&, SettingsKind);
    RunningTrial() = default;
    TrialResult finish (const TrialResult& result);

    std::mutex lock;
    int pid = -1;
    juce::File scratch;
    TrialLimits limits;
    juce::int64 startedMs = 0;
    bool finished = false;
    TrialResult outcome;
};

// Starts the trial program on the open file; never null (a trial that cannot start is
// finished as not judged, saying why). The second opens the file by its name first.
std::unique_ptr<RunningTrial> startTrial (const FileToLookAt& file, SettingsKind kind);
std::unique_ptr<RunningTrial> startTrial (const juce::File& file, SettingsKind kind);
} // namespace slg4
