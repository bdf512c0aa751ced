// What a settings trial may take, and the tests' own limits.
#include "TrialLimits.h"

#include <mutex>

#include "SettingsTrialProtocol.h"

namespace slg4
{
namespace
{
constexpr int kCpuBudgetMs = 3000;
constexpr int kBackstopMs = 30000;

// One lock guards the override, both for reading it here and for tests setting it; a nullopt
// override means the defaults below.
std::mutex limitsLock;
std::optional<TrialLimits>& limitsOverride()
{
    static std::optional<TrialLimits> limits;
    return limits;
}
} // namespace

TrialLimits trialLimits()
{
    const std::lock_guard<std::mutex> guard (limitsLock);
    if (limitsOverride().has_value())
        return *limitsOverride();
    // Sanitizer builds get four times the CPU budget, 4 × 3000 = 12000 ms; the backstop stays
    // 30000 ms either way.
    return { SLG4_TRIAL_SANITIZED ? 4 * kCpuBudgetMs : kCpuBudgetMs, kBackstopMs };
}

void useTrialLimits (std::optional<TrialLimits> limits)
{
    const std::lock_guard<std::mutex> guard (limitsLock);
    limitsOverride() = limits;
}
} // namespace slg4
