// The language settings file: its options and place, the guarded read and the write.
#include "LanguageButton.h"
#include "LanguageTestSupport.h"
#include "SettingsInBackground.h"
#include "SettingsTrial.h"
#include "TrialProgram.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace sprak::test;

namespace
{
class LanguageSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rot.isDirectory());
        miljo =
            miljoAv ({ { "XDG_CONFIG_HOME", rot.getFullPathName().toStdString() }, { "HOME", "/nonexistent-home" } });
        fil = sprak::installningsFil (miljo);
    }

    void TearDown() override { ::chmod (fil.getParentDirectory().getFullPathName().toRawUTF8(), 0700); }

    void skriv (const juce::String& text)
    {
        ASSERT_TRUE (fil.getParentDirectory().createDirectory());
        ASSERT_TRUE (fil.replaceWithText (text));
    }

    TestFolder temporary { "slingrev-sprak-" };
    juce::File rot = temporary.get();
    juce::File fil;
    sprak::Miljo miljo;
};

TEST_F (LanguageSettings, OptionsAreThoseOfTheDesignWithTheFileUnderXdgConfig)
{
    const auto o = sprak::installningar (miljo);
    EXPECT_EQ (o.applicationName, "GJUTERIBODEN");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
    EXPECT_EQ (o.getDefaultFile().getFullPathName(), rot.getFullPathName() + "/Krumelstad/GJUTERIBODEN.settings");
    EXPECT_EQ (fil, o.getDefaultFile());
}

TEST (LanguageSettingsPlace, XdgConfigHomeWhenAbsoluteElseHomeConfig)
{
    struct Fall
    {
        std::map<std::string, std::string> miljo;
        const char* fil;
    };
    const Fall fall[] = {
        { { { "XDG_CONFIG_HOME", "/x/conf" }, { "HOME", "/h" } }, "/x/conf/Krumelstad/GJUTERIBODEN.settings" },
        { { { "XDG_CONFIG_HOME", "conf" }, { "HOME", "/h" } }, "/h/.config/Krumelstad/GJUTERIBODEN.settings" },
        { { { "XDG_CONFIG_HOME", "" }, { "HOME", "/h" } }, "/h/.config/Krumelstad/GJUTERIBODEN.settings" },
        { { { "HOME", "/h" } }, "/h/.config/Krumelstad/GJUTERIBODEN.settings" },
    };
    for (const auto& f : fall)
        EXPECT_EQ (sprak::installningsFil (miljoAv (f.miljo)).getFullPathName(), juce::String (f.fil));
}

TEST_F (LanguageSettings, MissingOrEmptyFileReadsAsNoValue)
{
    EXPECT_EQ (sprak::lasSprak (fil), "");
    skriv ({});
    EXPECT_EQ (sprak::lasSprak (fil), "");
}

TEST_F (LanguageSettings, WriteCreatesTheFolderAndStoresXmlProperties)
{
    for (const bool en : { true, false, true })
    {
        ASSERT_TRUE (sprak::sparaSprak (fil, en));
        EXPECT_EQ (sprak::lasSprak (fil), en ? "en" : "sv");

        const auto xml = juce::parseXML (fil);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PROPERTIES");
        ASSERT_EQ (xml->getNumChildElements(), 1);
        const auto* v = xml->getChildElement (0);
        EXPECT_EQ (v->getTagName(), "VALUE");
        EXPECT_EQ (v->getStringAttribute ("name"), "sprak");
        EXPECT_EQ (v->getStringAttribute ("val"), en ? "en" : "sv");
    }
}

