// Why a settings file cannot be written, found by doing what a save does: the words tell
// the player what to set right, and the trial leaves nothing behind.
#include <cerrno>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "WhyUnwritable.h"

namespace
{
using WhyUnwritableFolder = TemporaryFolder;
} // namespace

TEST_F (WhyUnwritableFolder, SaysWhatStandsInTheWay)
{
    const juce::String notAFolder = std::strerror (ENOTDIR);
    struct Case
    {
        const char* name;
        juce::String file; // below the test's folder
        std::function<bool()> arrange;
        juce::String expected; // empty: writable
    };
    const Case cases[] = {
        { "a writable folder", "SLINGREV.settings", [] { return true; }, "" },
        { "folders still to be made", "a/b/SLINGREV.settings", [] { return true; }, "" },
        { "a file where the folder should be", "config/SLINGREV.settings",
          [this] { return folder.getChildFile ("config").replaceWithText ("x"); },
          notAFolder + ": " + folder.getChildFile ("config").getFullPathName() },
        { "a file further up", "home/.config/SLINGREV.settings",
          [this] { return folder.getChildFile ("home").replaceWithText ("x"); },
          notAFolder + ": " + folder.getChildFile ("home").getFullPathName() },
        { "a folder where the file should be", "taken/SLINGREV.settings",
          [this] { return folder.getChildFile ("taken/SLINGREV.settings").createDirectory().wasOk(); },
          "it is a folder" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.arrange()) << c.name;
        const auto file = folder.getChildFile (c.file);
        EXPECT_EQ (slg4::whyUnwritable (file), c.expected) << c.name;
        EXPECT_FALSE (file.existsAsFile()) << c.name << ": the trial wrote the settings file itself";
        if (file.getParentDirectory().isDirectory())
            EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 0)
                << c.name << ": the trial file stayed";
    }
}
