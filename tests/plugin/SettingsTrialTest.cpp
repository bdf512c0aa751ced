// The trial of a settings file in a child process: how the child's end becomes a verdict,
// the CPU budget and the wall-clock backstop, the scratch folder, SIGCHLD, what is
// remembered between trials, and what happens to the file when the trial cannot judge it.
// Stand-in trial programs (small shell scripts, called as the real one is: kind, file,
// scratch folder, CPU budget in ms) play each kind of child; the real program plays the
// cases only it can show (its scratch, its save, its limits).
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Language.h"
#include "ScopedEnvironment.h"
#include "SettingsFile.h"
#include "SettingsOpening.h"
#include "SettingsTestSupport.h"
#include "SettingsTrial.h"
#include "TrialChild.h"
#include "TrialProgram.h"
#include "TrialScratch.h"
#include "SettingsTrialProtocol.h"
#include "SettingsWriting.h"
#include "SmallTmpfs.h"

namespace
{
using slg4::SettingsFileState;
using slg4::SettingsKind;
using slg4::TrialVerdict;
using Clock = std::chrono::steady_clock;

// A folder nothing can be written in, the superuser included: a read-only bind mount of
// itself for root, its permissions for anyone else.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& where)
        : folder (where)
    {
        folder.createDirectory();
        const auto path = folder.getFullPathName().toRawUTF8();
        if (::geteuid() == 0)
            bound = ::mount (path, path, nullptr, MS_BIND, nullptr) == 0
                    && ::mount (nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        else
            ::chmod (path, 0500);
    }
    ~ReadOnlyFolder()
    {
        if (bound)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    }
    bool readOnly() const { return ::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0 || bound; }
    const juce::File& get() const { return folder; }

private:
    juce::File folder;
    bool bound = false;
};

// The child's own signal of its end, as the test found it, restored afterwards.
class ChildSignal
{
public:
    ChildSignal() { ::sigaction (SIGCHLD, nullptr, &before); }
    ~ChildSignal() { ::sigaction (SIGCHLD, &before, nullptr); }
    static void set (void (*handler) (int), int flags)
    {
        struct sigaction action
        {
        };
        action.sa_handler = handler;
        action.sa_flags = flags;
        sigemptyset (&action.sa_mask);
        ::sigaction (SIGCHLD, &action, nullptr);
    }

private:
    struct sigaction before
    {
    };
};

class SettingsTrial : public TemporaryFolder
{
protected:
    void SetUp() override
    {
        TemporaryFolder::SetUp();
        ASSERT_TRUE (file.replaceWithData (playersSettings().data(), playersSettings().size()));
    }

    void TearDown() override
    {
        slg4::useSettingsTrialProgram (builtTrialProgram());
        slg4::useTrialLimits (std::nullopt);
        slg4::useScratchPlaces ({});
        slg4::reportSettingsTo (nullptr);
    }

    // A stand-in trial program running this shell script; each run adds a line to `runs`.
    void useProgram (const juce::String& script)
    {
        const auto program = folder.getChildFile ("trial.sh");
        ASSERT_TRUE (program.replaceWithText (
            "#!/bin/sh\necho run >> '" + runs.getFullPathName() + "'\n" + script + "\n", false, false, "\n"));
        ASSERT_TRUE (program.setExecutePermission (true));
        slg4::useSettingsTrialProgram (program);
    }

    int runCount() const
    {
        juce::StringArray lines;
        runs.readLines (lines);
        lines.removeEmptyStrings();
        return lines.size();
    }

    // Opens the window's settings as a start does, listening to what it says.
    std::unique_ptr<juce::PropertiesFile> open (SettingsFileState& state, juce::StringArray& said,
                                                SettingsKind kind = SettingsKind::window)
    {
        slg4::reportSettingsTo ([&said] (const juce::String& line) { said.add (line); });
        auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), kind, &state);
        slg4::reportSettingsTo (nullptr);
        return settings;
    }

    juce::File runs = folder.getChildFile ("runs.txt");
};

struct Ending
{
    const char* script;
    TrialVerdict verdict;
    const char* why; // a part of what is said
};

