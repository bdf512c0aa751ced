// The whole-file writer: a file reaches the disk whole or not at all, whatever the system's
// write does on the way (short writes, a full disk, a failed sync), and the caller learns
// of every failure.
#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include <cerrno>
#include <deque>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>

#include <grp.h>
#include <malloc.h>
#include <sched.h>
#include <sys/sysmacros.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AllocationCounter.h"
#include "BoundSocket.h"
#include "FileSizeLimit.h"
#include "SettingsTrialProtocol.h"
#include "SettingsWriting.h"
#include "SmallTmpfs.h"
#include "TestFolder.h"
#include "WholeFileWriter.h"

namespace
{
// What the scripted system does on each call to write: take this many bytes (at most what
// was asked), or fail with this errno.
struct WriteStep
{
    long bytes = 0; // -1: take everything asked
    int error = 0;  // not 0: the call fails with it
};

std::deque<WriteStep> writeScript;
int fsyncError = 0;
int fsyncFolderError = 0;

ssize_t scriptedWrite (int fd, const void* data, size_t size)
{
    WriteStep step { -1, 0 };
    if (! writeScript.empty())
    {
        step = writeScript.front();
        writeScript.pop_front();
    }
    if (step.error != 0)
    {
        errno = step.error;
        return -1;
    }
    const auto taken = step.bytes < 0 ? size : std::min (size, (size_t) step.bytes);
    return ::write (fd, data, taken);
}

int scriptedFsync (int fd)
{
    if (fsyncError != 0)
    {
        errno = fsyncError;
        return -1;
    }
    return ::fsync (fd);
}

int scriptedFsyncFolder (int fd)
{
    if (fsyncFolderError != 0)
    {
        errno = fsyncFolderError;
        return -1;
    }
    return ::fsync (fd);
}

slg4::FileWriteCalls scriptedCalls()
{
    auto calls = slg4::FileWriteCalls::system();
    calls.write = scriptedWrite;
    calls.fsync = scriptedFsync;
    calls.fsyncFolder = scriptedFsyncFolder;
    return calls;
}

struct WriteCase
{
    const char* name;
    std::deque<WriteStep> writes;
    int fsyncError;
    int expectedError; // 0: the new file is in place whole
    int fsyncFolderError = 0;
};

// gtest shows a case by its name, not its bytes.
void PrintTo (const WriteCase& c, std::ostream* out) { *out << c.name; }

class WholeFileWriterCase : public ::testing::TestWithParam<WriteCase>
{
protected:
    TestFolder folder { "slingrev-writer-" };
    juce::File target = folder.get().getChildFile ("target.settings");
};

TEST_P (WholeFileWriterCase, EndsWithTheWholeNewFileOrTheOldOneAndSaysWhich)
{
    const auto& c = GetParam();
    const juce::String before = "<?xml version=\"1.0\"?>\n<PROPERTIES/>\n";
    ASSERT_TRUE (target.replaceWithText (before, false, false, "\n"));
    const auto text = juce::String::repeatedString ("0123456789abcdef", 1000); // 16000 bytes

    writeScript = c.writes;
    fsyncError = c.fsyncError;
    fsyncFolderError = c.fsyncFolderError;
    const auto result = slg4::writeWholeFile (target, text, scriptedCalls());
    writeScript.clear();
    fsyncError = 0;
    fsyncFolderError = 0;

    EXPECT_EQ (result.error, c.expectedError) << result.reason();
    // The folder is synced only after the rename: its failure is a warning beside a save.
    EXPECT_EQ (result.folderSyncError, c.expectedError == 0 ? c.fsyncFolderError : 0);
    EXPECT_EQ (target.loadFileAsString(), c.expectedError == 0 ? text : before);
    // Nothing is left beside it: neither a cut temporary file nor another copy.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

INSTANTIATE_TEST_SUITE_P (
    SystemWrites, WholeFileWriterCase,
    ::testing::Values (WriteCase { "Whole", {}, 0, 0 },
                       WriteCase { "ShortWritesThenTheRest", { { 4096, 0 }, { 1, 0 }, { -1, 0 } }, 0, 0 },
                       WriteCase { "InterruptedThenTheRest", { { 0, EINTR }, { 100, 0 }, { -1, 0 } }, 0, 0 },
                       WriteCase { "ShortWriteThenNoSpace", { { 4096, 0 }, { 0, ENOSPC } }, 0, ENOSPC },
                       WriteCase { "NoSpaceAtOnce", { { 0, ENOSPC } }, 0, ENOSPC },
                       WriteCase { "NothingTakenWithoutAReason", { { 4096, 0 }, { 0, 0 } }, 0, ENOSPC },
                       WriteCase { "FailedSync", {}, EIO, EIO },
                       WriteCase { "QuotaOnlyAtTheSync", { { 4096, 0 }, { -1, 0 } }, EDQUOT, EDQUOT },
                       WriteCase { "FolderSyncFailsAfterTheRename", {}, 0, 0, EIO }),
    [] (const auto& info) { return std::string (info.param.name); });

// What the player set on the file stays: a link stays a link and its target, where the
// system resolves the link, gets the bytes; the permission bits stay.
struct KeepCase
{
    const char* name;
    // How the name the save is given comes to be: "" a plain file, "missing" no file, or
    // the text of a link at the name leading into the other folder ("@" stands for it).
    const char* link;
    mode_t mode;       // the file's mode before (the link's target's, for a link)
    bool targetExists; // for a link: whether what it points to exists
    // The name lies in "conf", a link to a folder one below the other folder, so that
    // "../real.settings" leads to the other folder's real.settings. A text path collapses
    // "conf/.." to the name's own folder instead: the player's own file of that name may
    // lie there, and must stay as it is.
    bool inLinkedFolder = false;
    bool fileWhereTheTextLeads = false;
};

void PrintTo (const KeepCase& c, std::ostream* out) { *out << c.name; }

class WholeFileWriterKeeps : public ::testing::TestWithParam<KeepCase>
{
protected:
    TestFolder folder { "slingrev-writer-" };
    TestFolder elsewhere { "slingrev-writer-target-" };
};

mode_t newFileMode()
{
    const auto mask = ::umask (0);
    ::umask (mask);
    return 0644 & ~mask;
}

mode_t modeOf (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool isLink (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

int entriesIn (const juce::File& folder) { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }

TEST_P (WholeFileWriterKeeps, TheNameStaysAsItWasAndTheFileItStandsForGetsTheBytes)
{
    const auto& c = GetParam();
    const auto linkedFolder = elsewhere.get().getChildFile ("conf");
    const auto name =
        (c.inLinkedFolder ? folder.get().getChildFile ("conf") : folder.get()).getChildFile ("target.settings");
    const auto real = elsewhere.get().getChildFile ("real.settings");
    const auto whereTheTextLeads = folder.get().getChildFile ("real.settings");
    const juce::String linkText = juce::String (c.link).replace ("@", elsewhere.get().getFullPathName());
    const bool linked = linkText.isNotEmpty() && linkText != "missing";
    // A link's folder beside the link, so that a relative link text resolves as written.
    ASSERT_EQ (::symlink (elsewhere.get().getFullPathName().toRawUTF8(),
                          folder.get().getChildFile ("up").getFullPathName().toRawUTF8()),
               0);
    if (c.inLinkedFolder)
    {
        ASSERT_TRUE (linkedFolder.createDirectory());
        ASSERT_EQ (::symlink (linkedFolder.getFullPathName().toRawUTF8(),
                              folder.get().getChildFile ("conf").getFullPathName().toRawUTF8()),
                   0);
    }
    if (c.fileWhereTheTextLeads)
    {
        ASSERT_TRUE (whereTheTextLeads.replaceWithText ("the player's notes"));
        ASSERT_EQ (::chmod (whereTheTextLeads.getFullPathName().toRawUTF8(), 0600), 0);
    }
    const auto file = linked ? real : name;
    if ((linked && c.targetExists) || linkText.isEmpty())
    {
        ASSERT_TRUE (file.replaceWithText ("old"));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);
    }
    if (linked)
        ASSERT_EQ (::symlink (linkText.toRawUTF8(), name.getFullPathName().toRawUTF8()), 0);

    const auto result = slg4::writeWholeFile (name, juce::String ("new"));

    ASSERT_TRUE (result.ok()) << result.reason();
    EXPECT_EQ (file.loadFileAsString(), "new");
    EXPECT_EQ (isLink (name), linked);
    EXPECT_EQ (modeOf (file), c.targetExists ? c.mode : newFileMode());
    if (c.fileWhereTheTextLeads)
        EXPECT_EQ (whereTheTextLeads.loadFileAsString(), "the player's notes");
    else
        EXPECT_FALSE (whereTheTextLeads.exists());
    // No temporary file is left in any folder, and no other copy.
    EXPECT_EQ (entriesIn (folder.get()), 2 + (c.fileWhereTheTextLeads ? 1 : 0));
    EXPECT_EQ (entriesIn (elsewhere.get()), (linked ? 1 : 0) + (c.inLinkedFolder ? 1 : 0));
    if (c.inLinkedFolder)
        EXPECT_EQ (entriesIn (linkedFolder), 1);
}

INSTANTIATE_TEST_SUITE_P (
    FilesAsThePlayerSetThem, WholeFileWriterKeeps,
    ::testing::Values (KeepCase { "PrivateFile", "", 0600, true }, KeepCase { "ReadOnlyFile", "", 0444, true },
                       KeepCase { "NewFile", "missing", 0, false },
                       KeepCase { "LinkIntoAnotherFolder", "@/real.settings", 0600, true },
                       KeepCase { "RelativeLinkThroughALinkedFolder", "up/real.settings", 0640, true },
                       KeepCase { "LinkToAMissingFile", "@/real.settings", 0, false },
                       KeepCase { "ParentOfALinkedFolder", "../real.settings", 0640, true, true, false },
                       KeepCase { "ParentOfALinkedFolderWithAFileWhereTheTextLeads", "../real.settings", 0640, true,
                                  true, true },
                       KeepCase { "MissingFileInTheParentOfALinkedFolder", "../real.settings", 0, false, true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// A loop of links leads to no file: the save fails as an open of the name would, and the
// player's links stay.
TEST (WholeFileWriter, AChainOfLinksThatNeverEndsFailsAndStays)
{
    TestFolder folder ("slingrev-writer-");
    const auto name = folder.get().getChildFile ("a.settings");
    const auto other = folder.get().getChildFile ("b.settings");
    ASSERT_EQ (::symlink ("b.settings", name.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("a.settings", other.getFullPathName().toRawUTF8()), 0);

    const auto result = slg4::writeWholeFile (name, juce::String ("new"));

    EXPECT_FALSE (result.ok());
    EXPECT_EQ (result.error, ELOOP) << result.reason();
    EXPECT_TRUE (isLink (name));
    EXPECT_TRUE (isLink (other));
    EXPECT_EQ (entriesIn (folder.get()), 2);
}

// What a name that is not a file is made as: true when it could be.
struct NotAFileCase
{
    const char* name;
    std::function<bool (const juce::File& at, std::unique_ptr<BoundSocket>& socket)> make;
};

void PrintTo (const NotAFileCase& c, std::ostream* out) { *out << c.name; }

class WholeFileWriterRefuses : public ::testing::TestWithParam<NotAFileCase>
{
};

// A device, a pipe or a socket, or a link to one, is not replaced by a plain file: the
// save is refused as not a file, and the node stays as it was.
TEST_P (WholeFileWriterRefuses, WhatIsNotAFile)
{
    TestFolder folder ("slingrev-writer-");
    const auto name = folder.get().getChildFile ("SLINGREV.settings");
    std::unique_ptr<BoundSocket> socket;
    if (! GetParam().make (name, socket))
        GTEST_SKIP() << "cannot make it here: " << std::strerror (errno);
    struct stat before, after;
    ASSERT_EQ (::stat (name.getFullPathName().toRawUTF8(), &before), 0);
    const int entries = entriesIn (folder.get());

    const auto result = slg4::writeWholeFile (name, juce::String ("new"));

    EXPECT_FALSE (result.ok());
    EXPECT_TRUE (result.notAFile) << result.reason();
    ASSERT_EQ (::stat (name.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_mode, before.st_mode);
    EXPECT_EQ (after.st_rdev, before.st_rdev);
    EXPECT_EQ (entriesIn (folder.get()), entries) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P (
    NotAFile, WholeFileWriterRefuses,
    ::testing::Values (
        NotAFileCase { "Pipe", [] (const juce::File& at, auto&)
                       { return ::mkfifo (at.getFullPathName().toRawUTF8(), 0600) == 0; } },
        NotAFileCase { "Socket",
                       [] (const juce::File& at, std::unique_ptr<BoundSocket>& socket)
                       {
                           socket = std::make_unique<BoundSocket> (at);
                           return socket->isBound();
                       } },
        // A twin of /dev/null: making one needs root.
        NotAFileCase { "CharacterDevice", [] (const juce::File& at, auto&)
                       { return ::mknod (at.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0; } },
        NotAFileCase { "LinkToAPipe",
                       [] (const juce::File& at, auto&)
                       {
                           const auto pipe = at.getSiblingFile ("pipe");
                           return ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0
                                  && ::symlink ("pipe", at.getFullPathName().toRawUTF8()) == 0;
                       } }),
    [] (const auto& info) { return std::string (info.param.name); });

// Runs `save` in a child process (under the limits or the user it sets first) and gives its
// exit status, -1 when it did not end by itself.
template <typename Save>
int exitStatusOfChild (Save save)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (save());
    if (child < 0)
        return -1;
    int status = 0;
    if (::waitpid (child, &status, 0) != child || ! WIFEXITED (status))
        return -1;
    return WEXITSTATUS (status);
}

// A player who may not give a file away may still keep its group, when it is one of the
// player's; the owner is the player's own then.
TEST (WholeFileWriter, TheGroupStaysWhereThePlayerMaySetItButNotTheOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t kPlayer = 4101, kOtherUser = 4102;
    constexpr gid_t kPlayersGroup = 4101, kSharedGroup = 4103, kStrangersGroup = 4104;
    struct GroupCase
    {
        gid_t before;
        gid_t after;
    };
    // A group the player is in stays; another becomes the player's own.
    for (const auto& c : { GroupCase { kSharedGroup, kSharedGroup }, GroupCase { kStrangersGroup, kPlayersGroup } })
    {
        TestFolder folder ("slingrev-writer-");
        ASSERT_EQ (::chown (folder.get().getFullPathName().toRawUTF8(), kPlayer, kPlayersGroup), 0);
        const auto file = folder.get().getChildFile ("SLINGREV.settings");
        ASSERT_TRUE (file.replaceWithText ("old"));
        ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), kOtherUser, c.before), 0);
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0664), 0);

        const int status = exitStatusOfChild (
            [&]
            {
                const gid_t groups[] = { kPlayersGroup, kSharedGroup };
                if (::setgroups (2, groups) != 0 || ::setgid (kPlayersGroup) != 0 || ::setuid (kPlayer) != 0)
                    return 100;
                return slg4::writeWholeFile (file, juce::String ("new")).error;
            });

        ASSERT_EQ (status, 0) << "the save failed: " << std::strerror (status);
        struct stat info;
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_gid, c.after) << "group " << c.before;
        EXPECT_EQ (info.st_uid, kPlayer) << "group " << c.before;
        EXPECT_EQ (info.st_mode & 07777, 0664u) << "group " << c.before;
        EXPECT_EQ (file.loadFileAsString(), "new");
        EXPECT_EQ (entriesIn (folder.get()), 1);
    }
}

// In a user namespace (a rootless container, a sandbox) a file owned by an id the
// namespace does not map shows as the overflow id, which no fchown can give: the save goes
// through without it, as without an owner the player may not give.
TEST (WholeFileWriter, AnOwnerTheUserNamespaceDoesNotMapIsNoFailedSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the file to a stranger needs root";
    constexpr int kNoNamespace = 101;
    TestFolder folder ("slingrev-writer-");
    const auto file = folder.get().getChildFile ("SLINGREV.settings");
    ASSERT_TRUE (file.replaceWithText ("old"));
    ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 4102, 4102), 0);
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);

