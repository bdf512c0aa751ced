// Settings files from outside: the standalone window's own and the language's, each
// tried by JUCE itself in a child process before the application reads it. A hostile file
// leaves the settings at their defaults, stalls a start no longer than the trial's time
// limit and, where it is a regular file, is kept beside as "<name>.damaged"; a good file
// keeps every key through later writes.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Language.h"
#include "SettingsFile.h"
#include "SettingsOpening.h"
#include "SettingsWriting.h"
#include "SettingsTrial.h"
#include "SettingsTestSupport.h"
#include "StateBlockSupport.h"

namespace
{
using slg4::SettingsFileState;

// A call that hangs ends the test process after a minute, naming what hung, instead of
// stalling the whole run (a pipe opened for reading waits for a writer for ever).
const char* guarded = "";

void reportHang (int)
{
    const char prefix[] = "hung: ";
    [[maybe_unused]] auto a = ::write (2, prefix, sizeof (prefix) - 1);
    [[maybe_unused]] auto b = ::write (2, guarded, std::strlen (guarded));
    [[maybe_unused]] auto c = ::write (2, "\n", 1);
    ::_exit (1);
}

struct HangGuard
{
    explicit HangGuard (const char* what)
    {
        guarded = what;
        std::signal (SIGALRM, reportHang);
        ::alarm (60);
    }
    ~HangGuard() { ::alarm (0); }
};

enum class Kind
{
    regularFile,
    pipe,
    folder,
    linkLoop
};

struct Hostile
{
    const char* name;
    Kind kind;
    std::string bytes; // a regular file's content
};

std::string repeated (const std::string& s, int times)
{
    std::string out;
    out.reserve (s.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

std::string fallingAttributeNames (int count)
{
    std::string text = "<PROPERTIES";
    text.reserve ((size_t) count * 11);
    char name[32];
    for (int i = count; i > 0; --i)
    {
        std::snprintf (name, sizeof (name), " a%x=\"\"", i);
        text += name;
    }
    return text + "/>";
}

std::string randomBytes (size_t size)
{
    juce::Random random (19);
    std::string bytes (size, '\0');
    for (auto& b : bytes)
        b = (char) random.nextInt (256);
    return bytes;
}

const std::vector<Hostile>& hostileFiles()
{
    static const std::vector<Hostile> files {
        // JUCE's reader expands the entity within itself until the stack runs out (143 bytes).
        { "EntityThatRefersToItself", Kind::regularFile,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY e \"x&e;\">]>\n"
          "<PROPERTIES>\n  <VALUE name=\"sprak\" val=\"&e;\"/>\n</PROPERTIES>\n" },
        // JUCE's reader recurses once per level (700 KB).
        { "HundredThousandNestedElements", Kind::regularFile,
          "<PROPERTIES>" + repeated ("<a>", 100000) + repeated ("</a>", 100000) + "</PROPERTIES>" },
        // JUCE's reader loops for ever.
        { "InstructionFollowedByText", Kind::regularFile, "<PROPERTIES><?x?>t</PROPERTIES>" },
        // The same inside a stored value, which JUCE parses as XML when it writes the file.
        { "InstructionInAStoredValue", Kind::regularFile,
          "<PROPERTIES><VALUE name=\"sprak\" val=\"sv\"/>"
          "<VALUE name=\"k\" val=\"&lt;a&gt;&lt;?x?&gt;t&lt;/a&gt;\"/></PROPERTIES>" },
        // JUCE keeps a stored element as one line of text, and its one-line writer crashes
        // on an element with children after text (68 bytes).
        { "ElementAfterTextInAStoredElement", Kind::regularFile,
          "<PROPERTIES><VALUE name=\"k\"><a>t<b><c/></b></a></VALUE></PROPERTIES>" },
        { "NamedPipe", Kind::pipe, {} },
        { "Folder", Kind::folder, {} },
        { "SymlinkLoop", Kind::linkLoop, {} },
        { "RandomBytes", Kind::regularFile, randomBytes (4096) },
        // A reference beyond Unicode before an instruction in a stored element: JUCE's
        // reader loops at every start (99 bytes) ...
        { "ReferenceBeyondUnicodeBeforeAnInstruction", Kind::regularFile,
          "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;a&gt;&#x400031;&lt;?p?&gt;t&lt;/a&gt;\"/></PROPERTIES>" },
        // ... or, in a key the window does not decode, its save never returns ...
        { "ReferenceBeyondUnicodeInAnotherKey", Kind::regularFile,
          "<PROPERTIES><VALUE name=\"k\" val=\"&lt;a&gt;&#x400031;&lt;?p?&gt;t&lt;/a&gt;\"/></PROPERTIES>" },
        // ... or its save writes what the next reading crashes on.
        { "ReferenceBeyondUnicodeBeforeElements", Kind::regularFile,
          "<PROPERTIES><VALUE name=\"audioSetup\" "
          "val=\"&lt;a&gt;&#x400031;&lt;b&gt;&lt;c/&gt;&lt;/b&gt;&lt;/a&gt;\"/></PROPERTIES>" },
        // A million distinct attribute names in falling order: JUCE inserts each into a
        // sorted pool, minutes at every start (10 MB).
        { "MillionAttributeNamesInFallingOrder", Kind::regularFile, fallingAttributeNames (1000000) },
        // References cut off at the end of the file.
        { "ReferenceCutOffInAnAttribute", Kind::regularFile, "<PROPERTIES a=\"&#x" },
        { "ReferenceCutOffInText", Kind::regularFile, "<PROPERTIES>&#x" },
    };
    return files;
}

std::vector<size_t> hostileIndices()
{
    std::vector<size_t> all (hostileFiles().size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

class HostileSettingsFile : public ParameterisedFolder
{
protected:
    void SetUp() override
    {
        TemporaryFolder::SetUp();
        const auto path = file.getFullPathName().toRawUTF8();
        switch (hostile().kind)
        {
            case Kind::regularFile:
                ASSERT_TRUE (file.replaceWithData (hostile().bytes.data(), hostile().bytes.size()));
                break;
            case Kind::pipe: ASSERT_EQ (::mkfifo (path, 0600), 0); break;
            case Kind::folder: ASSERT_TRUE (file.createDirectory()); break;
            case Kind::linkLoop: ASSERT_EQ (::symlink (path, path), 0); break;
        }
    }

    const Hostile& hostile() const { return hostileFiles()[GetParam()]; }

    // A pipe or a folder cannot be read, moved or replaced; a loop reads as no file, and a
    // write fails on it as an open of it would.
    bool writable() const { return hostile().kind == Kind::regularFile; }

    SettingsFileState expectedState() const
    {
        switch (hostile().kind)
        {
            case Kind::regularFile: return SettingsFileState::setAside;
            case Kind::linkLoop: return SettingsFileState::missing;
            case Kind::pipe:
            case Kind::folder: break;
        }
        return SettingsFileState::notAFile;
    }

    // A regular file lies beside, whole; anything else is where it was, nothing beside.
    void expectKeptAsItWas() const
    {
        if (hostile().kind == Kind::regularFile)
        {
            const auto kept = damagedBytes();
            ASSERT_TRUE (kept.has_value());
            EXPECT_TRUE (*kept == hostile().bytes);
            return;
        }
        EXPECT_FALSE (damagedBytes().has_value());
        struct stat st
        {
        };
        if (hostile().kind == Kind::pipe)
            EXPECT_TRUE (::lstat (file.getFullPathName().toRawUTF8(), &st) == 0 && S_ISFIFO (st.st_mode));
        if (hostile().kind == Kind::folder)
            EXPECT_TRUE (file.isDirectory());
        if (hostile().kind == Kind::linkLoop)
            EXPECT_TRUE (::lstat (file.getFullPathName().toRawUTF8(), &st) == 0 && S_ISLNK (st.st_mode));
    }
};

TEST_P (HostileSettingsFile, LanguageReadsAsNoValue)
{
    juce::StringArray said;
    slg4::reportSettingsTo ([&said] (const juce::String& line) { said.add (line); });
    juce::String stored = "unread";
    {
        HangGuard guard (hostile().name);
        stored = sprak::lasSprak (file);
    }
    slg4::reportSettingsTo (nullptr);
    EXPECT_EQ (stored, "");
    expectKeptAsItWas();
    // What became of the file is said, whatever it was; a loop leading nowhere is no file.
    if (hostile().kind == Kind::regularFile)
    {
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (said.size() == 1 && said[0].contains ("could not be read (")
                     && said[0].contains ("); it is kept as "
                                          + folder.getChildFile ("SLINGREV.settings.damaged").getFullPathName()
                                          + " and default settings are used"))
            << said.joinIntoString ("\n");
    }
    else
        EXPECT_EQ (said.size(), hostile().kind == Kind::linkLoop ? 0 : 1);
}

TEST_P (HostileSettingsFile, LanguageWriteStartsAfresh)
{
    bool saved = false;
    {
        HangGuard guard (hostile().name);
        saved = sprak::sparaSprak (file, true);
    }
    expectKeptAsItWas();
    EXPECT_EQ (saved, writable());
    if (writable())
        EXPECT_EQ (sprak::lasSprak (file), "en");
}

TEST_P (HostileSettingsFile, WindowSettingsStartAtTheirDefaults)
{
    std::unique_ptr<juce::PropertiesFile> settings;
    auto state = SettingsFileState::read;
    {
        HangGuard guard (hostile().name);
        const auto start = std::chrono::steady_clock::now();
        settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), slg4::SettingsKind::window, &state);
        // Its CPU budget, however busy the machine, and never past the backstop.
        EXPECT_LT (std::chrono::steady_clock::now() - start,
                   std::chrono::milliseconds (slg4::trialLimits().backstopMs + 5000))
            << "the trial's time limit was not kept";
    }
    EXPECT_EQ (state, expectedState());
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    expectKeptAsItWas();

    settings->setValue ("windowX", 40);
    {
        HangGuard guard (hostile().name);
        EXPECT_EQ (slg4::writeSettingsFileIfNeeded (*settings), writable());
    }
    settings.reset();
    expectKeptAsItWas();
    if (writable())
    {
        settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), slg4::SettingsKind::window, &state);
        EXPECT_EQ (state, SettingsFileState::read);
        EXPECT_EQ (settings->getIntValue ("windowX"), 40);
    }
}

INSTANTIATE_TEST_SUITE_P (Hostile, HostileSettingsFile, ::testing::ValuesIn (hostileIndices()),
                          [] (const ::testing::TestParamInfo<size_t>& info)
                          { return hostileFiles()[info.param].name; });
// A second hostile file, after the first was set aside and the application wrote its
// defaults, gets a copy of its own: the first copy, usually the player's own settings, is
// never replaced. Past the last copy a hostile file stays in place, unread and unwritten.
TEST_F (TemporaryFolder, EveryFileSetAsideKeepsItsOwnCopy)
{
    const std::string hostile[] = { "<PROPERTIES>&#x", "<PROPERTIES><?x?>t</PROPERTIES>", "<PROPERTIES a=\"&#x" };
    for (size_t i = 0; i < std::size (hostile); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_TRUE (file.replaceWithData (hostile[i].data(), hostile[i].size()));
        juce::StringArray said;
        slg4::reportSettingsTo ([&said] (const juce::String& line) { said.add (line); });
        auto state = SettingsFileState::read;
        auto settings =
            slg4::openSettingsFile (file, slg4::windowSettingsOptions(), slg4::SettingsKind::window, &state);
        slg4::reportSettingsTo (nullptr);
        EXPECT_EQ (state, SettingsFileState::setAside);
        const auto copy = slg4::damagedFileFor (file, (int) i + 1);
        EXPECT_EQ (copy.getFileName(),
                   i == 0 ? "SLINGREV.settings.damaged" : "SLINGREV.settings.damaged-" + juce::String (i + 1));
        ASSERT_EQ (said.size(), 1);
        EXPECT_TRUE (said[0].contains ("it is kept as " + copy.getFullPathName())) << said[0];
        // The defaults are written in its place.
        settings->setValue ("windowX", 40);
        ASSERT_TRUE (slg4::writeSettingsFileIfNeeded (*settings));
        for (size_t earlier = 0; earlier <= i; ++earlier)
            EXPECT_TRUE (damagedBytes ((int) earlier + 1) == hostile[earlier]);
    }
}

TEST_F (TemporaryFolder, PastTheLastCopyAHostileFileStaysInPlaceUnread)
{
    for (int copy = 1; copy <= slg4::kDamagedCopies; ++copy)
        ASSERT_TRUE (slg4::damagedFileFor (file, copy).replaceWithText ("copy " + juce::String (copy)));
    const std::string hostile = "<PROPERTIES>&#x";
    ASSERT_TRUE (file.replaceWithData (hostile.data(), hostile.size()));
    juce::StringArray said;
    slg4::reportSettingsTo ([&said] (const juce::String& line) { said.add (line); });
    auto state = SettingsFileState::read;
    auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), slg4::SettingsKind::window, &state);
    slg4::reportSettingsTo (nullptr);
    EXPECT_EQ (state, SettingsFileState::cannotBeSetAside);
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    settings->setValue ("windowX", 40);
    EXPECT_FALSE (slg4::writeSettingsFileIfNeeded (*settings));
    settings.reset();
    EXPECT_EQ (bytesOf (file), hostile);
    for (int copy = 1; copy <= slg4::kDamagedCopies; ++copy)
        EXPECT_EQ (slg4::damagedFileFor (file, copy).loadFileAsString(), "copy " + juce::String (copy));
    EXPECT_FALSE (slg4::damagedFileFor (file, slg4::kDamagedCopies + 1).exists());
    ASSERT_EQ (said.size(), 1);
    EXPECT_TRUE (said[0].contains ("is left in place, unread: SLINGREV.settings.damaged to SLINGREV.settings.damaged-10"
                                   " already hold earlier files"))
        << said[0];
}