TEST_F (LanguageSettings, OtherKeysSurviveAWrite)
{
    {
        juce::PropertiesFile annan (fil, sprak::installningar (miljo));
        annan.setValue ("uiScale", 1.25);
        annan.setValue ("namn", u8 ("Åsa Öberg & <co>"));
        annan.setValue ("sprak", "sv");
        juce::XmlElement x ("LAYOUT");
        x.setAttribute ("w", 1280);
        annan.setValue ("layout", &x);
        ASSERT_TRUE (annan.saveIfNeeded());
    }

    ASSERT_TRUE (sprak::sparaSprak (fil, true));

    juce::PropertiesFile efter (fil, sprak::installningar (miljo));
    EXPECT_EQ (efter.getValue ("sprak"), "en");
    EXPECT_EQ (efter.getDoubleValue ("uiScale"), 1.25);
    EXPECT_EQ (efter.getValue ("namn"), u8 ("Åsa Öberg & <co>"));
    const auto layout = efter.getXmlValue ("layout");
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (layout->getIntAttribute ("w"), 1280);
    EXPECT_EQ (efter.getAllProperties().size(), 4);
}

TEST_F (LanguageSettings, AnUnchangedValueIsNotWrittenAgain)
{
    ASSERT_TRUE (sprak::sparaSprak (fil, true));
    const juce::Time gammal (2001, 0, 1, 0, 0);
    ASSERT_TRUE (fil.setLastModificationTime (gammal));

    EXPECT_TRUE (sprak::sparaSprak (fil, true));
    EXPECT_EQ (fil.getLastModificationTime(), gammal);

    EXPECT_TRUE (sprak::sparaSprak (fil, false));
    EXPECT_NE (fil.getLastModificationTime(), gammal);
    EXPECT_EQ (sprak::lasSprak (fil), "sv");
}

// A file JUCE reads no settings from reads as no value, and a write keeps it aside and
// stores afresh; one JUCE does read (its binary format, a large file) keeps its keys.
TEST_F (LanguageSettings, DamagedFileReadsAsNoValueAndIsKeptAsideOnAWrite)
{
    const char binar[] = { 'P', 'R', 'O', 'P', 0, 0, 0, 7, '\xff', '\xfe', 0, 's', 'v' };
    juce::String stor ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n<VALUE name=\"sprak\" val=\"sv\"/>\n");
    {
        juce::String fyll;
        fyll << "<VALUE name=\"fyll\" val=\"" << juce::String::repeatedString ("x", 4000) << "\"/>\n";
        juce::MemoryOutputStream ut;
        ut << stor;
        for (int i = 0; i < 300; ++i) // over a megabyte
            ut << fyll;
        ut << "</PROPERTIES>\n";
        stor = ut.toString();
    }
    struct Fall
    {
        juce::MemoryBlock data;
        const char* lagrat; // what is read before the write
        bool undan;         // set aside
    };
    const Fall fall[] = {
        { juce::MemoryBlock ("this is not xml", 15), "", true },
        { juce::MemoryBlock ("<PROPERTIES><VALUE name=\"sprak\" val=\"en\"", 41), "", true },
        { juce::MemoryBlock ("<OTHER><VALUE name=\"sprak\" val=\"en\"/></OTHER>", 45), "", true },
        { juce::MemoryBlock (binar, sizeof (binar)), "", false },
        { juce::MemoryBlock (stor.toRawUTF8(), stor.getNumBytesAsUTF8()), "sv", false },
    };
    ASSERT_GT (fall[4].data.getSize(), (size_t) (1 << 20));

    int i = 0;
    for (const auto& f : fall)
    {
        SCOPED_TRACE (i++);
        const auto undan = fil.withFileExtension (".settings.damaged");
        undan.deleteFile();
        ASSERT_TRUE (fil.getParentDirectory().createDirectory());
        ASSERT_TRUE (fil.replaceWithData (f.data.getData(), f.data.getSize()));
        const auto nycklar = juce::PropertiesFile (fil, sprak::installningar()).getAllProperties().size();

        EXPECT_EQ (sprak::lasSprak (fil), f.lagrat);
        EXPECT_TRUE (sprak::sparaSprak (fil, true));
        EXPECT_EQ (sprak::lasSprak (fil), "en");

        juce::MemoryBlock kvar;
        EXPECT_EQ (undan.loadFileAsData (kvar), f.undan);
        if (f.undan)
            EXPECT_EQ (kvar, f.data);
        else // every key JUCE read is still there, with the language
            EXPECT_EQ (juce::PropertiesFile (fil, sprak::installningar()).getAllProperties().size(),
                       nycklar + (juce::String (f.lagrat).isEmpty() ? 1 : 0));
    }
}