    const int status = exitStatusOfChild (
        [&]
        {
            // Root mapped to root, and nobody else: as `unshare -U -r` does.
            const auto writeTo = [] (const char* path, const char* text)
            {
                const int fd = ::open (path, O_WRONLY | O_CLOEXEC);
                const bool written = fd >= 0 && ::write (fd, text, std::strlen (text)) == (ssize_t) std::strlen (text);
                if (fd >= 0)
                    ::close (fd);
                return written;
            };
            if (::unshare (CLONE_NEWUSER) != 0 || ! writeTo ("/proc/self/setgroups", "deny")
                || ! writeTo ("/proc/self/uid_map", "0 0 1") || ! writeTo ("/proc/self/gid_map", "0 0 1"))
                return kNoNamespace;
            return slg4::writeWholeFile (file, juce::String ("new")).error;
        });

    if (status == kNoNamespace)
        GTEST_SKIP() << "no user namespace can be made here";
    ASSERT_EQ (status, 0) << "the save failed: " << (status < 0 ? "by a signal" : std::strerror (status));
    EXPECT_EQ (file.loadFileAsString(), "new");
    struct stat info;
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (entriesIn (folder.get()), 1);
}

// Under a file size limit smaller than the file, the application's save fails as on a full
// disk: the process lives, the old file stays, no temporary file is left.
TEST (WholeFileWriter, ASavePastTheFileSizeLimitFailsWithoutEndingTheProcess)
{
    TestFolder folder ("slingrev-writer-");
    const auto file = folder.get().getChildFile ("SLINGREV.settings");
    ASSERT_TRUE (file.replaceWithText ("old"));
    const auto text = juce::String::repeatedString ("0123456789abcdef", 1000); // 16000 bytes

    const int status = exitStatusOfChild (
        [&]
        {
            slg4::letWritesPastTheFileSizeLimitFail();
            const rlimit limit { 4096, 4096 };
            if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
                return 100;
            return slg4::writeWholeFile (file, text).error;
        });

    EXPECT_EQ (status, EFBIG) << (status < 0 ? "the child was ended by a signal" : std::strerror (status));
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_EQ (entriesIn (folder.get()), 1);
}