// The window's settings as JUCE's standalone window writes them, a few keys of another
// version beside them, and a language when one is given.
juce::StringPairArray writeGoodSettings (const juce::File& file, const char* language)
{
    juce::PropertiesFile writer (file, slg4::windowSettingsOptions());
    writer.setValue ("filterState", slg4test::blockOf (slg4test::sharedProcessor()).toBase64Encoding());
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", juce::String::fromUTF8 ("Inbyggt ljud & <hörlurar>"));
    setup.setAttribute ("audioDeviceRate", 48000.0);
    for (const char* input : { "Midi Through Port-0", "Klaviatur Å" })
        setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", juce::String::fromUTF8 (input));
    writer.setValue ("audioSetup", &setup);
    writer.setValue ("shouldMuteInput", true);
    writer.setValue ("windowX", 120);
    writer.setValue ("windowY", -8);
    writer.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/ljud/Mina ljud & <bästa>.slingrev"));
    writer.setValue ("fromAnotherVersion", "  text, <not> a tag");
    juce::XmlElement layout ("LAYOUT");
    layout.setAttribute ("w", 1280);
    writer.setValue ("layoutFromAnotherVersion", &layout);
    if (language != nullptr)
        writer.setValue ("sprak", language);
    EXPECT_TRUE (writer.saveIfNeeded());
    return writer.getAllProperties();
}

