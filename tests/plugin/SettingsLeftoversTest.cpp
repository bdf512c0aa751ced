// The temporary files that a save of a settings file leaves behind when the process is
// killed during it: exactly JUCE's names go at the next start once they are old, every
// other file stays, and so does the temporary file of a save still being written.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include "SettingsLeftovers.h"
#include "SettingsTestSupport.h"

namespace
{
const juce::File kWindowFile ("/home/someone/.config/SLINGREV.settings");
const juce::File kLanguageFile ("/home/someone/.config/Krumelstad/GJUTERIBODEN.settings");

struct Name
{
    const char* name;
    bool leftover;
};

const Name kWindowNames[] = {
    { "SLINGREV_temp1a2b3c4d.settings", true },
    { "SLINGREV_tempdeadbeef.settings", true },
    { "SLINGREV_temp0.settings", true },
    { "SLINGREV_temp7.settings", true },
    { "SLINGREV_temp12ab.settings", true },
    { "SLINGREV_temp1234_2.settings", true }, // that name was taken: JUCE counts on
    { "SLINGREV_temp1234_17.settings", true },
    { "SLINGREV_tempabcd2.settings", true }, // after a letter without "_"
    { "SLINGREV_tempfffffffa3.settings", true },
    { "SLINGREV.settings", false },
    { "SLINGREV.settings.damaged", false },
    { "SLINGREV_temp.settings", false },
    { "SLINGREV_temp1a2b.settings.bak", false },
    { "SLINGREV_temp1a2b.setting", false },
    { "SLINGREV_temp1A2B.settings", false },      // JUCE writes lower case
    { "SLINGREV_temp123456789.settings", false }, // more than 32 bits
    { "SLINGREV_temp01.settings", false },        // a leading zero
    { "SLINGREV_tempxyz.settings", false },
    { "SLINGREV_temp12ab_2.settings", false }, // "_" only after a digit
    { "SLINGREV_temp1234_1.settings", false }, // the counter starts at 2
    { "SLINGREV_temp1234_02.settings", false },
    { "SLINGREV_temp1234_.settings", false },
    { "SLINGREV_temp-1.settings", false },
    { "SLINGREV_temp1a2b .settings", false },
    { "slingrev_temp1a2b.settings", false },
    { "SLINGREV_TEMP1a2b.settings", false },
    { ".SLINGREV_temp1a2b.settings", false },
    { "OTHER_temp1a2b.settings", false },
    { "GJUTERIBODEN_temp1a2b.settings", false },
    { "SLINGREV_temp1a2b.xml", false },
    { "XSLINGREV_temp1a2b.settings", false },
};

std::vector<Name> languageNames()
{
    return { { "GJUTERIBODEN_temp99.settings", true },
             { "GJUTERIBODEN_tempc0ffee.settings", true },
             { "GJUTERIBODEN_temp9_3.settings", true },
             { "SLINGREV_temp99.settings", false },
             { "GJUTERIBODEN.settings", false } };
}

// Dates the file's last modification `seconds` before now (after now when negative).
bool modifiedAgo (const juce::File& file, long seconds)
{
    const timeval when { std::time (nullptr) - seconds, 0 };
    const timeval times[2] = { when, when };
    return ::utimes (file.getFullPathName().toRawUTF8(), times) == 0;
}

// Old enough to go, whatever the rounding of the clocks.
constexpr long kLongAgo = slg4::kLeftoverAgeSeconds + 600;

using SettingsLeftoversFolder = TemporaryFolder;
} // namespace

TEST (SettingsLeftovers, OnlyJuceTemporaryNamesOfThatFileMatch)
{
    for (const auto& n : kWindowNames)
        EXPECT_EQ (slg4::isSaveLeftover (n.name, kWindowFile), n.leftover) << n.name;
    for (const auto& n : languageNames())
        EXPECT_EQ (slg4::isSaveLeftover (n.name, kLanguageFile), n.leftover) << n.name;
}

TEST (SettingsLeftovers, ARealSaveNamesItsTemporaryFileSo)
{
    // JUCE's own temporary file for a settings file, as its save names it: random
    // numbers of every length.
    const juce::File target =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("SLINGREV.settings");
    for (int i = 0; i < 200; ++i)
    {
        const juce::TemporaryFile first (target);
        EXPECT_TRUE (slg4::isSaveLeftover (first.getFile().getFileName(), target)) << first.getFile().getFileName();
    }
}