TEST_F (SettingsTrial, TheChildsEndIsTheVerdict)
{
    const Ending endings[] = {
        { "exit 0", TrialVerdict::taken, "" },
        // The file's own fault.
        { "exit 10", TrialVerdict::refused, "JUCE reads no settings from it" },
        { "exit 13", TrialVerdict::refused, "to read and save again" },
        { "exit 14", TrialVerdict::refused, "grows past 64 MiB" },
        { "kill -SEGV $$", TrialVerdict::refused, "JUCE crashed on it (SIGSEGV)" },
        { "kill -BUS $$", TrialVerdict::refused, "(SIGBUS)" },
        { "kill -ILL $$", TrialVerdict::refused, "(SIGILL)" },
        { "kill -FPE $$", TrialVerdict::refused, "(SIGFPE)" },
        { "kill -ABRT $$", TrialVerdict::refused, "an uncaught exception, or out of memory" },
        { "kill -XCPU $$", TrialVerdict::refused, "CPU budget" },
        { "kill -XFSZ $$", TrialVerdict::refused, "grows past 64 MiB" },
        // A lower limit the application was started under ended it.
        { "exit 15", TrialVerdict::notJudged, "the file size limit the application was started under (ulimit -f" },
        { "exit 16", TrialVerdict::notJudged, "the address space the application was started under (ulimit -v" },
        // The trial's own failures: the file is not judged.
        { "exit 11", TrialVerdict::notJudged, "could not read it or set its own limits (status 11)" },
        { "exit 12", TrialVerdict::notJudged, "no room for its scratch in " },
        { "exit 126", TrialVerdict::notJudged, "could not run (status 126)" },
        { "exit 127", TrialVerdict::notJudged, "could not run (status 127)" },
        { "exit 1", TrialVerdict::notJudged, "ended with status 1, which the trial does not define" },
        { "exit 99", TrialVerdict::notJudged, "ended with status 99, which the trial does not define" },
        { "kill -TERM $$", TrialVerdict::notJudged, "ended by SIGTERM" },
        { "kill -KILL $$", TrialVerdict::notJudged, "ended by SIGKILL" },
        { "kill -HUP $$", TrialVerdict::notJudged, "ended by SIGHUP" },
    };
    for (const auto& e : endings)
    {
        SCOPED_TRACE (e.script);
        useProgram (e.script);
        const auto result = slg4::startTrial (file, SettingsKind::window)->result();
        EXPECT_EQ (result.verdict, e.verdict);
        EXPECT_TRUE (result.why.contains (e.why)) << result.why;
    }
}

// A child that waits without using CPU time (a machine that gives it none) is judged on
// what it did, not on the clock.
TEST_F (SettingsTrial, AChildThatSleepsPastThreeSecondsUsingNoCpuIsTaken)
{
    useProgram ("sleep 3.5; exit 0");
    const auto start = Clock::now();
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::window).verdict, TrialVerdict::taken);
    EXPECT_GE (Clock::now() - start, std::chrono::milliseconds (3500));
}

TEST_F (SettingsTrial, AChildThatSpinsUsesUpItsCpuBudgetAndIsRefused)
{
    slg4::useTrialLimits (slg4::TrialLimits { 600, 20000 });
    useProgram ("while :; do :; done");
    const auto start = Clock::now();
    const auto result = slg4::trySettingsFile (file, SettingsKind::window);
    const auto took = Clock::now() - start;
    EXPECT_EQ (result.verdict, TrialVerdict::refused);
    EXPECT_TRUE (result.why.contains ("CPU budget of 0.6 s")) << result.why;
    EXPECT_GE (took, std::chrono::milliseconds (600));
    EXPECT_LT (took, std::chrono::milliseconds (600 + 3000));
}

// Busy threads on the only core the child may use: it gets a fraction of the core and
// takes several times its CPU time on the clock, and is still taken.
TEST_F (SettingsTrial, AChildStarvedOfCpuGetsTheVerdictOfAnIdleOne)
{
    // One core this process may use.
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    ASSERT_EQ (::sched_getaffinity (0, sizeof (allowed), &allowed), 0);
    int core = 0;
    while (! CPU_ISSET (core, &allowed))
        ++core;
    // The stand-in keeps to that core and uses one second of CPU time (100 clock ticks, as
    // it reads them from /proc), then ends well.
    useProgram ("taskset -p -c " + juce::String (core)
                + " $$ > /dev/null || exit 99\n"
                  "while :; do\n"
                  "  read -r stat < /proc/$$/stat\n"
                  "  set -- ${stat##*\\) }\n"
                  "  [ $(( ${12} + ${13} )) -ge 100 ] && exit 0\n"
                  "done");
    std::atomic<bool> busy { true };
    std::vector<std::thread> loops;
    for (int i = 0; i < 4; ++i)
        loops.emplace_back (
            [&busy, core]
            {
                cpu_set_t one;
                CPU_ZERO (&one);
                CPU_SET (core, &one);
                ::pthread_setaffinity_np (::pthread_self(), sizeof (one), &one);
                while (busy.load (std::memory_order_relaxed))
                {
                }
            });
    const auto start = Clock::now();
    const auto result = slg4::trySettingsFile (file, SettingsKind::window);
    const auto took = Clock::now() - start;
    busy = false;
    for (auto& loop : loops)
        loop.join();
    EXPECT_EQ (result.verdict, TrialVerdict::taken) << result.why;
    // It really was starved: past the 3 s a clock-limited trial allowed.
    EXPECT_GT (took, std::chrono::milliseconds (3000));
}

