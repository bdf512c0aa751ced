#include "SettingsTrial.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "SettingsTrialProtocol.h"

extern char** environ;

namespace slg4
{
namespace
{
constexpr const char* kProgramName = "slingrev-settings-trial";

// What tells one state of a file from another: a save through JUCE renames a new file
// into place (another inode), and any write moves its times.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;

    bool operator== (const FileIdentity& o) const
    {
        return std::tie (device, inode, size, modifiedNs, changedNs)
               == std::tie (o.device, o.inode, o.size, o.modifiedNs, o.changedNs);
    }
};

std::optional<FileIdentity> identityOf (const juce::File& file)
{
    struct stat st
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return std::nullopt;
    return FileIdentity { st.st_dev, st.st_ino, st.st_size,
                          (long long) st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                          (long long) st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec };
}

// What is known of each file tried in this process, by its path.
struct Known
{
    FileIdentity identity;
    std::optional<TrialVerdict> verdict; // none while its trial runs
    std::shared_ptr<RunningTrial> running;
};

std::mutex knownLock;
std::map<juce::String, Known>& known()
{
    static std::map<juce::String, Known> files;
    return files;
}

juce::File& programOverride()
{
    static juce::File program;
    return program;
}

constexpr int kTrialTimeLimitMs = 3000;

// The session's runtime folder, else the system's shared memory, else the temporary folder.
juce::File scratchParent()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        if (juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
            return juce::File (runtime);
    if (const juce::File shared ("/dev/shm"); shared.isDirectory() && shared.hasWriteAccess())
        return shared;
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

// A clock that no change of the system time moves.
juce::int64 nowMs() { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }

// Ends the child at once and reaps it; its status, if asked for.
void endChild (pid_t pid, int* status = nullptr)
{
    ::kill (pid, SIGKILL);
    while (::waitpid (pid, status, 0) < 0 && errno == EINTR)
    {
    }
}

void pause (long nanoseconds)
{
    const timespec t { 0, nanoseconds };
    ::nanosleep (&t, nullptr);
}
} // namespace

RunningTrial::~RunningTrial()
{
    // A verdict nobody asked for: the child is ended rather than waited for.
    if (! finished && pid > 0)
        endChild (pid);
    if (! finished)
        finish (TrialVerdict::unavailable);
}

void RunningTrial::finish (TrialVerdict v)
{
    finished = true;
    result = v;
    if (scratch != juce::File())
        scratch.deleteRecursively();
}

TrialVerdict RunningTrial::verdict()
{
    if (finished)
        return result;
    int status = 0;
    for (;;)
    {
        const auto done = ::waitpid (pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
        {
            finish (TrialVerdict::unavailable);
            return result;
        }
        if (nowMs() >= deadlineMs)
        {
            // Past its time: the reading hangs or costs more than any real file.
            endChild (pid, &status);
            finish (TrialVerdict::refused);
            return result;
        }
        pause (1000000);
    }
    if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        finish (TrialVerdict::taken);
    else if (WIFEXITED (status) && WEXITSTATUS (status) == trial::kCouldNotTry)
        finish (TrialVerdict::unavailable);
    else
        finish (TrialVerdict::refused); // it crashed, threw, ran out of memory or read nothing
    return result;
}

int trialTimeLimitMs() { return SLG4_TRIAL_SANITIZED ? 4 * kTrialTimeLimitMs : kTrialTimeLimitMs; }

std::unique_ptr<RunningTrial> startTrial (const juce::File& file, SettingsKind kind)
{
    std::unique_ptr<RunningTrial> trial (new RunningTrial());
    const auto program = settingsTrialProgram();
    if (! program.existsAsFile())
    {
        trial->finish (TrialVerdict::unavailable);
        return trial;
    }

    // A folder of the trial's own for its save, gone with it: in memory where the
    // session has such a place (a save's flush to disk costs the start time).
    auto pattern = scratchParent().getChildFile ("slingrev-trial-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        trial->finish (TrialVerdict::unavailable);
        return trial;
    }
    trial->scratch = juce::File (juce::String::fromUTF8 (pattern.c_str()));

    const auto programPath = program.getFullPathName().toStdString();
    const auto filePath = file.getFullPathName().toStdString();
    std::string kindName = kind == SettingsKind::window ? "window" : "language";
    char* argv[] = { const_cast<char*> (programPath.c_str()), kindName.data(), const_cast<char*> (filePath.c_str()),
                     pattern.data(), nullptr };

    // Nothing of the child reaches the application's terminal: its verdict is its status.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    for (int fd : { 0, 1, 2 })
        posix_spawn_file_actions_addopen (&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn (&pid, programPath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        trial->finish (TrialVerdict::unavailable);
        return trial;
    }
    trial->pid = pid;
    trial->deadlineMs = nowMs() + trialTimeLimitMs();
    return trial;
}

TrialVerdict trySettingsFile (const juce::File& file, SettingsKind kind)
{
    const auto path = file.getFullPathName();
    const auto identity = identityOf (file);
    std::shared_ptr<RunningTrial> running;
    {
        const std::lock_guard<std::mutex> lock (knownLock);
        const auto it = known().find (path);
        if (it != known().end() && identity.has_value() && it->second.identity == *identity)
        {
            if (it->second.verdict.has_value())
                return *it->second.verdict;
            running = it->second.running;
        }
    }
    if (running == nullptr)
        running = startTrial (file, kind);
    const auto verdict = running->verdict();
    // A verdict counts for the file as it was when the trial began.
    const std::lock_guard<std::mutex> lock (knownLock);
    if (identity.has_value() && verdict != TrialVerdict::unavailable)
        known()[path] = Known { *identity, verdict, nullptr };
    else
        known().erase (path);
    return verdict;
}

void tryInAdvance (const juce::File& file, SettingsKind kind)
{
    const auto identity = identityOf (file);
    if (! identity.has_value())
        return;
    std::shared_ptr<RunningTrial> running = startTrial (file, kind);
    const std::lock_guard<std::mutex> lock (knownLock);
    known()[file.getFullPathName()] = Known { *identity, std::nullopt, std::move (running) };
}

void rememberAsTaken (const juce::File& file)
{
    const auto identity = identityOf (file);
    const std::lock_guard<std::mutex> lock (knownLock);
    if (identity.has_value())
        known()[file.getFullPathName()] = Known { *identity, TrialVerdict::taken, nullptr };
}

juce::File settingsTrialProgram()
{
    if (programOverride() != juce::File())
        return programOverride();
    const auto beside =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (kProgramName);
    if (beside.existsAsFile())
        return beside;
#ifdef SLINGREV_SETTINGS_TRIAL_BUILT_AT
    return juce::File (SLINGREV_SETTINGS_TRIAL_BUILT_AT);
#else
    return beside;
#endif
}

void useSettingsTrialProgram (const juce::File& program)
{
    programOverride() = program;
    const std::lock_guard<std::mutex> lock (knownLock);
    known().clear();
}
} // namespace slg4