TEST_F (LanguageSettings, AFolderOrAPipeInTheFilesPlaceIsNeitherReadNorReplaced)
{
    ASSERT_TRUE (fil.createDirectory());
    EXPECT_EQ (sprak::lasSprak (fil), "");
    EXPECT_FALSE (sprak::sparaSprak (fil, true));
    EXPECT_TRUE (fil.isDirectory());
    ASSERT_TRUE (fil.deleteRecursively());

    // Opening a pipe for reading would block until a writer comes.
    ASSERT_EQ (::mkfifo (fil.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (sprak::lasSprak (fil), "");
    EXPECT_FALSE (sprak::sparaSprak (fil, true));
    struct stat st
    {
    };
    ASSERT_EQ (::lstat (fil.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISFIFO (st.st_mode));
}

TEST_F (LanguageSettings, ASymlinkLoopReadsAsNoValue)
{
    ASSERT_TRUE (fil.getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink (fil.getFullPathName().toRawUTF8(), fil.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (sprak::lasSprak (fil), "");
    // The write fails as an open of it would, and the link stays the player's.
    EXPECT_FALSE (sprak::sparaSprak (fil, true));
    EXPECT_TRUE (fil.isSymbolicLink());
    EXPECT_EQ (sprak::lasSprak (fil), "");
}

TEST_F (LanguageSettings, AFolderThatCannotBeMadeFailsTheWriteAndChangesNothing)
{
    // A plain file where the folder should be: the folder can never be created.
    const auto ordner = fil.getParentDirectory();
    ASSERT_TRUE (ordner.replaceWithText ("keep me"));

    EXPECT_FALSE (sprak::sparaSprak (fil, true));
    EXPECT_EQ (sprak::lasSprak (fil), "");
    EXPECT_EQ (ordner.loadFileAsString(), "keep me");
}

TEST_F (LanguageSettings, UnreadableFileAndUnwritableFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";

    ASSERT_TRUE (sprak::sparaSprak (fil, false));
    ASSERT_EQ (::chmod (fil.getFullPathName().toRawUTF8(), 0), 0);
    EXPECT_EQ (sprak::lasSprak (fil), "");
    ASSERT_EQ (::chmod (fil.getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_EQ (::chmod (fil.getParentDirectory().getFullPathName().toRawUTF8(), 0500), 0);
    EXPECT_FALSE (sprak::sparaSprak (fil, true));
    EXPECT_EQ (sprak::lasSprak (fil), "sv");
}

// Once the window shows it never waits on a trial. The language file changed by another
// program while the window is open must be tried before it is read or written: a new
// editor keeps the language in use meanwhile, and the button's save goes off the message
// thread. Here the trial takes two seconds (the real program behind a pause).
TEST (LanguageDuringTheSession, NeitherTheButtonNorANewEditorWaitsOnATrial)
{
    using Clock = std::chrono::steady_clock;
    const LanguageScope restoredAfterwards (false);
    const auto fil = sprak::installningsFil();
    ASSERT_TRUE (fil.getParentDirectory().createDirectory());
    {
        juce::PropertiesFile annan (fil, sprak::installningar());
        annan.setValue ("sprak", "sv");
        annan.setValue ("annat", "kvar");
        ASSERT_TRUE (annan.saveIfNeeded());
    }
    TestFolder temporary ("slingrev-slow-trial-");
    const auto program = temporary.get().getChildFile ("trial.sh");
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\nsleep 2\nexec '" SLINGREV_TEST_SETTINGS_TRIAL "' \"$@\"\n", false,
                                          false, "\n"));
    ASSERT_TRUE (program.setExecutePermission (true));
    slg4::useSettingsTrialProgram (program);

    auto start = Clock::now();
    sprak::laddaSprak(); // a new editor
    EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (500));
    EXPECT_FALSE (sprak::engelska());

    start = Clock::now();
    sprak::vaxlaSprak (nullptr); // the language button
    EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (500));
    EXPECT_TRUE (sprak::engelska());

    slg4::finishBackgroundWork();
    const juce::PropertiesFile efter (fil, sprak::installningar());
    EXPECT_EQ (efter.getValue ("sprak"), "en");
    EXPECT_EQ (efter.getValue ("annat"), "kvar");
    EXPECT_FALSE (sprak::sprakVantarPaSparning());

    slg4::useSettingsTrialProgram (juce::File (SLINGREV_TEST_SETTINGS_TRIAL));
    fil.deleteFile();
}

// The language file as another program left it, and no thread can be made for the
// settings' worker. The file goes once the worker is as before.
class LanguageWithoutWorkerThreads : public ::testing::Test
{
protected:
    struct Removed
    {
        juce::File fil;
        ~Removed() { fil.deleteFile(); }
    };

    const LanguageScope restoredAfterwards { false };
    const Removed fil { sprakFranAnnanProgram() };
    WorkerThreadsFail threads;
};

// A switch made while no thread can be made for its save (a process out of threads) is
// said once and waits; later switches ask for the thread again, and the first that gets
// one saves the latest choice.
TEST_F (LanguageWithoutWorkerThreads, AChoiceIsSavedOnceAThreadCanBeMade)
{
    sprak::vaxlaSprak (nullptr);
    sprak::vaxlaSprak (nullptr);
    sprak::vaxlaSprak (nullptr);
    EXPECT_TRUE (sprak::engelska());
    EXPECT_EQ (WorkerThreadsFail::tries, 3) << "each switch asks for the thread";
    EXPECT_TRUE (sprak::sprakVantarPaSparning()) << "a choice that nothing saves waits";
    ASSERT_EQ (threads.said.size(), 1u);
    EXPECT_TRUE (threads.said[0].contains ("thread")) << threads.said[0];
    EXPECT_TRUE (threads.said[0].contains (std::strerror (EAGAIN))) << threads.said[0];
    EXPECT_EQ (sparatSprak (fil.fil), "sv");

    WorkerThreadsFail::fail = false; // the limit lifted
    sprak::vaxlaSprak (nullptr);
    EXPECT_EQ (WorkerThreadsFail::tries, 4) << "the next switch made no thread";
    sprak::vaxlaSprak (nullptr);
    EXPECT_EQ (WorkerThreadsFail::tries, 4);
    EXPECT_TRUE (sprak::engelska());
    slg4::finishBackgroundWork();
    EXPECT_EQ (sparatSprak (fil.fil), "en");
    EXPECT_FALSE (sprak::sprakVantarPaSparning());
    EXPECT_EQ (threads.said.size(), 1u);
}

// The quit waits for the choice's save anyway: when it cannot make the thread either, the
// save runs on the quitting thread.
TEST_F (LanguageWithoutWorkerThreads, TheQuitSavesAChoiceItself)
{
    sprak::vaxlaSprak (nullptr);
    ASSERT_TRUE (slg4::backgroundWorkPending());

    slg4::finishBackgroundWork();
    EXPECT_EQ (WorkerThreadsFail::tries, 2) << "the quit asks for the thread again";
    EXPECT_FALSE (slg4::backgroundWorkPending());
    EXPECT_EQ (sparatSprak (fil.fil), "en");
    EXPECT_FALSE (sprak::sprakVantarPaSparning());
    EXPECT_EQ (threads.said.size(), 1u) << "said once";
}
} // namespace