TEST_F (SettingsTrial, TheBackstopEndsAChildThatMakesNoProgressUnjudged)
{
    slg4::useTrialLimits (slg4::TrialLimits { 3000, 1500 });
    useProgram ("exec sleep 600");
    const auto start = Clock::now();
    const auto result = slg4::trySettingsFile (file, SettingsKind::window);
    EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (1500 + 2000));
    EXPECT_EQ (result.verdict, TrialVerdict::notJudged);
    EXPECT_TRUE (result.why.contains ("s of CPU time in 1.5 s, not enough to finish")) << result.why;
}

// Inherited across exec from a launcher, an ignored SIGCHLD would let the system reap the
// child before its status is read.
TEST_F (SettingsTrial, AnIgnoredChildSignalIsRestoredBeforeTheChild)
{
    useProgram ("exit 10");
    const std::pair<void (*) (int), int> ways[] = { { SIG_IGN, 0 }, { SIG_DFL, SA_NOCLDWAIT } };
    for (const auto& [handler, flags] : ways)
    {
        const ChildSignal restoredAfterwards;
        ChildSignal::set (handler, flags);
        const auto result = slg4::startTrial (file, SettingsKind::window)->result();
        EXPECT_EQ (result.verdict, TrialVerdict::refused) << result.why;
    }
}

TEST_F (SettingsTrial, AChildThatCannotBeWaitedForIsNotJudged)
{
    useProgram ("sleep 0.3; exit 10");
    const ChildSignal restoredAfterwards;
    auto trial = slg4::startTrial (file, SettingsKind::window);
    ChildSignal::set (SIG_IGN, 0); // the system reaps it
    const auto result = trial->result();
    EXPECT_EQ (result.verdict, TrialVerdict::notJudged);
    EXPECT_TRUE (result.why.contains ("could not be waited for")) << result.why;
}

TEST_F (SettingsTrial, AFileIsTriedAgainOnlyWhenItChanged)
{
    useProgram ("exit 0");
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language).verdict, TrialVerdict::taken);
    const auto again = slg4::trySettingsFile (file, SettingsKind::language);
    EXPECT_EQ (again.verdict, TrialVerdict::taken);
    EXPECT_TRUE (again.remembered);
    EXPECT_EQ (runCount(), 1);

    // Another program's save puts a new file in place.
    juce::PropertiesFile other (file, juce::PropertiesFile::Options());
    other.setValue ("k", "v");
    ASSERT_TRUE (other.saveIfNeeded());
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language).verdict, TrialVerdict::taken);
    EXPECT_EQ (runCount(), 2);

    // This application's own save is no reason for another trial.
    ASSERT_TRUE (sprak::sparaSprak (file, false));
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language).verdict, TrialVerdict::taken);
    EXPECT_EQ (runCount(), 2);
}

TEST_F (SettingsTrial, ATrialStartedInAdvanceIsTheOneWaitedFor)
{
    useProgram ("sleep 0.3; exit 0");
    slg4::tryInAdvance (file, SettingsKind::language);
    slg4::tryInAdvance (file, SettingsKind::language); // one runs already
    EXPECT_FALSE (slg4::resultIsKnown (file));
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language).verdict, TrialVerdict::taken);
    EXPECT_TRUE (slg4::resultIsKnown (file));
    EXPECT_EQ (runCount(), 1);
}

// Another program saves the file while it is tried (a new file renamed into place), at
// every look but the last: each new file is tried in its turn, and what JUCE reads is one
// that a trial judged, never the one that came after the last trial.
TEST_F (SettingsTrial, AFileReplacedWhileItIsTriedIsTriedAgainAndNeverReadUntried)
{
    const auto seen = folder.getChildFile ("seen.txt");
    const int replacements = slg4::kLooksAtAChangingFile - 1;
    useProgram ("grep -o 'PLAYER\\|NEW[0-9]*' \"$2\" >> '" + seen.getFullPathName() + "'\nn=$(wc -l < '"
                + runs.getFullPathName() + "')\nif [ $n -le " + juce::String (replacements)
                + " ]; then\n  printf '<PROPERTIES><VALUE name=\"marker\" val=\"NEW%s\"/></PROPERTIES>' $n > '"
                + folder.getChildFile ("new").getFullPathName() + "'\n  mv '"
                + folder.getChildFile ("new").getFullPathName() + "' '" + file.getFullPathName() + "'\nfi\nexit 0");
    juce::StringArray said;
    auto state = SettingsFileState::missing;
    const auto settings = open (state, said);
    EXPECT_EQ (state, SettingsFileState::read) << said.joinIntoString ("\n");
    const auto read = settings->getValue ("marker");
    EXPECT_EQ (read, "NEW" + juce::String (replacements));
    juce::StringArray tried;
    seen.readLines (tried);
    EXPECT_TRUE (tried.contains (read)) << read << " was read, the trials saw " << tried.joinIntoString (" ");
    EXPECT_EQ (runCount(), replacements + 1);
    EXPECT_FALSE (damagedBytes().has_value());
    EXPECT_TRUE (said.isEmpty()) << said.joinIntoString ("\n");
}

