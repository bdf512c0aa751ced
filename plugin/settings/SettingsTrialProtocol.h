#pragma once

// What the settings trial program and the application that runs it agree on: how it is
// called, its exit statuses and its limits.
//
//   slingrev-settings-trial <window|language> <settings file> <scratch folder> <CPU budget in ms>
//
// Its ending is the verdict. The file is refused only for its own fault: status
// kNotSettings or kSaveTooSlow, a fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT:
// a crash, an uncaught exception, an allocation beyond the memory limit), its CPU budget
// used up (SIGXCPU, or the application ending it once its CPU time passed the budget), or
// a save past the write limit (kSaveTooLarge, or SIGXFSZ). Every other ending (0 aside)
// means the trial could not judge the file, which is then left as it is.
//
// A hard limit inherited from the application below the trial's own is used as it
// stands: the trial of an ordinary file fits well within any limit the application itself
// runs under. An ending that such a limit caused (a write past the inherited file size
// limit that the trial's own would have let through, an allocation that failed under the
// inherited address space) is not the file's fault: kInheritedFileSizeLimit,
// kInheritedMemoryLimit.
namespace slg4::trial
{
inline constexpr int kTaken = 0;
inline constexpr int kNotSettings = 10;  // JUCE reads no settings from the file, or from its own save of them
inline constexpr int kCouldNotTry = 11;  // the trial itself could not run (arguments, the file cannot be opened,
                                         // a limit that cannot be set)
inline constexpr int kNoRoom = 12;       // its scratch folder had no room for the save (ENOSPC, EDQUOT)
inline constexpr int kSaveTooSlow = 13;  // reading, decoding and saving its own save took over its share of the budget
inline constexpr int kSaveTooLarge = 14; // its save grew past kWriteLimitBytes (EFBIG)
inline constexpr int kInheritedFileSizeLimit = 15; // its save, within kWriteLimitBytes, met a lower inherited limit
inline constexpr int kInheritedMemoryLimit = 16;   // an allocation failed under a lower inherited address space

inline constexpr unsigned long long kMemoryLimitBytes = 1ull << 30;

// The most one file of the save may hold: some nine times the largest file this
// application writes (a stored sound at the state block's limit, some 7 MB), bounding what
// a trial puts into the memory-backed scratch folder.
inline constexpr unsigned long long kWriteLimitBytes = 64ull << 20;

// JUCE's XML reader and writer go one call deeper for each level of nesting in the text,
// so how deeply a file may nest depends on the stack of the thread that reads or writes
// it. Every thread of the application that does has at least kSettingsStackBytes: the
// settings' worker is made with it, and the main thread has the stack limit the
// application was started under (`ulimit -s`). The trial judges on a thread with three
// quarters of the smaller of the two, so that a file it takes leaves each of them room
// to spare for what lies below the settings' code on its stack, and a file nested deeper
// makes JUCE crash in the trial (its own fault) whatever the limit.
inline constexpr unsigned long long kSettingsStackBytes = 8ull << 20;
inline constexpr unsigned long long trialStackBytes (unsigned long long stackLimit)
{
    return (stackLimit < kSettingsStackBytes ? stackLimit : kSettingsStackBytes) / 4 * 3;
}

// Of the CPU budget, the share that the cycle on the trial's own save (reading it as a
// fresh file, decoding it, saving it and reading that save again) may take: half, so that
// the next start's whole trial of what the application writes fits with room to spare.
inline constexpr int kSaveCycleShareDivisor = 2;
} // namespace slg4::trial

// The same memory limit as text, for the sanitizers' options.
#define SLG4_TRIAL_MEMORY_LIMIT_MB "1024"

// Whether this build runs under a sanitizer that reserves its own address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SLG4_TRIAL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SLG4_TRIAL_SANITIZED 1
#endif
#endif
#ifndef SLG4_TRIAL_SANITIZED
#define SLG4_TRIAL_SANITIZED 0
#endif
