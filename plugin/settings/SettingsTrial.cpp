// What is known of each file tried in this process, and the way in to a trial.
#include "SettingsTrial.h"

#include <map>
#include <memory>
#include <mutex>

#include "FileToLookAt.h"
#include "TrialChild.h"

namespace slg4
{
namespace
{
// A trial that could not judge a file is tried again after this long: whatever stood in
// its way may have passed, and the session's saver, which tries a failed save again every
// few seconds, does not start a child each time.
constexpr juce::int64 kNotJudgedRememberedMs = 60000;

// A clock that no change of the system time moves.
juce::int64 nowMs() { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }

// What is known of each file tried in this process, by its path.
struct Known
{
    FileIdentity identity;
    std::optional<TrialResult> result; // none while its trial runs
    std::shared_ptr<RunningTrial> running;
    juce::int64 whenMs = 0;

    bool current() const
    {
        return ! result.has_value() || result->verdict != TrialVerdict::notJudged
               || nowMs() - whenMs < kNotJudgedRememberedMs;
    }
};

std::mutex knownLock;
std::map<juce::String, Known>& known()
{
    static std::map<juce::String, Known> files;
    return files;
}

// What is known of the file as it is now (its trial running or its result current), or
// nullptr. Under knownLock.
Known* knownNow (const juce::String& path, const std::optional<FileIdentity>& identity)
{
    const auto it = known().find (path);
    if (! identity.has_value() || it == known().end() || it->second.identity != *identity || ! it->second.current())
        return nullptr;
    return &it->second;
}
} // namespace

TrialResult trySettingsFile (const FileToLookAt& opened, const juce::File& name, SettingsKind kind)
{
    const auto path = name.getFullPathName();
    const auto identity = opened.isRegular() ? std::optional<FileIdentity> (opened.identity()) : std::nullopt;
    std::shared_ptr<RunningTrial> running;
    {
        const std::lock_guard<std::mutex> guard (knownLock);
        if (const auto* now = knownNow (path, identity))
        {
            if (now->result.has_value())
            {
                auto remembered = *now->result;
                remembered.remembered = true;
                return remembered;
            }
            running = now->running;
        }
    }
    if (running == nullptr)
        running = startTrial (opened, kind);
    const auto result = running->result();
    // A result counts for the file as it was when the trial began.
    const std::lock_guard<std::mutex> guard (knownLock);
    if (identity.has_value())
        known()[path] = Known { *identity, result, nullptr, nowMs() };
    else
        known().erase (path);
    return result;
}

TrialResult trySettingsFile (const juce::File& file, SettingsKind kind)
{
    return trySettingsFile (FileToLookAt (file), file, kind);
}

void tryInAdvance (const juce::File& file, SettingsKind kind)
{
    const FileToLookAt opened (file);
    if (! opened.isRegularWithBytes())
        return;
    const std::lock_guard<std::mutex> guard (knownLock);
    if (knownNow (file.getFullPathName(), opened.identity()) != nullptr)
        return;
    known()[file.getFullPathName()] = Known { opened.identity(), std::nullopt, startTrial (opened, kind), nowMs() };
}

bool resultIsKnown (const juce::File& file)
{
    const auto identity = identityAt (file);
    const std::lock_guard<std::mutex> guard (knownLock);
    const auto* now = knownNow (file.getFullPathName(), identity);
    return now != nullptr && now->result.has_value();
}

void rememberAsTaken (const juce::File& file)
{
    const auto identity = identityAt (file);
    const std::lock_guard<std::mutex> guard (knownLock);
    if (identity.has_value())
        known()[file.getFullPathName()] =
            Known { *identity, TrialResult { TrialVerdict::taken, {}, true }, nullptr, nowMs() };
}

void forgetTrialResults()
{
    const std::lock_guard<std::mutex> guard (knownLock);
    known().clear();
}
} // namespace slg4