// A file replaced during every trial (a program saving it over and over): after the last
// look nothing of it is read and nothing is set aside, whatever the verdicts were, and
// the settings start from defaults that are not saved over it.
TEST_F (SettingsTrial, AFileThatKeepsChangingIsNeitherReadNorSetAside)
{
    const auto fresh = folder.getChildFile ("new");
    useProgram ("n=$(wc -l < '" + runs.getFullPathName()
                + "')\nprintf '<PROPERTIES><VALUE name=\"marker\" val=\"NEW%s\"/></PROPERTIES>' $n > '"
                + fresh.getFullPathName() + "'\nmv '" + fresh.getFullPathName() + "' '" + file.getFullPathName()
                + "'\nexit $(( n % 2 == 1 ? 10 : 0 ))");
    juce::StringArray said;
    auto state = SettingsFileState::read;
    auto settings = open (state, said);
    EXPECT_EQ (state, SettingsFileState::keptChanging);
    EXPECT_TRUE (slg4::leavesTheFileAlone (state));
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    EXPECT_EQ (runCount(), slg4::kLooksAtAChangingFile);
    EXPECT_FALSE (damagedBytes().has_value());
    const auto lastWritten = bytesOf (file);
    settings->setValue ("windowX", 300);
    EXPECT_FALSE (slg4::writeSettingsFileIfNeeded (*settings));
    settings.reset();
    EXPECT_EQ (bytesOf (file), lastWritten);
    ASSERT_EQ (said.size(), 1) << said.joinIntoString ("\n");
    EXPECT_TRUE (said[0].contains ("changed each of the " + juce::String (slg4::kLooksAtAChangingFile) + " times"))
        << said[0];
}

// Another instance started at the same moment sets the damaged file aside while this one
// tries it: this one starts as on a missing file, says where the file went, and its own
// session is saved.
TEST_F (SettingsTrial, AFileSetAsideByAnotherInstanceMeanwhileIsAMissingFile)
{
    const std::string damaged = "<PROPERTIES>&#x";
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
    const auto copy = slg4::damagedFileFor (file);
    useProgram ("mv -n '" + file.getFullPathName() + "' '" + copy.getFullPathName() + "'\nexit 10");
    juce::StringArray said;
    auto state = SettingsFileState::read;
    auto settings = open (state, said);
    EXPECT_EQ (state, SettingsFileState::goneMeanwhile);
    EXPECT_FALSE (slg4::leavesTheFileAlone (state));
    EXPECT_EQ (runCount(), 1);
    ASSERT_EQ (said.size(), 1) << said.joinIntoString ("\n");
    EXPECT_TRUE (said[0].contains ("was set aside by another instance as " + copy.getFullPathName())) << said[0];
    EXPECT_FALSE (said[0].contains ("left as it is")) << said[0];
    EXPECT_TRUE (damagedBytes() == damaged);
    EXPECT_FALSE (slg4::damagedFileFor (file, 2).exists());
    settings->setValue ("windowX", 300);
    EXPECT_TRUE (slg4::writeSettingsFileIfNeeded (*settings));
    EXPECT_EQ (juce::PropertiesFile (file, {}).getIntValue ("windowX"), 300);
}

// A file whose size reads 0 but that holds text (what /proc shows, a file being written
// in place) is tried like any other, and read as tried.
TEST_F (SettingsTrial, AFileOfSizeZeroThatHoldsTextIsTried)
{
    // A process whose command line is a settings text: /proc shows it as a file of size 0.
    const char* text = "<PROPERTIES><VALUE name=\"marker\" val=\"CMDLINE\"/></PROPERTIES>";
    const pid_t holder = ::fork();
    if (holder == 0)
    {
        ::execl ("/bin/sleep", text, "30", (char*) nullptr);
        ::_exit (127);
    }
    ASSERT_GT (holder, 0);
    const auto cmdline = juce::File ("/proc/" + juce::String (holder) + "/cmdline");
    for (int wait = 0; wait < 1000 && ! cmdline.loadFileAsString().startsWith ("<PROPERTIES>"); ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (cmdline.createSymbolicLink (file, true));
    struct stat st
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &st), 0);
    ASSERT_EQ (st.st_size, 0);

    useProgram ("exit 0");
    juce::StringArray said;
    auto state = SettingsFileState::missing;
    const auto settings = open (state, said);
    EXPECT_EQ (runCount(), 1);
    EXPECT_EQ (state, SettingsFileState::read) << said.joinIntoString ("\n");
    EXPECT_EQ (settings->getValue ("marker"), "CMDLINE");
    ::kill (holder, SIGKILL);
    ::waitpid (holder, nullptr, 0);
}

