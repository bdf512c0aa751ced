// The trial's child process: started on one open file, watched for its CPU time and the
// backstop, and reaped.
#include "TrialChild.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "FileToLookAt.h"
#include "SettingsTrialProtocol.h"
#include "SystemErrorText.h"
#include "TrialProgram.h"
#include "TrialScratch.h"
#include "TrialVerdict.h"

extern char** environ;

namespace slg4
{
namespace
{
// Where the child finds the file it judges: the application's open file, as its
// descriptor 3.
constexpr int kFileInTheChild = 3;
constexpr const char* kFileNameInTheChild = "/proc/self/fd/3";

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

// Starts the program on the open file; the spawn's error, or 0.
//
// The child holds only what it needs: its standard streams on /dev/null (nothing of it
// reaches the application's terminal: its verdict is its status), the file as descriptor
// 3, read-only, and nothing else the application holds (JUCE's message queue, a file a
// launcher left open without close-on-exec).
int spawnChild (pid_t& pid, const std::string& program, char* const argv[], int file)
{
    // A copy of the file's descriptor above 3, so that the move to 3 is a real dup2 (one
    // onto itself would keep close-on-exec); the application's copy closes afterwards.
    const int passed = ::fcntl (file, F_DUPFD_CLOEXEC, kFileInTheChild + 1);
    if (passed < 0)
        return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    for (int fd : { 0, 1, 2 })
        posix_spawn_file_actions_addopen (&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, passed, kFileInTheChild);
    posix_spawn_file_actions_addclosefrom_np (&actions, kFileInTheChild + 1);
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
    const int spawned = ::posix_spawn (&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (passed);
    return spawned;
}
} // namespace

RunningTrial::~RunningTrial()
{
    // A result nobody asked for: the child is ended rather than waited for.
    if (! finished && pid > 0)
        endChild (pid);
    if (! finished)
        finish ({ TrialVerdict::notJudged, "its trial was abandoned", false });
}

TrialResult RunningTrial::finish (const TrialResult& result)
{
    finished = true;
    outcome = result;
    if (scratch != juce::File())
        scratch.deleteRecursively();
    return outcome;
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
            return finish ({ TrialVerdict::notJudged,
                             "its trial could not be waited for (" + systemErrorText (error) + ")", false });
        }
        // Its own CPU time, every 10 ms: past the budget, JUCE loops or works far beyond
        // any real file.
        if (look % 10 == 0)
            if (const auto cpu = cpuMsOf (pid); cpu > limits.cpuBudgetMs)
            {
                endChild (pid);
                pid = -1;
                return finish ({ TrialVerdict::refused, pastTheBudget (limits), false });
            }
        if (nowMs() - startedMs >= limits.backstopMs)
        {
            const auto cpu = cpuMsOf (pid);
            endChild (pid);
            pid = -1;
            return finish ({ TrialVerdict::notJudged,
                             "its trial got " + secondsText (std::max (0L, cpu)) + " of CPU time in "
                                 + secondsText (limits.backstopMs) + ", not enough to finish",
                             false });
        }
        pause (1000000);
    }
    pid = -1;
    return finish (verdictOf (status, cpuMsOf (usage), limits, scratch));
}

std::unique_ptr<RunningTrial> startTrial (const FileToLookAt& file, SettingsKind kind)
{
    static std::once_flag cleaned;
    std::call_once (cleaned, [] { removeAbandonedTrialFolders(); });

    std::unique_ptr<RunningTrial> trial (new RunningTrial());
    trial->limits = trialLimits();
    auto notJudged = [&trial] (const juce::String& why)
    {
        trial->finish ({ TrialVerdict::notJudged, why, false });
        return std::move (trial);
    };
    if (! file.opened())
        return notJudged ("it could not be opened (" + systemErrorText (file.failure()) + ")");
    const auto program = settingsTrialProgram();
    if (! program.existsAsFile())
        return notJudged ("there is no trial program at " + program.getFullPathName());

    juce::String whyNot;
    const auto scratch = makeScratchFolder (whyNot);
    if (! scratch.has_value())
        return notJudged (whyNot);
    trial->scratch = *scratch;

    const auto programPath = program.getFullPathName().toStdString();
    const auto scratchPath = scratch->getFullPathName().toStdString();
    const auto budget = std::to_string (trial->limits.cpuBudgetMs);
    std::string kindName = kind == SettingsKind::window ? "window" : "language";
    std::string fileName = kFileNameInTheChild;
    char* argv[] = { const_cast<char*> (programPath.c_str()),
                     kindName.data(),
                     fileName.data(),
                     const_cast<char*> (scratchPath.c_str()),
                     const_cast<char*> (budget.c_str()),
                     nullptr };
    pid_t pid = -1;
    if (const int error = spawnChild (pid, programPath, argv, file.descriptor()); error != 0)
        return notJudged ("the trial program could not run (" + systemErrorText (error) + ")");
    trial->pid = pid;
    trial->startedMs = nowMs();
    return trial;
}

std::unique_ptr<RunningTrial> startTrial (const juce::File& file, SettingsKind kind)
{
    return startTrial (FileToLookAt (file), kind);
}
} // namespace slg4