TEST (WholeFileWriter, AFolderThatCouldNotBeSyncedIsWarnedOfOncePerFile)
{
    juce::StringArray said;
    const slg4::Say listen = [&] (const juce::String& line) { said.add (line); };
    TestFolder folder ("slingrev-writer-");
    const auto file = folder.get().getChildFile ("a.settings");
    slg4::warnIfFolderNotSynced (file, { 0, 0 }, listen);
    slg4::warnIfFolderNotSynced (file, { ENOSPC, 0 }, listen);
    EXPECT_TRUE (said.isEmpty());
    slg4::warnIfFolderNotSynced (file, { 0, EIO }, listen);
    slg4::warnIfFolderNotSynced (file, { 0, EIO }, listen);
    ASSERT_EQ (said.size(), 1);
    EXPECT_TRUE (said[0].contains (file.getFullPathName()));
    EXPECT_TRUE (said[0].contains (std::strerror (EIO)));
}

TEST (WholeFileWriter, AFileWithoutANameOrFolderFailsAndWritesNothing)
{
    EXPECT_FALSE (slg4::writeWholeFile (juce::File(), juce::String ("x")).ok());
    TestFolder folder ("slingrev-writer-");
    const auto inMissingFolder = folder.get().getChildFile ("gone").getChildFile ("a.settings");
    const auto result = slg4::writeWholeFile (inMissingFolder, juce::String ("x"));
    EXPECT_EQ (result.error, ENOENT);
    EXPECT_TRUE (result.reason().isNotEmpty());
}