// The child holds nothing of the application's: its standard streams, and the settings
// file it judges as descriptor 3 (read-only), however many descriptors the application
// holds without close-on-exec.
TEST_F (SettingsTrial, TheChildHoldsOnlyItsStreamsAndTheFileItJudges)
{
    // What a launcher or a library may leave open across exec.
    int pipeEnds[2];
    ASSERT_EQ (::pipe (pipeEnds), 0);
    const int leftOpen = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (leftOpen, 0);

    const auto listing = folder.getChildFile ("descriptors.txt");
    // ls reads the folder of its own descriptors through one more, which it names.
    useProgram ("exec ls -l /proc/self/fd/ > '" + listing.getFullPathName() + "'");
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::window).verdict, TrialVerdict::taken);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
    ::close (leftOpen);

    juce::StringArray lines;
    listing.readLines (lines);
    std::map<int, juce::String> held;
    for (const auto& line : lines)
        if (const int arrow = line.indexOf (" -> "); arrow > 0)
        {
            const auto target = line.substring (arrow + 4);
            const auto number = line.substring (0, arrow).fromLastOccurrenceOf (" ", false, false).getIntValue();
            if (! (target.startsWith ("/proc/") && target.endsWith ("/fd")))
                held[number] = target;
        }
    ASSERT_FALSE (held.empty()) << listing.loadFileAsString();
    const auto realFile = file.getLinkedTarget().getFullPathName();
    const std::map<int, juce::String> expected = {
        { 0, "/dev/null" }, { 1, listing.getFullPathName() }, { 2, "/dev/null" }, { 3, realFile }
    };
    EXPECT_EQ (held, expected) << listing.loadFileAsString();
}

// A trial that cannot judge the file leaves it where it is, byte for byte, at every start:
// the settings are not read, nothing is written, nothing is set aside, and the error
// output says why.
TEST_F (SettingsTrial, AFileTheTrialCannotJudgeIsLeftAsItIsAtEveryStart)
{
    struct Case
    {
        const char* what;
        const char* script; // nullptr: no program at all
        const char* why;
    };
    const Case cases[] = {
        { "no program", nullptr, "there is no trial program at " },
        { "a program the loader cannot start", "exit 127", "the trial program could not run (status 127)" },
        { "a program that cannot run", "exit 126", "the trial program could not run (status 126)" },
        { "no room for its save", "exit 12", "no room for its scratch in " },
        { "an ending the trial does not define", "exit 1",
          "the trial program ended with status 1, which the trial does not define" },
        { "ended by another", "kill -TERM $$", "the trial program was ended by SIGTERM" },
        { "the file unreadable to it", "exit 11",
          "the trial program could not read it or set its own limits (status 11)" },
        { "no scratch folder", "exit 0", "no scratch folder could be made (" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.script == nullptr)
            slg4::useSettingsTrialProgram (folder.getChildFile ("no-such-program"));
        else
            useProgram (c.script);
        if (juce::String (c.what) == "no scratch folder")
            slg4::useScratchPlaces ({ file });
        for (int start = 0; start < 2; ++start)
        {
            SCOPED_TRACE (start);
            juce::StringArray said;
            auto state = SettingsFileState::read;
            auto settings = open (state, said);
            EXPECT_EQ (state, SettingsFileState::notJudged);
            EXPECT_EQ (settings->getValue ("marker"), "");
            settings->setValue ("windowX", 300);
            EXPECT_FALSE (slg4::writeSettingsFileIfNeeded (*settings));
            settings.reset();
            EXPECT_EQ (bytesOf (file), playersSettings());
            EXPECT_FALSE (damagedBytes().has_value());
            ASSERT_EQ (said.size(), 1);
            EXPECT_TRUE (said[0].contains ("could not be judged (" + juce::String (c.why))) << said[0];
            EXPECT_TRUE (said[0].contains ("it is left as it is")) << said[0];
            EXPECT_FALSE (said[0].contains ("beside the application")) << said[0];
            slg4::useSettingsTrialProgram (slg4::settingsTrialProgram()); // the next start knows nothing
        }
        slg4::useScratchPlaces ({});
    }
}

// A lower limit inherited from the application (a shell's ulimit) is used as it stands:
// an ordinary file is taken under it. Only an ending that the lower limit itself caused
// leaves the file unjudged, naming the limit. The real program, under each limit.
TEST_F (SettingsTrial, ALowerLimitInheritedIsUsedAsItStands)
{
    auto withValueOf = [] (size_t bytes)
    {
        return "<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/><VALUE name=\"anotherProgram\" val=\""
               + std::string (bytes, 'x') + "\"/></PROPERTIES>";
    };
    // Some 200 KB, and its save as much: past a file size limit of 64 KiB, far within the
    // trial's own.
    const auto large = withValueOf (200000);
    // Some 30 MB: JUCE needs more than 60 MB of address space for it, far less than the
    // trial's own 1 GiB.
    const auto huge = withValueOf (30000000);
    struct Case
    {
        const char* lower;
        const std::string& bytes;
        TrialVerdict verdict;
        const char* why;
    };
    const Case cases[] = {
        { "ulimit -f 20000", playersSettings(), TrialVerdict::taken, "" },
        { "ulimit -f 1024", playersSettings(), TrialVerdict::taken, "" },
        { "ulimit -t 1", playersSettings(), TrialVerdict::taken, "" },
        { "ulimit -v 1000000", playersSettings(), TrialVerdict::taken, "" },
        { "ulimit -v 500000", playersSettings(), TrialVerdict::taken, "" },
        { "ulimit -f 64", large, TrialVerdict::notJudged,
          "the file size limit the application was started under (ulimit -f" },
        { "true", large, TrialVerdict::taken, "" },
        { "ulimit -v 60000", huge, TrialVerdict::notJudged,
          "the address space the application was started under (ulimit -v" },
        { ":", huge, TrialVerdict::taken, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lower);
        if (SLG4_TRIAL_SANITIZED && juce::String (c.lower).startsWith ("ulimit -v"))
            continue; // a sanitizer reserves terabytes of address space: it cannot start under any -v
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        useProgram (juce::String (c.lower) + "\nexec '" + builtTrialProgram().getFullPathName() + "' \"$@\"");
        const auto result = slg4::startTrial (file, SettingsKind::window)->result();
        EXPECT_EQ (result.verdict, c.verdict) << result.why;
        EXPECT_TRUE (result.why.contains (c.why)) << result.why;
    }
}

