#pragma once

#include <juce_core/juce_core.h>

#include "SettingsKind.h"
#include "TrialVerdict.h"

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
// The files, each with one purpose and its own header: TrialProgram (which program),
// TrialScratch (the scratch folder and what killed trials left behind), TrialLimits (what
// a trial may take), TrialChild (the child's run and wait), TrialVerdict (its ending as a
// verdict), SettingsTrial (what is known of each file tried, and the way in).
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
} // namespace slg4