// The same on a real file system with one page left: what JUCE's own writing cuts or
// empties is refused here, and goes through once there is room.
TEST (WholeFileWriter, ANearlyFullDiskKeepsTheOldFileUntilThereIsRoom)
{
    SmallTmpfs disk (64);
    if (! disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const auto target = disk.root().getChildFile ("state.slingrev");
    const std::string old (8000, 'o');
    ASSERT_TRUE (slg4::writeWholeFile (target, old.data(), old.size()).ok());
    disk.fillLeaving (4096);

    const std::string replacement (8344, 'n');
    const auto result = slg4::writeWholeFile (target, replacement.data(), replacement.size());
    EXPECT_EQ (result.error, ENOSPC);
    juce::MemoryBlock kept;
    ASSERT_TRUE (target.loadFileAsData (kept));
    EXPECT_EQ (kept.toString().toStdString(), old);

    disk.makeRoom();
    ASSERT_TRUE (slg4::writeWholeFile (target, replacement.data(), replacement.size()).ok());
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written.toString().toStdString(), replacement);
}

// The settings are written in exactly the form JUCE's PropertiesFile writes them, so JUCE,
// another program sharing the file and the settings trial read them as before.
TEST (SettingsWriting, WritesTheBytesPropertiesFileWrites)
{
    TestFolder folder ("slingrev-writer-");
    const auto byJuce = folder.get().getChildFile ("juce.settings");
    const auto byUs = folder.get().getChildFile ("ours.settings");

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile juceSettings (byJuce, options);
    juce::PropertiesFile ourSettings (byUs, slg4::withoutJuceSaving (options));
    for (auto* settings : { &juceSettings, &ourSettings })
    {
        settings->setValue ("sprak", "sv");
        settings->setValue ("filterState", "12.AbCd+/");
        settings->setValue ("text", juce::String::fromUTF8 ("\xc3\xa5 <&> \"quoted\"\n\tline"));
        settings->setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"x\"/></DEVICESETUP>");
        settings->setValue ("empty", "");
    }
    ASSERT_TRUE (juceSettings.saveIfNeeded());

    EXPECT_FALSE (ourSettings.saveIfNeeded()) << "JUCE must never write these settings itself";
    EXPECT_FALSE (byUs.exists());
    ASSERT_TRUE (slg4::writeSettingsFile (ourSettings).ok());
    EXPECT_FALSE (ourSettings.needsToBeSaved());
    EXPECT_EQ (byUs.loadFileAsString(), byJuce.loadFileAsString());
    EXPECT_EQ (juce::PropertiesFile (byUs, options).getAllProperties(), juceSettings.getAllProperties());
}

