/*
 * Turns the way a trial child ended, its waitpid status and its CPU time, into a verdict with a
 * reason for the error output. CPU time past the budget wins first, then exit codes from the trial
 * protocol, then terminating signals, and anything else is not judged. Refused verdicts blame the
 * file; not-judged ones blame the scratch place, the trial program or a limit inherited from the
 * application. Where an inherited limit ended the child, the reason quotes that limit as a ulimit
 * command.
 */
#include "TrialVerdict.h"

#include <cstring>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "SettingsTrialProtocol.h"

namespace slg4
{
namespace
{
juce::String signalName (int signal)
{
    // sigabbrev_np gives the name without its "SIG" prefix, so 11 gives "SIGSEGV"; for an unknown
    // number it gives null, and the number is shown instead.
    if (const char* abbreviation = ::sigabbrev_np (signal))
        return juce::String ("SIG") + abbreviation;
    return "signal " + juce::String (signal);
}

// The limit the application was started under, as the shell's ulimit states it (the
// trial inherited it, and it ended the trial): "ulimit -f 20000".
juce::String inheritedLimit (const char* option, int resource, rlim_t unitBytes)
{
    rlimit now {};
    juce::String text = juce::String ("ulimit ") + option;
    // With no hard limit the text is just "ulimit -f"; otherwise the bytes are divided into the
    // shell's unit, for example a hard limit of 20480000 bytes with a unit of 1024 gives "ulimit
    // -f 20000".
    if (::getrlimit (resource, &now) == 0 && now.rlim_max != RLIM_INFINITY)
        text << " " << juce::String ((juce::int64) (now.rlim_max / unitBytes));
    return text;
}

juce::String grownPastTheWriteLimit()
{
    // Shifting by 20 gives whole MiB, rounded down.
    return "what the application would save from it grows past " + juce::String ((int) (trial::kWriteLimitBytes >> 20))
           + " MiB";
}

bool cpuLimitInheritedBelow (const TrialLimits& limits)
{
    rlimit now {};
    // The hard limit is in seconds and the budget in milliseconds: a hard limit of 2 s gives 2000
    // < 3000, so it was the inherited limit that fired before the budget.
    return ::getrlimit (RLIMIT_CPU, &now) == 0 && now.rlim_max != RLIM_INFINITY
           && (long long) now.rlim_max * 1000 < limits.cpuBudgetMs;
}

TrialResult taken() { return { TrialVerdict::taken, {}, false }; }
TrialResult refused (const juce::String& why) { return { TrialVerdict::refused, why, false }; }
TrialResult notJudged (const juce::String& why) { return { TrialVerdict::notJudged, why, false }; }

TrialResult verdictOfExit (int code, const TrialLimits& limits, const juce::File& scratch)
{
    using namespace trial;
    switch (code)
    {
        case kTaken: return taken();
        case kNotSettings: return refused ("JUCE reads no settings from it");
        case kSaveTooSlow:
            // The cycle's share is the budget divided by kSaveCycleShareDivisor, so the message
            // names that share rather than the whole budget.
            return refused ("what the application would save from it takes JUCE over "
                            + secondsText (limits.cpuBudgetMs / kSaveCycleShareDivisor)
                            + " of CPU time to read and save again");
        case kSaveTooLarge: return refused (grownPastTheWriteLimit());
        case kNoRoom: return notJudged ("no room for its scratch in " + scratch.getParentDirectory().getFullPathName());
        case kCouldNotTry: return notJudged ("the trial program could not read it or set its own limits (status 11)");
        case kInheritedFileSizeLimit:
            return notJudged ("its trial's save reached the file size limit the application was started under ("
                              + inheritedLimit ("-f", RLIMIT_FSIZE, 1024) + ")");
        case kInheritedMemoryLimit:
            return notJudged ("its trial ran out of the address space the application was started under ("
                              + inheritedLimit ("-v", RLIMIT_AS, 1024) + ")");
        default: break;
    }
    // These codes are not in the protocol table; as launch failures they say nothing about the
    // file.
    if (code == 126 || code == 127) // as the shell and the dynamic loader end a program they cannot start
        return notJudged ("the trial program could not run (status " + juce::String (code) + ")");
    return notJudged ("the trial program ended with status " + juce::String (code)
                      + ", which the trial does not define");
}

TrialResult verdictOfSignal (int signal, const TrialLimits& limits)
{
    switch (signal)
    {
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE: return refused ("JUCE crashed on it (" + signalName (signal) + ")");
        case SIGABRT: return refused ("JUCE aborted on it (SIGABRT: an uncaught exception, or out of memory)");
        case SIGXCPU:
            // The kernel's own CPU limit: the trial's, unless the application was started
            // under a lower one, which then ended it before the budget.
            if (cpuLimitInheritedBelow (limits))
                return notJudged ("its trial reached the CPU time limit the application was started under ("
                                  + inheritedLimit ("-t", RLIMIT_CPU, 1) + ")");
            return refused (pastTheBudget (limits));
        case SIGXFSZ: return refused (grownPastTheWriteLimit());
        default: break;
    }
    return notJudged ("the trial program was ended by " + signalName (signal));
}
} // namespace

// 3000 gives "3 s", 1500 gives "1.5 s": one decimal place only when the milliseconds are not whole
// seconds.
juce::String secondsText (long ms) { return juce::String ((double) ms / 1000.0, ms % 1000 == 0 ? 0 : 1) + " s"; }

juce::String pastTheBudget (const TrialLimits& limits)
{
    return "JUCE used up the trial's CPU budget of " + secondsText (limits.cpuBudgetMs) + " on it";
}

TrialResult verdictOf (int status, long cpuMs, const TrialLimits& limits, const juce::File& scratch)
{
    // CPU time is checked before the status, so a child past the budget is refused however it
    // ended, even one that exited normally; the kernel's limit is set in whole seconds, but this
    // measure is finer.
    if (cpuMs > limits.cpuBudgetMs)
        return refused (pastTheBudget (limits));
    if (WIFEXITED (status))
        return verdictOfExit (WEXITSTATUS (status), limits, scratch);
    if (WIFSIGNALED (status))
        return verdictOfSignal (WTERMSIG (status), limits);
    // A status that is neither an exit nor a terminating signal, such as a stop, lands here.
    return notJudged ("the trial program ended in a way the trial does not define");
}
} // namespace slg4
