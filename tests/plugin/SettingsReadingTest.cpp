// Reading settings from the bytes of the one open file: the same values JUCE's own reader
// takes from a file, nothing opened that the text names, and how deeply a file may nest
// judged the same whatever stack limit the application was started under.
#include <chrono>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SettingsFile.h"
#include "SettingsOpening.h"
#include "SettingsReading.h"
#include "SettingsTestSupport.h"
#include "SettingsTrial.h"

namespace
{
using slg4::SettingsFileState;

std::string repeated (const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

// What JUCE's PropertiesFile writes in each of its formats.
std::string writtenByJuce (juce::PropertiesFile::StorageFormat format)
{
    TestFolder temporary ("slingrev-juce-format-");
    juce::PropertiesFile::Options options;
    options.storageFormat = format;
    const auto file = temporary.get().getChildFile ("written.settings");
    juce::PropertiesFile written (file, options);
    written.setValue ("windowX", 120);
    written.setValue ("sprak", juce::String::fromUTF8 ("sv \xc3\xa5\xc3\xa4\xc3\xb6"));
    written.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"a\"/></DEVICESETUP>");
    written.saveIfNeeded();
    return bytesOf (file);
}

std::string utf16LittleEndian (const std::string& ascii)
{
    std::string out = "\xff\xfe";
    for (const char c : ascii)
        out += std::string { c, '\0' };
    return out;
}

// Each document is made when its test runs: JUCE's objects must not be made before the
// test main has started JUCE (a PropertiesFile's first change starts a timer).
struct Document
{
    const char* name;
    std::string (*bytes)();
};

const Document kDocuments[] {
    { "XmlAsJuceWritesIt", [] { return writtenByJuce (juce::PropertiesFile::storeAsXML); } },
    { "Binary", [] { return writtenByJuce (juce::PropertiesFile::storeAsBinary); } },
    { "CompressedBinary", [] { return writtenByJuce (juce::PropertiesFile::storeAsCompressedBinary); } },
    { "Utf8ByteOrderMark",
      [] { return std::string ("\xef\xbb\xbf<PROPERTIES><VALUE name=\"k\" val=\"v\"/></PROPERTIES>"); } },
    { "Utf16ByteOrderMark",
      [] { return utf16LittleEndian ("<PROPERTIES><VALUE name=\"k\" val=\"v\"/></PROPERTIES>"); } },
    { "Utf16OddLength",
      [] { return utf16LittleEndian ("<PROPERTIES><VALUE name=\"k\" val=\"v\"/></PROPERTIES>") + "x"; } },
    { "InvalidUtf8InAValue",
      [] { return std::string ("<PROPERTIES><VALUE name=\"k\" val=\"a\xff\xc3(b\"/></PROPERTIES>"); } },
    { "ZeroByteEndsTheText",
      [] { return std::string ("<PROPERTIES><VALUE name=\"k\" val=\"v\"/></PROPERTIES>") + '\0' + "<x"; } },
    { "InternalEntity",
      []
      {
          return std::string ("<!DOCTYPE PROPERTIES [<!ENTITY e \"expanded\">]>"
                              "<PROPERTIES><VALUE name=\"k\" val=\"&e;\"/></PROPERTIES>");
      } },
    { "UnknownEntityWithoutADtd",
      [] { return std::string ("<PROPERTIES><VALUE name=\"k\" val=\"a&x;b\"/></PROPERTIES>"); } },
    // JUCE judges the outer element from the first 8192 bytes alone.
    { "HeaderPastTheFirst8192Bytes",
      [] { return "<!--" + repeated ("-x", 5000) + "--><PROPERTIES><VALUE name=\"k\" val=\"v\"/></PROPERTIES>"; } },
    { "AnotherOuterElement", [] { return std::string ("<OTHER><VALUE name=\"k\" val=\"v\"/></OTHER>"); } },
    { "BinaryMarkWithNothingAfter", [] { return std::string ("PROP"); } },
    { "TwoBytes", [] { return std::string ("<P"); } },
    { "Text", [] { return std::string ("just some words, no settings"); } },
};

class ReadLikeJuce
    : public TemporaryFolder
    , public ::testing::WithParamInterface<size_t>
{
};

// The application's reader is held against JUCE's own, which reads the same bytes from a
// file: the same verdict and every value the same.
TEST_P (ReadLikeJuce, SameValuesAsPropertiesFileReadsFromTheFile)
{
    const auto bytes = kDocuments[GetParam()].bytes();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    juce::PropertiesFile byJuce (file, {});

    juce::PropertiesFile fromBytes (juce::File(), {});
    const bool read = slg4::readSettingsFromBytes (fromBytes, juce::MemoryBlock (bytes.data(), bytes.size()));

    EXPECT_EQ (read, byJuce.isValidFile());
    EXPECT_EQ (fromBytes.getAllProperties().getDescription(), byJuce.getAllProperties().getDescription());
}

INSTANTIATE_TEST_SUITE_P (Documents, ReadLikeJuce, ::testing::Range<size_t> (0, std::size (kDocuments)),
                          [] (const ::testing::TestParamInfo<size_t>& info) { return kDocuments[info.param].name; });

TEST (ReadAllBytes, ReadsFromTheStartAndLeavesTheOffset)
{
    TestFolder temporary ("slingrev-read-all-");
    const auto file = temporary.get().getChildFile ("f");
    const std::string text = repeated ("0123456789", 20000); // more than one read's worth
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::lseek (fd, 7, SEEK_SET), 7);
    int error = 0;
    const auto bytes = slg4::readAllBytes (fd, error);
    ASSERT_TRUE (bytes.has_value());
    EXPECT_EQ (bytes->toString().toStdString(), text);
    EXPECT_EQ (::lseek (fd, 0, SEEK_CUR), 7);
    ::close (fd);

