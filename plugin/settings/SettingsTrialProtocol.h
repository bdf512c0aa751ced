#pragma once

// What the settings trial program and the application that runs it agree on: its exit
// statuses and its memory limit.
namespace slg4::trial
{
inline constexpr int kNotSettings = 10; // JUCE reads no settings from the file
inline constexpr int kCouldNotTry = 11; // the trial itself could not run

inline constexpr unsigned long long kMemoryLimitBytes = 1ull << 30;
// A backstop for a trial whose application is gone: far beyond its time limit.
inline constexpr unsigned long kCpuLimitSeconds = 60;
} // namespace slg4::trial

// The same limit as text, for the sanitizers' options.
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