TEST (SettingsWriting, SettingsHeldInMemoryOnlyAreNeverWritten)
{
    juce::PropertiesFile inMemory (juce::File(), slg4::withoutJuceSaving ({}));
    inMemory.setValue ("sprak", "en");
    EXPECT_FALSE (slg4::writeSettingsFile (inMemory).ok());
    EXPECT_FALSE (slg4::writeSettingsFileIfNeeded (inMemory));
    EXPECT_TRUE (inMemory.needsToBeSaved());
}

// Memory running out in a child process, until it is let go: an address space limit just
// above what the process uses (the shipped build under `ulimit -v`), or an allocator that
// refuses every large block (sanitizer builds reserve terabytes of address space, so there
// only this one).
class MemoryShortage
{
public:
    explicit MemoryShortage (bool ofAddressSpace)
    {
        if (! ofAddressSpace)
        {
            refusal.emplace (1 << 20);
            return;
        }
        // What malloc keeps of freed blocks would be room beyond the limit.
        ::malloc_trim (0);
        size_t pages = 0;
        std::ifstream ("/proc/self/statm") >> pages;
        if (pages == 0 || ::getrlimit (RLIMIT_AS, &before) != 0)
            return;
        rlimit tight = before;
        tight.rlim_cur = pages * (rlim_t)::sysconf (_SC_PAGESIZE) + (4 << 20);
        limited = ::setrlimit (RLIMIT_AS, &tight) == 0;
    }
    ~MemoryShortage() { letGo(); }

