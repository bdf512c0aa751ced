#pragma once

#include <optional>

// What a settings trial may take (SettingsTrial.h).
namespace slg4
{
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
} // namespace slg4