TEST_F (SettingsLeftoversFolder, AStartRemovesTheLeftoversAndKeepsEverythingElse)
{
    const auto settings = folder.getChildFile ("SLINGREV.settings");
    ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES/>"));
    for (const auto& n : kWindowNames)
        if (juce::String (n.name) != "SLINGREV.settings")
        {
            ASSERT_TRUE (folder.getChildFile (n.name).replaceWithText ("x")) << n.name;
            ASSERT_TRUE (modifiedAgo (folder.getChildFile (n.name), kLongAgo)) << n.name;
        }
    // A folder and a link of a leftover's name are no leftovers.
    ASSERT_TRUE (folder.getChildFile ("SLINGREV_tempa1.settings").createDirectory());
    ASSERT_TRUE (modifiedAgo (folder.getChildFile ("SLINGREV_tempa1.settings"), kLongAgo));
    const auto outside = folder.getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("kept"));
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(),
                          folder.getChildFile ("SLINGREV_tempb2.settings").getFullPathName().toRawUTF8()),
               0);

    int expected = 0;
    for (const auto& n : kWindowNames)
        expected += n.leftover ? 1 : 0;
    EXPECT_EQ (slg4::removeSaveLeftovers (settings), expected);

    for (const auto& n : kWindowNames)
        EXPECT_EQ (folder.getChildFile (n.name).exists(), ! n.leftover) << n.name;
    EXPECT_TRUE (folder.getChildFile ("SLINGREV_tempa1.settings").isDirectory());
    struct stat st
    {
    };
    EXPECT_EQ (::lstat (folder.getChildFile ("SLINGREV_tempb2.settings").getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (outside.loadFileAsString(), "kept");
    EXPECT_EQ (settings.loadFileAsString(), "<PROPERTIES/>");
}

TEST_F (SettingsLeftoversFolder, JuceCountedNamesMatch)
{
    // When the random name is taken, JUCE counts on from it: after a digit and a letter.
    const auto settings = folder.getChildFile ("SLINGREV.settings");
    for (const char* stem : { "SLINGREV_temp1234", "SLINGREV_tempabcd" })
        for (int taken = 0; taken < 3; ++taken)
        {
            const auto next = folder.getNonexistentChildFile (stem, ".settings", false);
            EXPECT_TRUE (slg4::isSaveLeftover (next.getFileName(), settings)) << next.getFileName();
            ASSERT_TRUE (next.replaceWithText ("x"));
            ASSERT_TRUE (modifiedAgo (next, kLongAgo));
        }
    EXPECT_EQ (slg4::removeSaveLeftovers (settings), 6);
}

TEST_F (SettingsLeftoversFolder, OnlyLeftoversUntouchedForLongGo)
{
    // A temporary file written lately may be a save that another instance is still
    // writing; one dated in the future tells nothing about its age.
    struct Age
    {
        const char* name;
        long secondsAgo;
        bool goes;
    };
    const Age ages[] = {
        { "SLINGREV_temp1.settings", 0, false },
        { "SLINGREV_temp2.settings", 5, false },
        { "SLINGREV_temp3.settings", slg4::kLeftoverAgeSeconds - 120, false },
        { "SLINGREV_temp4.settings", kLongAgo, true },
        { "SLINGREV_temp5.settings", 30L * 24 * 3600, true },
        { "SLINGREV_temp6.settings", -3600, false },
        { "SLINGREV_temp7.settings", -kLongAgo, false },
    };
    const auto settings = folder.getChildFile ("SLINGREV.settings");
    int goes = 0;
    for (const auto& a : ages)
    {
        ASSERT_TRUE (folder.getChildFile (a.name).replaceWithText ("<PROPERTIES/>"));
        ASSERT_TRUE (modifiedAgo (folder.getChildFile (a.name), a.secondsAgo));
        goes += a.goes ? 1 : 0;
    }
    EXPECT_EQ (slg4::removeSaveLeftovers (settings), goes);
    for (const auto& a : ages)
        EXPECT_EQ (folder.getChildFile (a.name).exists(), ! a.goes) << a.name << ", " << a.secondsAgo << " s ago";
}

TEST_F (SettingsLeftoversFolder, AStartBesideARunningInstanceHarmsNoneOfItsSaves)
{
    // One instance saves the settings file over and over through JUCE's PropertiesFile
    // while starts of another clean the folder over and over: each save succeeds, and the
    // file holds the value just saved whenever it is read.
    const auto file = folder.getChildFile ("SLINGREV.settings");
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1; // saved here only
    juce::PropertiesFile settings (file, options);
    settings.setValue ("sound", juce::String::repeatedString ("abcdefgh", 500));

    std::atomic<bool> saving { true };
    std::atomic<int> cleanings { 0 };
    std::thread otherStarts (
        [&]
        {
            while (saving.load())
            {
                slg4::removeSaveLeftovers (file);
                cleanings.fetch_add (1);
            }
        });

    int failedSaves = 0, unreadable = 0;
    constexpr int kSaves = 200;
    for (int i = 0; i < kSaves; ++i)
    {
        settings.setValue ("count", i);
        if (! settings.save())
            ++failedSaves;
        const auto onDisk = juce::parseXML (file);
        if (onDisk == nullptr || onDisk->getChildByAttribute ("name", "count") == nullptr
            || onDisk->getChildByAttribute ("name", "count")->getIntAttribute ("val", -1) != i)
            ++unreadable;
    }
    saving = false;
    otherStarts.join();

    EXPECT_GT (cleanings.load(), kSaves / 10) << "the starts did not run beside the saves";
    EXPECT_EQ (failedSaves, 0);
    EXPECT_EQ (unreadable, 0);
}

TEST_F (SettingsLeftoversFolder, LeftoversBesideTheFileALinkedNameLeadsToGoToo)
{
    // The settings name is a link into a folder of the player's, to a file of another
    // name: a save cut short there leaves its temporary file beside that file.
    const auto kept = folder.getChildFile ("dotfiles");
    ASSERT_TRUE (kept.createDirectory());
    const auto target = kept.getChildFile ("slingrev.xml");
    ASSERT_TRUE (target.replaceWithText ("<PROPERTIES/>"));
    const auto settings = folder.getChildFile ("SLINGREV.settings");
    ASSERT_EQ (::symlink ("dotfiles/slingrev.xml", settings.getFullPathName().toRawUTF8()), 0);

    struct Beside
    {
        const char* name;
        long secondsAgo;
        bool goes;
    };
    const Beside files[] = {
        { "slingrev_temp1a2b.xml", kLongAgo, true },
        { "slingrev_temp3c4d.xml", 5, false },             // a save that may still be writing
        { "SLINGREV_temp5e6f.settings", kLongAgo, false }, // the name's pattern, not the file's
        { "other.xml", kLongAgo, false },
    };
    for (const auto& f : files)
    {
        ASSERT_TRUE (kept.getChildFile (f.name).replaceWithText ("x")) << f.name;
        ASSERT_TRUE (modifiedAgo (kept.getChildFile (f.name), f.secondsAgo)) << f.name;
    }
    EXPECT_EQ (slg4::removeSaveLeftovers (settings), 1);
    for (const auto& f : files)
        EXPECT_EQ (kept.getChildFile (f.name).exists(), ! f.goes) << f.name;
    EXPECT_EQ (target.loadFileAsString(), "<PROPERTIES/>");
}

TEST_F (SettingsLeftoversFolder, ALinkUpFromALinkedFolderIsCleanedInTheFolderTheSystemResolves)
{
    // "conf" is a link to store/conf, and the settings name in it a link to
    // "../SLINGREV.settings": the system resolves that to store/SLINGREV.settings, where
    // the writer saves. A text path collapses "conf/.." to this folder instead, where
    // files of the player's of such names must stay.
    const auto store = folder.getChildFile ("store");
    ASSERT_TRUE (store.getChildFile ("conf").createDirectory());
    ASSERT_EQ (::symlink ("store/conf", folder.getChildFile ("conf").getFullPathName().toRawUTF8()), 0);
    const auto settings = folder.getChildFile ("conf").getChildFile ("SLINGREV.settings");
    ASSERT_EQ (::symlink ("../SLINGREV.settings", settings.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (store.getChildFile ("SLINGREV.settings").replaceWithText ("<PROPERTIES/>"));

    const juce::File goes[] = { store.getChildFile ("SLINGREV_temp1a2b.settings"),
                                store.getChildFile ("conf").getChildFile ("SLINGREV_temp5e6f.settings") };
    const auto stays = folder.getChildFile ("SLINGREV_temp3c4d.settings");
    for (const auto& f : { goes[0], goes[1], stays })
    {
        ASSERT_TRUE (f.replaceWithText ("x")) << f.getFullPathName();
        ASSERT_TRUE (modifiedAgo (f, kLongAgo)) << f.getFullPathName();
    }
    EXPECT_EQ (slg4::removeSaveLeftovers (settings), 2);
    for (const auto& f : goes)
        EXPECT_FALSE (f.exists()) << f.getFullPathName();
    EXPECT_TRUE (stays.exists());
    EXPECT_EQ (store.getChildFile ("SLINGREV.settings").loadFileAsString(), "<PROPERTIES/>");
}
