#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <optional>

#include "SettingsKind.h"

// A settings file from outside is tried by JUCE itself before the application reads it,
// as audio hosts scan plugins: a child process (slingrev-settings-trial, beside the
// running executable) reads and decodes it, saves it into a scratch folder as the
// application would, and tries that save as the next start will (SettingsTrialProtocol.h).
// Whatever JUCE's reader or writer would hang, crash or run out of memory on, it does so
// there. The child is given the file the application opened (FileToLookAt.h), never its
// name: it judges the very file that the application then reads. A verdict holds for the
// file as it was when its trial began (its identity: device, inode, size and times); a
// file changed since is tried again.
//
// The files, each with one purpose: TrialProgram.cpp (which program), TrialScratch.cpp
// (the scratch folder and what killed trials left behind), TrialChild.cpp (the child's
// run and wait), TrialVerdict.cpp (its ending as a verdict), SettingsTrial.cpp (the limits
// and what is known of each file tried).
//
// A file is refused only for its own fault, judged on the CPU time the child used itself,
// never on the clock: a busy or low-priority machine gets the verdict an idle one gets.
// The child lives under the limits the application was started under: a hard limit
// lower than its own is used as it stands. When the trial cannot judge the file (no
// program, a program that cannot run, no room for its scratch, no CPU time within the
// backstop, an ending the trial does not define, an ending that such an inherited limit
// caused), the file is left as it is.
namespace slg4
{
class FileToLookAt;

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

// What a trial may take.
struct TrialLimits
{
    // The child's own CPU time (user and system) for the whole trial; the cycle on its own
    // save may take half of it.
    int cpuBudgetMs = 0;
    // The wall-clock time after which a child that has not finished is ended: it could not
    // judge the file (a machine too busy to give it its CPU time, a read that hangs).
    int backstopMs = 0;
};

// 3 s of CPU time (12 s in sanitizer builds, whose child runs several times slower) and a
// backstop of 30 s. The largest file this application writes (a stored sound at the state
// block's limit) takes the child about 0.15 s of CPU time, a megabyte of another program's
// plain text some 0.05 s. Tests may set other limits (nullopt: these again).
TrialLimits trialLimits();
void useTrialLimits (std::optional<TrialLimits> limits);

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

// The result for the open file as it was opened: remembered from an earlier trial of the
// same file unchanged, else tried now (or waited for, when tryInAdvance started it).
// `name` is the name it was opened by. Any thread.
TrialResult trySettingsFile (const FileToLookAt& opened, const juce::File& name, SettingsKind kind);
// The same for what lies at the name now.
TrialResult trySettingsFile (const juce::File& file, SettingsKind kind);

// Starts the file's trial in the background, unless one runs or is known for the file as
// it is now, so that a later trySettingsFile finds it running or done.
void tryInAdvance (const juce::File& file, SettingsKind kind);

// Whether a result is known for the file as it is now: trySettingsFile returns at once.
bool resultIsKnown (const juce::File& file);

// The file as it is now was written by this application: taken without a trial.
void rememberAsTaken (const juce::File& file);

// Every remembered result is forgotten: the next trial of each file runs anew.
void forgetTrialResults();

// The program this process runs, from the kernel's own link to it; empty when unknown.
juce::File runningExecutable();
// The trial program: the one beside the running executable (whatever its name was
// started by: a link, PATH, the working folder), and only that one.
juce::File settingsTrialProgram();
// Tests point the trials at another program (an empty file: the one beside again). Every
// remembered result is forgotten.
void useSettingsTrialProgram (const juce::File& program);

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