    EXPECT_FALSE (slg4::readAllBytes (-1, error).has_value());
    EXPECT_EQ (error, EBADF);
}

// A pipe that nobody writes, held open by this process: a reader that opened what the
// text names would wait on it for ever.
struct HeldPipe
{
    HeldPipe() { EXPECT_EQ (::pipe2 (ends, O_CLOEXEC), 0); }
    ~HeldPipe()
    {
        closeWriter();
        ::close (ends[0]);
    }
    // Ends any read of it: a byte, then the end of the data.
    void closeWriter()
    {
        if (ends[1] < 0)
            return;
        [[maybe_unused]] const auto written = ::write (ends[1], "x", 1);
        ::close (ends[1]);
        ends[1] = -1;
    }
    int ends[2] { -1, -1 };
};

// Standard input replaced by the pipe for the test's length.
struct StdinFrom
{
    explicit StdinFrom (int fd)
        : saved (::dup (0))
    {
        EXPECT_EQ (::dup2 (fd, 0), 0);
    }
    ~StdinFrom()
    {
        ::dup2 (saved, 0);
        ::close (saved);
    }
    const int saved;
};

std::string namingADtd (const std::string& dtd)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PROPERTIES SYSTEM \"" + dtd
           + "\">\n<PROPERTIES><VALUE name=\"marker\" val=\"&x;\"/></PROPERTIES>\n";
}

// A settings text that names this process's own pipe as its DTD, by the descriptor's
// number (relative to /proc/self/fd, where JUCE used to read the settings from) or as
// /dev/stdin: the opening ends at once and reads the text alone, the entity as its bare
// name, as the trial does in its own process.
TEST_F (TemporaryFolder, ADtdNamingThisProcesssPipeIsNeverOpened)
{
    for (const bool asStdin : { false, true })
    {
        SCOPED_TRACE (asStdin ? "/dev/stdin" : "the pipe's descriptor");
        HeldPipe pipe;
        std::optional<StdinFrom> stdinFromThePipe;
        if (asStdin)
            stdinFromThePipe.emplace (pipe.ends[0]);
        const auto text = namingADtd (asStdin ? "/dev/stdin" : std::to_string (pipe.ends[0]));
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        auto opening = std::async (std::launch::async,
                                   [this]
                                   {
                                       auto state = SettingsFileState::notAFile;
                                       auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(),
                                                                               slg4::SettingsKind::window, &state);
                                       return std::make_pair (state, settings->getValue ("marker"));
                                   });
        if (opening.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
        {
            pipe.closeWriter(); // lets the read end, so that the test can
            ADD_FAILURE() << "the opening waited on the pipe the text names";
        }
        const auto [state, marker] = opening.get();
        EXPECT_EQ (state, SettingsFileState::read);
        EXPECT_EQ (marker, "x");
        EXPECT_EQ (slg4::trySettingsFile (file, slg4::SettingsKind::window).verdict, slg4::TrialVerdict::taken);
        EXPECT_TRUE (file.existsAsFile());
        slg4::forgetTrialResults();
    }
}

// The soft stack limit of this process, which a trial started now inherits, for the
// test's length.
class StackLimit
{
public:
    explicit StackLimit (rlim_t soft)
    {
        ::getrlimit (RLIMIT_STACK, &saved);
        const rlimit wanted { soft, saved.rlim_max };
        applied = soft <= saved.rlim_max && ::setrlimit (RLIMIT_STACK, &wanted) == 0;
    }
    ~StackLimit() { ::setrlimit (RLIMIT_STACK, &saved); }
    bool applied = false;

private:
    rlimit saved {};
};

// Nesting that JUCE's reader walks but keeps nothing of (only VALUE elements hold
// settings), so that what is saved from the file stays small.
std::string languageFileNested (int levels)
{
    return "<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/><nested>" + repeated ("<a>", levels)
           + repeated ("</a>", levels) + "</nested></PROPERTIES>";
}

// JUCE's reader and writer recurse once per level of nesting. A file nested 30,000 deep
// is the file's own fault under every stack limit, so that no thread of the application
// (a worker gets 2 MiB of stack when the limit is unlimited) ever reads or writes it; an
// ordinary nesting is read under every limit.
TEST_F (TemporaryFolder, HowDeeplyAFileMayNestDoesNotDependOnTheStackLimit)
{
    const rlim_t limits[] = { RLIM_INFINITY, 64ull << 20, 8ull << 20, 2ull << 20 };
    for (const auto limit : limits)
    {
        SCOPED_TRACE ("stack limit " + std::to_string (limit));
        const StackLimit stack (limit);
        if (! stack.applied)
            continue; // a hard limit below it
        for (const int levels : { 100, 30000 })
        {
            SCOPED_TRACE (std::to_string (levels) + " levels");
            file.deleteFile();
            slg4::damagedFileFor (file).deleteFile();
            const auto text = languageFileNested (levels);
            ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
            auto state = SettingsFileState::read;
            const auto settings = slg4::openSettingsFile (file, {}, slg4::SettingsKind::language, &state);
            EXPECT_EQ (state, levels == 100 ? SettingsFileState::read : SettingsFileState::setAside);
            EXPECT_EQ (settings->getValue ("sprak"), levels == 100 ? "en" : "");
        }
    }
}
} // namespace
