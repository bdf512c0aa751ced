// The whole-file writer: a file reaches the disk whole or not at all, whatever the system's
// write does on the way (short writes, a full disk, a failed sync), and the caller learns
// of every failure.
#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include <cerrno>
#include <deque>
#include <ostream>
#include <string>

#include <unistd.h>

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

slg4::FileWriteCalls scriptedCalls()
{
    auto calls = slg4::FileWriteCalls::system();
    calls.write = scriptedWrite;
    calls.fsync = scriptedFsync;
    return calls;
}

struct WriteCase
{
    const char* name;
    std::deque<WriteStep> writes;
    int fsyncError;
    int expectedError; // 0: the new file is in place whole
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
    const auto result = slg4::writeWholeFile (target, text, scriptedCalls());
    writeScript.clear();
    fsyncError = 0;

    EXPECT_EQ (result.error, c.expectedError) << result.reason();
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
                       WriteCase { "QuotaOnlyAtTheSync", { { 4096, 0 }, { -1, 0 } }, EDQUOT, EDQUOT }),
    [] (const auto& info) { return std::string (info.param.name); });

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
} // namespace