TEST_F (TemporaryFolder, GoodWindowSettingsKeepEveryKeyThroughWrites)
{
    auto expected = writeGoodSettings (file, nullptr);
    ASSERT_EQ (expected.size(), 8);
    for (int write = 0; write < 2; ++write)
    {
        auto state = SettingsFileState::missing;
        const auto settings =
            slg4::openSettingsFile (file, slg4::windowSettingsOptions(), slg4::SettingsKind::window, &state);
        ASSERT_EQ (state, SettingsFileState::read);
        EXPECT_EQ (settings->getAllProperties(), expected);
        const auto setup = settings->getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getNumChildElements(), 2);

        settings->setValue ("windowX", 300 + write);
        expected.set ("windowX", juce::String (300 + write));
        ASSERT_TRUE (slg4::writeSettingsFileIfNeeded (*settings));
    }
    EXPECT_FALSE (damagedBytes().has_value());
}

TEST_F (TemporaryFolder, GoodLanguageFileKeepsEveryKeyThroughAWrite)
{
    auto expected = writeGoodSettings (file, "sv");
    EXPECT_EQ (sprak::lasSprak (file), "sv");
    ASSERT_TRUE (sprak::sparaSprak (file, true));
    expected.set ("sprak", "en");

    juce::PropertiesFile after (file, slg4::windowSettingsOptions());
    EXPECT_EQ (after.getAllProperties(), expected);
    EXPECT_EQ (sprak::lasSprak (file), "en");
    EXPECT_FALSE (damagedBytes().has_value());
}

// The same file, name, folder and format as JUCE's standalone application: a player's
// existing settings stay where they are.
TEST (WindowSettings, OptionsAreThoseOfJucesStandaloneApplication)
{
    const auto o = slg4::windowSettingsOptions();
    EXPECT_EQ (o.applicationName, "SLINGREV");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.folderName, "~/.config");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
    EXPECT_EQ (o.getDefaultFile(), juce::File ("~/.config/SLINGREV.settings"));
}
} // namespace