    bool started() const { return refusal.has_value() || limited; }

    void letGo()
    {
        refusal.reset();
        if (limited)
            ::setrlimit (RLIMIT_AS, &before);
        limited = false;
    }

private:
    std::optional<slg4test::ScopedAllocationRefusal> refusal;
    rlimit before {};
    bool limited = false;
};

// How the child's save under the shortage ended.
enum SaveWithoutMemory
{
    kFailedAndTheFileHoldsTheOldSave = 0,
    kNotSetUp = 100,
    kEndedByTheFailure, // an exception (std::bad_alloc) came out of it: the application would end
    kSaved,
    kFailedForAnotherReason,
    kHeldWithoutMemoryToCompare,
    kNoLongerNeedsSaving,
    kTheFileChanged,
};

// The child's part: settings saved, then saved again while memory is short.
SaveWithoutMemory saveWithoutMemory (const juce::File& file, bool ofAddressSpace)
{
    slg4::NamedSettings settings (file, slg4::withoutJuceSaving ({}));
    settings.setValue ("lastStateFile", juce::String::repeatedString ("0123456789abcdef", 1 << 20));
    if (! slg4::writeSettingsFile (settings).ok())
        return kNotSetUp;
    settings.setNeedsToBeSaved (true);

    MemoryShortage shortage (ofAddressSpace);
    if (! shortage.started())
        return kNotSetUp;
    const auto result = slg4::writeSettingsFile (settings);
    const bool held = slg4::settingsFileHolds (settings);
    shortage.letGo();

    if (result.ok())
        return kSaved;
    if (result.error != ENOMEM)
        return kFailedForAnotherReason;
    if (held)
        return kHeldWithoutMemoryToCompare;
    if (! settings.needsToBeSaved())
        return kNoLongerNeedsSaving;
    return slg4::settingsFileHolds (settings) ? kFailedAndTheFileHoldsTheOldSave : kTheFileChanged;
}

