// The temporary files that a save of a settings file leaves behind when the process is
// killed during it: exactly JUCE's names go at the next start, every other file stays.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SettingsLeftovers.h"
#include "TestFolder.h"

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

class SettingsLeftoversFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.isDirectory()); }

    TestFolder temporary { "slingrev-leftovers-" };
    juce::File folder = temporary.get();
};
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
            ASSERT_TRUE (folder.getChildFile (n.name).replaceWithText ("x")) << n.name;
    // A folder and a link of a leftover's name are no leftovers.
    ASSERT_TRUE (folder.getChildFile ("SLINGREV_tempa1.settings").createDirectory());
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
        }
    EXPECT_EQ (slg4::removeSaveLeftovers (settings), 6);
}
