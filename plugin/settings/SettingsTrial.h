#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "SettingsKind.h"

// A settings file from outside is tried by JUCE itself before the application reads it,
// as audio hosts scan plugins: a child process (slingrev-settings-trial) reads, decodes
// and saves it under a time and a memory limit. Whatever JUCE's reader or writer would
// hang or crash on, it does so there. A verdict holds for the file as it was tried (its
// identity: device, inode, size and times); a file changed since is tried again.
namespace slg4
{
enum class TrialVerdict
{
    taken,       // JUCE read, decoded and saved it in time
    refused,     // the child crashed, failed, read no settings or ran past its limit
    unavailable, // no trial could run (no program, no process, no scratch folder)
};

// The wall-clock time a trial may take. The largest file this application writes (a
// stored sound at the state block's limit) takes JUCE about 0.15 s to read, decode, save
// and read again, a megabyte of another program's plain text some 0.04 s: a loaded
// machine stays far within this. A hostile file costs a start this long, once, before it
// is set aside. Sanitizer builds, whose trial program runs several times slower, allow
// four times as long.
int trialTimeLimitMs();

// A trial started, running in the background until its verdict is asked for.
class RunningTrial
{
public:
    // Ends a child still running (its verdict was never asked for).
    ~RunningTrial();
    // Waits for the child (at most until its time is up, then ends it).
    TrialVerdict verdict();

private:
    friend std::unique_ptr<RunningTrial> startTrial (const juce::File&, SettingsKind);
    RunningTrial() = default;
    void finish (TrialVerdict v);

    int pid = -1;
    juce::File scratch;
    juce::int64 deadlineMs = 0;
    bool finished = false;
    TrialVerdict result = TrialVerdict::unavailable;
};

// Starts the trial program on the file; never null (a trial that cannot start is finished
// as unavailable).
std::unique_ptr<RunningTrial> startTrial (const juce::File& file, SettingsKind kind);

// The verdict on the file as it is now: remembered from an earlier trial of the same
// file unchanged, else tried now (or waited for, when tryInAdvance started it). Message
// thread.
TrialVerdict trySettingsFile (const juce::File& file, SettingsKind kind);

// Starts the file's trial in the background so that a later trySettingsFile finds it
// running or done.
void tryInAdvance (const juce::File& file, SettingsKind kind);

// The file as it is now was written by this application through JUCE: taken without a
// trial.
void rememberAsTaken (const juce::File& file);

// The trial program: beside the application, else where this build put it.
juce::File settingsTrialProgram();
// Tests point the trials at another program (an empty file: the one above again).
void useSettingsTrialProgram (const juce::File& program);
} // namespace slg4