// Settings too large to be written out once memory runs out: the save fails with ENOMEM
// and the process lives; the file stays as it was, no temporary file is left, and whether
// the file holds the settings cannot be told then (false). With the memory back, the file
// is found to hold the earlier save, whole.
TEST (SettingsWriting, ASaveThatRunsOutOfMemoryFailsAndTheOldFileStays)
{
    struct Case
    {
        const char* name;
        bool ofAddressSpace;
    };
    for (const auto& c : { Case { "an address space limit", true }, Case { "an allocator refusing", false } })
    {
        SCOPED_TRACE (c.name);
        if (SLG4_TRIAL_SANITIZED && c.ofAddressSpace)
            continue;
        TestFolder folder ("slingrev-writer-");
        const auto file = folder.get().getChildFile ("SLINGREV.settings");
        const int status = exitStatusOfChild (
            [&]() -> int
            {
                // Nothing may leave the child but its status: not even the test's own run.
                try
                {
                    return saveWithoutMemory (file, c.ofAddressSpace);
                }
                catch (...)
                {
                    return kEndedByTheFailure;
                }
            });

        EXPECT_EQ (status, kFailedAndTheFileHoldsTheOldSave) << (status < 0 ? "the child was ended by a signal" : "");
        EXPECT_EQ (entriesIn (folder.get()), 1);
    }
}
} // namespace