// The scratch folder goes to the first place where a folder can be made and a file really
// written; it carries this process's id and goes with its trial.
TEST_F (SettingsTrial, TheScratchFolderIsInTheFirstPlaceThatReallyTakesAFile)
{
    const auto report = folder.getChildFile ("scratch.txt");
    useProgram ("echo \"$3\" > '" + report.getFullPathName() + "'; exit 0");
    const ReadOnlyFolder readOnly (folder.getChildFile ("read-only"));
    ASSERT_TRUE (readOnly.readOnly());
    const auto good = folder.getChildFile ("good");
    ASSERT_TRUE (good.createDirectory());
    slg4::useScratchPlaces ({ file, folder.getChildFile ("missing"), readOnly.get(), good });

    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::window).verdict, TrialVerdict::taken);
    const juce::File scratch (report.loadFileAsString().trim());
    EXPECT_EQ (scratch.getParentDirectory(), good);
    EXPECT_TRUE (scratch.getFileName().startsWith ("slingrev-trial-" + juce::String (::getpid()) + "-"))
        << scratch.getFullPathName();
    EXPECT_FALSE (scratch.exists());
    EXPECT_EQ (good.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A read-only runtime folder (the superuser's permissions ignored) falls back to the next
// place, and the real trial takes the player's file.
TEST_F (SettingsTrial, AReadOnlyRuntimeFolderFallsBackAndTheSettingsAreRead)
{
    const ReadOnlyFolder readOnly (folder.getChildFile ("runtime"));
    ASSERT_TRUE (readOnly.readOnly());
    const ScopedEnvironment runtime ("XDG_RUNTIME_DIR", readOnly.get().getFullPathName());
    juce::StringArray said;
    auto state = SettingsFileState::missing;
    const auto settings = open (state, said);
    EXPECT_EQ (state, SettingsFileState::read) << said.joinIntoString ("\n");
    EXPECT_EQ (settings->getValue ("marker"), "PLAYER");
    EXPECT_TRUE (said.isEmpty()) << said.joinIntoString ("\n");
}

// A full runtime folder (a small memory file system filled up): the real trial takes its
// scratch elsewhere, and the player's settings survive two starts, each with a save.
TEST_F (SettingsTrial, AFullRuntimeFolderCostsNoSettingsOverTwoStarts)
{
    const SmallTmpfs full (64);
    if (! full.mounted())
        GTEST_SKIP() << "mounting a memory file system needs root";
    full.fillLeaving (0);
    const ScopedEnvironment runtime ("XDG_RUNTIME_DIR", full.root().getFullPathName());
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start);
        juce::StringArray said;
        auto state = SettingsFileState::missing;
        auto settings = open (state, said);
        EXPECT_EQ (state, SettingsFileState::read) << said.joinIntoString ("\n");
        EXPECT_EQ (settings->getValue ("marker"), "PLAYER");
        settings->setValue ("windowX", 200 + start);
        EXPECT_TRUE (slg4::writeSettingsFileIfNeeded (*settings));
        slg4::useSettingsTrialProgram (builtTrialProgram()); // the next start knows nothing
    }
    EXPECT_FALSE (damagedBytes().has_value());
    EXPECT_EQ (juce::PropertiesFile (file, {}).getValue ("marker"), "PLAYER");
}

TEST_F (SettingsTrial, NoRoomInAnyScratchPlaceIsNotJudged)
{
    const SmallTmpfs full (64);
    if (! full.mounted())
        GTEST_SKIP() << "mounting a memory file system needs root";
    full.fillLeaving (0);
    useProgram ("exit 0");
    slg4::useScratchPlaces ({ full.root() });
    const auto result = slg4::trySettingsFile (file, SettingsKind::window);
    EXPECT_EQ (result.verdict, TrialVerdict::notJudged);
    EXPECT_TRUE (result.why.contains ("no room for its scratch folder in " + full.root().getFullPathName()))
        << result.why;
    EXPECT_EQ (runCount(), 0);
}

