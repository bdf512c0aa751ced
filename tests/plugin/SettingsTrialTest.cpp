// The trial of a settings file in a child process: how the child's end becomes a verdict,
// the time limit, what is remembered between trials, and what happens to the file when
// no trial can run. Stand-in trial programs (small shell scripts) play each kind of child;
// the real program's verdicts on real files are held by the settings file tests.
#include <chrono>

#include <gtest/gtest.h>

#include "Language.h"
#include "SettingsFile.h"
#include "SettingsWriting.h"
#include "SettingsTestSupport.h"
#include "SettingsTrial.h"

namespace
{
using slg4::SettingsFileState;
using slg4::SettingsKind;
using slg4::TrialVerdict;

class SettingsTrial : public TemporaryFolder
{
protected:
    void SetUp() override
    {
        TemporaryFolder::SetUp();
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/></PROPERTIES>"));
    }

    void TearDown() override { slg4::useSettingsTrialProgram ({}); }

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

    juce::File runs = folder.getChildFile ("runs.txt");
};

TEST_F (SettingsTrial, TheChildsEndIsTheVerdict)
{
    struct Case
    {
        const char* script;
        TrialVerdict verdict;
    };
    const Case cases[] = {
        { "exit 0", TrialVerdict::taken },          { "exit 10", TrialVerdict::refused }, // JUCE read no settings
        { "exit 1", TrialVerdict::refused },                                              // failed
        { "kill -SEGV $$", TrialVerdict::refused },                                       // crashed
        { "kill -ABRT $$", TrialVerdict::refused }, // an exception nobody caught, or out of memory
        { "exit 11", TrialVerdict::unavailable },   // the trial itself could not run
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        useProgram (c.script);
        EXPECT_EQ (slg4::startTrial (file, SettingsKind::window)->verdict(), c.verdict);
    }
}

TEST_F (SettingsTrial, AChildPastItsTimeIsEndedAndRefused)
{
    useProgram ("exec sleep 600");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::window), TrialVerdict::refused);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE (took, std::chrono::milliseconds (slg4::trialTimeLimitMs()));
    EXPECT_LT (took, std::chrono::milliseconds (slg4::trialTimeLimitMs() + 5000));
}

TEST_F (SettingsTrial, AFileIsTriedAgainOnlyWhenItChanged)
{
    useProgram ("exit 0");
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language), TrialVerdict::taken);
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language), TrialVerdict::taken);
    EXPECT_EQ (runCount(), 1);

    // Another program's save puts a new file in place.
    juce::PropertiesFile other (file, juce::PropertiesFile::Options());
    other.setValue ("k", "v");
    ASSERT_TRUE (other.saveIfNeeded());
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language), TrialVerdict::taken);
    EXPECT_EQ (runCount(), 2);

    // This application's own save is no reason for another trial.
    ASSERT_TRUE (sprak::sparaSprak (file, false));
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language), TrialVerdict::taken);
    EXPECT_EQ (runCount(), 2);
}

TEST_F (SettingsTrial, ATrialStartedInAdvanceIsTheOneWaitedFor)
{
    useProgram ("sleep 0.3; exit 0");
    slg4::tryInAdvance (file, SettingsKind::language);
    EXPECT_EQ (slg4::trySettingsFile (file, SettingsKind::language), TrialVerdict::taken);
    EXPECT_EQ (runCount(), 1);
}

TEST_F (SettingsTrial, WithoutATrialTheFileIsNeitherReadNorTouched)
{
    for (const auto& program : { folder.getChildFile ("no-such-program"), juce::File() })
    {
        if (program == juce::File())
            useProgram ("exit 11");
        else
            slg4::useSettingsTrialProgram (program);
        const auto before = file.loadFileAsString();
        auto state = SettingsFileState::valid;
        auto settings = slg4::openSettingsFile (file, juce::PropertiesFile::Options(), SettingsKind::language, &state);
        EXPECT_EQ (state, SettingsFileState::leftAlone);
        EXPECT_EQ (settings->getValue ("sprak"), "");
        settings->setValue ("sprak", "sv");
        EXPECT_FALSE (slg4::writeSettingsFileIfNeeded (*settings));
        settings.reset();
        EXPECT_EQ (file.loadFileAsString(), before);
        EXPECT_FALSE (damagedBytes().has_value());
    }
}

// The program this build made is found, and it is no stand-in: it takes a good file and
// refuses one that is no settings file.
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
