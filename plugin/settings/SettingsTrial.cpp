#include "SettingsTrial.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "SettingsLeftovers.h"
#include "SettingsTrialProtocol.h"
#include "WholeFileWriter.h"

extern char** environ;

namespace slg4
{
namespace
{
constexpr const char* kProgramName = "slingrev-settings-trial";
constexpr const char* kFolderPrefix = "slingrev-trial-";

constexpr int kCpuBudgetMs = 3000;
constexpr int kBackstopMs = 30000;
// A trial that could not judge a file is tried again after this long: whatever stood in
// its way may have passed, and the session's saver, which tries a failed save again every
// few seconds, does not start a child each time.
constexpr juce::int64 kNotJudgedRememberedMs = 60000;
// What a scratch folder must take before it is used.
constexpr size_t kProbeBytes = 4096;

// What tells one state of a file from another: a save renames a new file into place
// (another inode), and any write moves its times.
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
    if (! identity.has_value() || it == known().end() || ! (it->second.identity == *identity) || ! it->second.current())
        return nullptr;
    return &it->second;
}

std::mutex settingsLock;
juce::File& programOverride()
{
    static juce::File program;
    return program;
}
std::optional<TrialLimits>& limitsOverride()
{
    static std::optional<TrialLimits> limits;
    return limits;
}
juce::Array<juce::File>& placesOverride()
{
    static juce::Array<juce::File> places;
    return places;
}

juce::String seconds (long ms) { return juce::String ((double) ms / 1000.0, ms % 1000 == 0 ? 0 : 1) + " s"; }

juce::String signalName (int signal)
{
    if (const char* abbreviation = ::sigabbrev_np (signal))
        return juce::String ("SIG") + abbreviation;
    return "signal " + juce::String (signal);
}

juce::String errorText (int error) { return juce::String (std::strerror (error)); }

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

// The CPU time (user and system) a running child has used, from /proc; -1 when unknown.
long cpuMsOf (pid_t pid)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/%d/stat", (int) pid);
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[1024];
    const auto size = ::read (fd, text, sizeof (text) - 1);
    ::close (fd);
    if (size <= 0)
        return -1;
    text[size] = '\0';
    // The fields after the program's name, which may hold anything, in parentheses:
    // state is the 3rd field, utime the 14th and stime the 15th.
    const char* at = std::strrchr (text, ')');
    if (at == nullptr)
        return -1;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf (at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    static const long ticks = ::sysconf (_SC_CLK_TCK);
    return ticks > 0 ? (long) ((utime + stime) * 1000ULL / (unsigned long long) ticks) : -1;
}

long cpuMsOf (const rusage& usage)
{
    return (long) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (long) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// A launcher may have left SIGCHLD ignored (it is inherited across exec): the system would
// then reap the child itself and its status would be lost. A handler of its own is kept.
void restoreChildSignal()
{
    struct sigaction now
    {
    };
    if (::sigaction (SIGCHLD, nullptr, &now) != 0)
        return;
    const bool ignored = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
    if (! ignored && (now.sa_flags & SA_NOCLDWAIT) == 0)
        return;
    struct sigaction standard
    {
    };
    standard.sa_handler = SIG_DFL;
    sigemptyset (&standard.sa_mask);
    ::sigaction (SIGCHLD, &standard, nullptr);
}

bool isNoRoom (int error) { return error == ENOSPC || error == EDQUOT; }

// A folder of the trial's own for its save, in the first place where one can be made and a
// file really written (permissions do not bind the superuser, and a full file system may
// still make a folder): its name carries this process's id. Else why not.
std::optional<juce::File> makeScratchFolder (juce::String& whyNot)
{
    juce::StringArray reasons, places;
    bool allNoRoom = true;
    for (const auto& place : scratchPlaces())
    {
        auto pattern =
            place.getChildFile (kFolderPrefix + juce::String (::getpid()) + "-XXXXXX").getFullPathName().toStdString();
        int error = 0;
        if (::mkdtemp (pattern.data()) == nullptr)
            error = errno;
        else
        {
            const juce::File folder (juce::String::fromUTF8 (pattern.c_str()));
            const auto probe = folder.getChildFile ("probe").getFullPathName();
            static const std::string bytes (kProbeBytes, 'p');
            error = writeNewFile (probe, bytes.data(), bytes.size());
            if (error == 0)
            {
                ::unlink (probe.toRawUTF8());
                return folder;
            }
            ::rmdir (pattern.c_str());
        }
        allNoRoom = allNoRoom && isNoRoom (error);
        places.add (place.getFullPathName());
        reasons.add (place.getFullPathName() + ": " + errorText (error));
    }
    if (places.isEmpty())
        whyNot = "no place for its scratch folder";
    else if (allNoRoom)
        whyNot = "no room for its scratch folder in " + places.joinIntoString (", ");
    else
        whyNot = "no scratch folder could be made (" + reasons.joinIntoString ("; ") + ")";
    return std::nullopt;
}

// The name "slingrev-trial-<pid>-XXXXXX": the owner's id, or 0 for an older version's
// "slingrev-trial-XXXXXX"; nullopt for any other name.
std::optional<pid_t> ownerOf (const juce::String& name)
{
    if (! name.startsWith (kFolderPrefix))
        return std::nullopt;
    const auto rest = name.substring ((int) std::strlen (kFolderPrefix));
    auto isSuffix = [] (const juce::String& s)
    { return s.length() == 6 && s.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"); };
    if (isSuffix (rest))
        return 0;
    const int dash = rest.indexOfChar ('-');
    const auto number = rest.substring (0, dash);
    if (dash <= 0 || dash > 9 || ! number.containsOnly ("0123456789") || ! isSuffix (rest.substring (dash + 1)))
        return std::nullopt;
    return (pid_t) number.getIntValue();
}

bool isGone (pid_t pid) { return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH; }

juce::String pastTheBudget (const TrialLimits& limits)
{
    return "JUCE used up the trial's CPU budget of " + seconds (limits.cpuBudgetMs) + " on it";
}
} // namespace

TrialLimits trialLimits()
{
    const std::lock_guard<std::mutex> guard (settingsLock);
    if (limitsOverride().has_value())
        return *limitsOverride();
    return { SLG4_TRIAL_SANITIZED ? 4 * kCpuBudgetMs : kCpuBudgetMs, kBackstopMs };
}

void useTrialLimits (std::optional<TrialLimits> limits)
{
    const std::lock_guard<std::mutex> guard (settingsLock);
    limitsOverride() = limits;
}

RunningTrial::~RunningTrial()
{
    // A result nobody asked for: the child is ended rather than waited for.
    if (! finished && pid > 0)
        endChild (pid);
    if (! finished)
        finish (TrialVerdict::notJudged, "its trial was abandoned");
}

TrialResult RunningTrial::finish (TrialVerdict v, const juce::String& why)
{
    finished = true;
    outcome = { v, why, false };
    if (scratch != juce::File())
        scratch.deleteRecursively();
    return outcome;
}

TrialResult RunningTrial::judge (int status, long cpuMs)
{
    using namespace trial;
    const auto tooLarge =
        "what the application would save from it grows past " + juce::String ((int) (kWriteLimitBytes >> 20)) + " MiB";
    if (cpuMs > limits.cpuBudgetMs)
        return finish (TrialVerdict::refused, pastTheBudget (limits));
    if (WIFEXITED (status))
    {
        const int code = WEXITSTATUS (status);
        switch (code)
        {
            case kTaken: return finish (TrialVerdict::taken, {});
            case kNotSettings: return finish (TrialVerdict::refused, "JUCE reads no settings from it");
            case kSaveTooSlow:
                return finish (TrialVerdict::refused, "what the application would save from it takes JUCE over "
                                                          + seconds (limits.cpuBudgetMs / kSaveCycleShareDivisor)
                                                          + " of CPU time to read and save again");
            case kSaveTooLarge: return finish (TrialVerdict::refused, tooLarge);
            case kNoRoom:
                return finish (TrialVerdict::notJudged,
                               "no room for its scratch in " + scratch.getParentDirectory().getFullPathName());
            case kCouldNotTry:
                return finish (TrialVerdict::notJudged,
                               "the trial program could not read it or set its own limits (status 11)");
            default: break;
        }
        if (code == 126 || code == 127) // as the shell and the dynamic loader end a program they cannot start
            return finish (TrialVerdict::notJudged,
                           "the trial program could not run (status " + juce::String (code) + ")");
        return finish (TrialVerdict::notJudged, "the trial program ended with status " + juce::String (code)
                                                    + ", which the trial does not define");
    }
    if (WIFSIGNALED (status))
    {
        const int signal = WTERMSIG (status);
        switch (signal)
        {
            case SIGSEGV:
            case SIGBUS:
            case SIGILL:
            case SIGFPE: return finish (TrialVerdict::refused, "JUCE crashed on it (" + signalName (signal) + ")");
            case SIGABRT:
                return finish (TrialVerdict::refused,
                               "JUCE aborted on it (SIGABRT: an uncaught exception, or out of memory)");
            case SIGXCPU: return finish (TrialVerdict::refused, pastTheBudget (limits));
            case SIGXFSZ: return finish (TrialVerdict::refused, tooLarge);
            default: break;
        }
        return finish (TrialVerdict::notJudged, "the trial program was ended by " + signalName (signal));
    }
    return finish (TrialVerdict::notJudged, "the trial program ended in a way the trial does not define");
}

TrialResult RunningTrial::result()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (finished)
        return outcome;
    int status = 0;
    rusage usage {};
    for (int look = 0;; ++look)
    {
        const auto done = ::wait4 (pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
        {
            // Reaped by another (its id may belong to another process by now): never signalled again.
            const int error = errno;
            pid = -1;
            return finish (TrialVerdict::notJudged, "its trial could not be waited for (" + errorText (error) + ")");
        }
        // Its own CPU time, every 10 ms: past the budget, JUCE loops or works far beyond
        // any real file.
        if (look % 10 == 0)
            if (const auto cpu = cpuMsOf (pid); cpu > limits.cpuBudgetMs)
            {
                endChild (pid);
                pid = -1;
                return finish (TrialVerdict::refused, pastTheBudget (limits));
            }
        if (nowMs() - startedMs >= limits.backstopMs)
        {
            const auto cpu = cpuMsOf (pid);
            endChild (pid);
            pid = -1;
            return finish (TrialVerdict::notJudged, "its trial got " + seconds (std::max (0L, cpu)) + " of CPU time in "
                                                        + seconds (limits.backstopMs) + ", not enough to finish");
        }
        pause (1000000);
    }
    pid = -1;
    return judge (status, cpuMsOf (usage));
}

std::unique_ptr<RunningTrial> startTrial (const juce::File& file, SettingsKind kind)
{
    static std::once_flag cleaned;
    std::call_once (cleaned, [] { removeAbandonedTrialFolders(); });

    std::unique_ptr<RunningTrial> trial (new RunningTrial());
    trial->limits = trialLimits();
    const auto program = settingsTrialProgram();
    if (! program.existsAsFile())
    {
        trial->finish (TrialVerdict::notJudged, "there is no trial program at " + program.getFullPathName());
        return trial;
    }

    juce::String whyNot;
    const auto scratch = makeScratchFolder (whyNot);
    if (! scratch.has_value())
    {
        trial->finish (TrialVerdict::notJudged, whyNot);
        return trial;
    }
    trial->scratch = *scratch;

    const auto programPath = program.getFullPathName().toStdString();
    const auto filePath = file.getFullPathName().toStdString();
    const auto scratchPath = scratch->getFullPathName().toStdString();
    const auto budget = std::to_string (trial->limits.cpuBudgetMs);
    std::string kindName = kind == SettingsKind::window ? "window" : "language";
    char* argv[] = { const_cast<char*> (programPath.c_str()), kindName.data(),
                     const_cast<char*> (filePath.c_str()),    const_cast<char*> (scratchPath.c_str()),
                     const_cast<char*> (budget.c_str()),      nullptr };

    // Nothing of the child reaches the application's terminal: its verdict is its status.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    for (int fd : { 0, 1, 2 })
        posix_spawn_file_actions_addopen (&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // The child starts with every signal at its default action and none blocked, whatever
    // the application inherited: its limits end it by their signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t all, none;
    sigfillset (&all);
    sigemptyset (&none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    restoreChildSignal();
    pid_t pid = -1;
    const int spawned = ::posix_spawn (&pid, programPath.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        trial->finish (TrialVerdict::notJudged, "the trial program could not run (" + errorText (spawned) + ")");
        return trial;
    }
    trial->pid = pid;
    trial->startedMs = nowMs();
    return trial;
}

TrialResult trySettingsFile (const juce::File& file, SettingsKind kind)
{
    const auto path = file.getFullPathName();
    const auto identity = identityOf (file);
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
        running = startTrial (file, kind);
    const auto result = running->result();
    // A result counts for the file as it was when the trial began.
    const std::lock_guard<std::mutex> guard (knownLock);
    if (identity.has_value())
        known()[path] = Known { *identity, result, nullptr, nowMs() };
    else
        known().erase (path);
    return result;
}

void tryInAdvance (const juce::File& file, SettingsKind kind)
{
    const auto identity = identityOf (file);
    if (! identity.has_value())
        return;
    const std::lock_guard<std::mutex> guard (knownLock);
    if (knownNow (file.getFullPathName(), identity) != nullptr)
        return;
    known()[file.getFullPathName()] = Known { *identity, std::nullopt, startTrial (file, kind), nowMs() };
}

bool resultIsKnown (const juce::File& file)
{
    const auto identity = identityOf (file);
    const std::lock_guard<std::mutex> guard (knownLock);
    const auto* now = knownNow (file.getFullPathName(), identity);
    return now != nullptr && now->result.has_value();
}

void rememberAsTaken (const juce::File& file)
{
    const auto identity = identityOf (file);
    const std::lock_guard<std::mutex> guard (knownLock);
    if (identity.has_value())
        known()[file.getFullPathName()] =
            Known { *identity, TrialResult { TrialVerdict::taken, {}, true }, nullptr, nowMs() };
}

juce::File settingsTrialProgram()
{
    {
        const std::lock_guard<std::mutex> guard (settingsLock);
        if (programOverride() != juce::File())
            return programOverride();
    }
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (kProgramName);
}

void useSettingsTrialProgram (const juce::File& program)
{
    {
        const std::lock_guard<std::mutex> guard (settingsLock);
        programOverride() = program;
    }
    const std::lock_guard<std::mutex> guard (knownLock);
    known().clear();
}

juce::Array<juce::File> scratchPlaces()
{
    {
        const std::lock_guard<std::mutex> guard (settingsLock);
        if (! placesOverride().isEmpty())
            return placesOverride();
    }
    juce::Array<juce::File> places;
    auto fromEnvironment = [] (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr && juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
    };
    if (const auto runtime = fromEnvironment ("XDG_RUNTIME_DIR"); runtime != juce::File())
        places.add (runtime);
    places.add (juce::File ("/dev/shm"));
    const auto temporary = fromEnvironment ("TMPDIR");
    places.add (temporary != juce::File() ? temporary : juce::File ("/tmp"));
    return places;
}

void useScratchPlaces (const juce::Array<juce::File>& places)
{
    const std::lock_guard<std::mutex> guard (settingsLock);
    placesOverride() = places;
}

int removeAbandonedTrialFolders()
{
    int removed = 0;
    const auto now = std::time (nullptr);
    for (const auto& place : scratchPlaces())
    {
        DIR* folder = ::opendir (place.getFullPathName().toRawUTF8());
        if (folder == nullptr)
            continue;
        while (const dirent* entry = ::readdir (folder))
        {
            const auto name = juce::String::fromUTF8 (entry->d_name);
            const auto owner = ownerOf (name);
            if (! owner.has_value())
                continue;
            const auto path = place.getChildFile (name);
            struct stat st
            {
            };
            if (::lstat (path.getFullPathName().toRawUTF8(), &st) != 0 || ! S_ISDIR (st.st_mode)
                || st.st_uid != ::geteuid())
                continue;
            const bool abandoned = *owner == 0 ? now - st.st_mtime >= kLeftoverAgeSeconds : isGone (*owner);
            if (abandoned && path.deleteRecursively (false))
                ++removed;
        }
        ::closedir (folder);
    }
    return removed;
}
} // namespace slg4