// Room for the probe but not for the save: the real child meets a full file system when
// it saves, which is the scratch folder's fault, not the file's.
TEST_F (SettingsTrial, NoRoomForTheSaveIsNotJudged)
{
    const SmallTmpfs nearlyFull (256);
    if (! nearlyFull.mounted())
        GTEST_SKIP() << "mounting a memory file system needs root";
    nearlyFull.fillLeaving (16 << 10);
    const auto bytes = "<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/><VALUE name=\"anotherProgram\" val=\""
                       + std::string (200000, 'x') + "\"/></PROPERTIES>";
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    slg4::useScratchPlaces ({ nearlyFull.root() });
    juce::StringArray said;
    auto state = SettingsFileState::read;
    const auto settings = open (state, said, SettingsKind::language);
    EXPECT_EQ (state, SettingsFileState::notJudged);
    EXPECT_EQ (bytesOf (file), bytes);
    EXPECT_FALSE (damagedBytes().has_value());
    ASSERT_EQ (said.size(), 1);
    EXPECT_TRUE (said[0].contains ("could not be judged (no room for its scratch in "
                                   + nearlyFull.root().getFullPathName() + ")"))
        << said[0];
}

// A value nested 7,000 deep: 49 KB that JUCE saves as 98 MB (an XML value is written
// indented). Its save passes the write limit: refused at first sight, before the player
// changes anything, instead of written and then refused by a later start.
std::string nested (int depth)
{
    std::string text = "<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/><VALUE name=\"anotherProgram\">";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</VALUE></PROPERTIES>";
}

TEST_F (SettingsTrial, AFileWhoseSaveGrowsPastTheLimitIsSetAsideAtFirstSight)
{
    const auto bytes = nested (7000);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    juce::StringArray said;
    auto state = SettingsFileState::read;
    const auto settings = open (state, said, SettingsKind::language);
    EXPECT_EQ (state, SettingsFileState::setAside);
    EXPECT_TRUE (damagedBytes() == bytes);
    ASSERT_EQ (said.size(), 1);
    // A sanitizer's larger stack frames give out before, in JUCE's reader: refused all the same.
    EXPECT_TRUE (said[0].contains ("could not be read (what the application would save from it grows past 64 MiB)")
                 || (SLG4_TRIAL_SANITIZED && said[0].contains ("could not be read (JUCE aborted on it")))
        << said[0];
}

// Nested 4,000 deep, the save (some 32 MB) stays within the limits: the file is taken, and
// what the application writes from it is taken by the next start.
TEST_F (SettingsTrial, AFileWhoseSaveTheNextStartTakesIsTaken)
{
    const auto bytes = nested (4000);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    EXPECT_EQ (sprak::lasSprak (file), "en");
    ASSERT_TRUE (sprak::sparaSprak (file, false));
    EXPECT_GT (file.getSize(), 10 << 20);
    slg4::useSettingsTrialProgram (builtTrialProgram()); // the next start knows nothing
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language).verdict, TrialVerdict::taken);
    EXPECT_EQ (sprak::lasSprak (file), "sv");
    EXPECT_FALSE (damagedBytes().has_value());
}

// A sparse 50 GB settings file: the child reads it where it lies, and nothing but its save
// ever reaches the scratch folder (a small memory file system here, watched throughout).
TEST_F (SettingsTrial, AHugeSparseFileLeavesTheScratchEmptyButForTheSave)
{
    const SmallTmpfs runtimeFolder (16 << 10);
    if (! runtimeFolder.mounted())
        GTEST_SKIP() << "mounting a memory file system needs root";
    const ScopedEnvironment runtime ("XDG_RUNTIME_DIR", runtimeFolder.root().getFullPathName());
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        const char start[] = "<PROPERTIES>";
        ASSERT_EQ (::write (fd, start, sizeof (start) - 1), (ssize_t) sizeof (start) - 1);
        ASSERT_EQ (::ftruncate (fd, 50LL << 30), 0);
        ::close (fd);
    }
    const auto freeAtFirst = runtimeFolder.freeBytes();
    std::atomic<bool> watching { true };
    std::atomic<long long> mostUsed { 0 };
    std::thread watcher (
        [&]
        {
            while (watching)
            {
                mostUsed = std::max (mostUsed.load(), freeAtFirst - runtimeFolder.freeBytes());
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
    juce::StringArray said;
    auto state = SettingsFileState::read;
    const auto settings = open (state, said);
    watching = false;
    watcher.join();
    EXPECT_EQ (state, SettingsFileState::setAside) << said.joinIntoString ("\n");
    EXPECT_LE (mostUsed.load(), 64 << 10);
    EXPECT_EQ (folder.getChildFile ("SLINGREV.settings.damaged").getSize(), 50LL << 30);
}

// What a start removes: the trial folders of processes that are gone (a start killed
// during its trial), and an older version's after an hour. Nothing else.
TEST_F (SettingsTrial, AbandonedTrialFoldersGoAndNothingElse)
{
    const auto place = folder.getChildFile ("runtime");
    ASSERT_TRUE (place.createDirectory());
    slg4::useScratchPlaces ({ place });

    // The id of a process that has ended, and of one that runs.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit (0);
    ASSERT_GT (ended, 0);
    ::waitpid (ended, nullptr, 0);
    const pid_t running = ::fork();
    if (running == 0)
    {
        ::pause();
        ::_exit (0);
    }
    ASSERT_GT (running, 0);

    const auto hoursAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    struct Entry
    {
        juce::String name;
        enum
        {
            folder,
            file,
            link
        } kind;
        bool old;
        bool goes;
    };
    const std::vector<Entry> entries = {
        { "slingrev-trial-" + juce::String (ended) + "-a1B2c3", Entry::folder, false, true },
        { "slingrev-trial-" + juce::String (ended) + "-oldOne", Entry::folder, true, true },
        { "slingrev-trial-" + juce::String (::getpid()) + "-mine01", Entry::folder, true, false },
        { "slingrev-trial-" + juce::String (running) + "-runs01", Entry::folder, false, false },
        { "slingrev-trial-Xy9z0Q", Entry::folder, true, true },   // an older version's, untouched for long
        { "slingrev-trial-Fresh1", Entry::folder, false, false }, // ... or still in use
        { "slingrev-trial-" + juce::String (ended) + "-afile1", Entry::file, false, false },
        { "slingrev-trial-" + juce::String (ended) + "-alink1", Entry::link, false, false },
        { "slingrev-trial-" + juce::String (ended) + "-toolong", Entry::folder, false, false },
        { "slingrev-trial-" + juce::String (ended), Entry::folder, false, false },
        { "other-" + juce::String (ended) + "-a1B2c3", Entry::folder, false, false },
    };
    const auto linked = folder.getChildFile ("linked");
    ASSERT_TRUE (linked.createDirectory());
    ASSERT_TRUE (linked.getChildFile ("keep").replaceWithText ("keep"));
    for (const auto& e : entries)
    {
        const auto path = place.getChildFile (e.name);
        switch (e.kind)
        {
            case Entry::folder:
                ASSERT_TRUE (path.createDirectory());
                ASSERT_TRUE (path.getChildFile ("saved.settings").replaceWithText ("x"));
                break;
            case Entry::file: ASSERT_TRUE (path.replaceWithText ("x")); break;
            case Entry::link: ASSERT_TRUE (linked.createSymbolicLink (path, true)); break;
        }
        if (e.old)
            ASSERT_TRUE (path.setLastModificationTime (hoursAgo));
    }

    EXPECT_EQ (slg4::removeAbandonedTrialFolders(), 3);
    for (const auto& e : entries)
        EXPECT_EQ (place.getChildFile (e.name).existsAsFile() || place.getChildFile (e.name).isDirectory()
                       || place.getChildFile (e.name).isSymbolicLink(),
                   ! e.goes)
            << e.name;
    EXPECT_TRUE (linked.getChildFile ("keep").existsAsFile());
    ::kill (running, SIGKILL);
    ::waitpid (running, nullptr, 0);
}

// The code the application runs finds only the program beside it: nothing of the build
// tree it was made in.
TEST_F (SettingsTrial, TheTrialProgramIsOnlyTheOneBesideTheApplication)
{
    slg4::useSettingsTrialProgram ({});
    const auto beside = slg4::runningExecutable().getSiblingFile ("slingrev-settings-trial");
    EXPECT_EQ (slg4::settingsTrialProgram(), beside);
    ASSERT_FALSE (beside.exists());
    juce::StringArray said;
    auto state = SettingsFileState::read;
    const auto settings = open (state, said);
    EXPECT_EQ (state, SettingsFileState::notJudged);
    ASSERT_EQ (said.size(), 1);
    EXPECT_TRUE (said[0].contains ("there is no trial program at " + beside.getFullPathName())) << said[0];
    EXPECT_EQ (bytesOf (file), playersSettings());
}

// The program this build made is no stand-in: it takes a good file and refuses one that
// is no settings file.
TEST (SettingsTrialProgram, IsFoundAndJudges)
{
    ASSERT_TRUE (slg4::settingsTrialProgram().existsAsFile());
    TestFolder temporary ("slingrev-trial-program-");
    const auto good = temporary.get().getChildFile ("good.settings");
    const auto bad = temporary.get().getChildFile ("bad.settings");
    ASSERT_TRUE (good.replaceWithText ("<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/></PROPERTIES>"));
    ASSERT_TRUE (bad.replaceWithText ("<PROPERTIES>&#x"));
    EXPECT_EQ (slg4::startTrial (good, SettingsKind::window)->verdict(), TrialVerdict::taken);
    EXPECT_EQ (slg4::startTrial (bad, SettingsKind::window)->verdict(), TrialVerdict::refused);
}
} // namespace
