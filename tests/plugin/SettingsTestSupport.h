#pragma once

// A settings folder of a test's own, with the window's settings file in it.
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "TestFolder.h"

// The trial program this build made (the application runs only the one beside it).
inline juce::File builtTrialProgram() { return juce::File (SLINGREV_TEST_SETTINGS_TRIAL); }

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

// A settings file of the player's: one the application wrote, with a key JUCE keeps on
// every rewrite. Wherever the marker is, the player's settings are.
inline const std::string& playersSettings()
{
    static const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                    "  <VALUE name=\"windowX\" val=\"120\"/>\n"
                                    "  <VALUE name=\"windowY\" val=\"80\"/>\n"
                                    "  <VALUE name=\"sprak\" val=\"en\"/>\n"
                                    "  <VALUE name=\"marker\" val=\"PLAYER\"/>\n"
                                    "</PROPERTIES>\n";
    return text;
}

class TemporaryFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.isDirectory()); }

    std::optional<std::string> damagedBytes (int copy = 1) const
    {
        const auto damaged =
            folder.getChildFile ("SLINGREV.settings.damaged" + (copy > 1 ? "-" + juce::String (copy) : ""));
        if (! damaged.existsAsFile())
            return std::nullopt;
        return bytesOf (damaged);
    }

    TestFolder temporary { "slingrev-settings-" };
    juce::File folder = temporary.get();
    juce::File file = folder.getChildFile ("SLINGREV.settings");
};

// The same folder for a test that runs once for each row of a table.
class ParameterisedFolder
    : public TemporaryFolder
    , public ::testing::WithParamInterface<size_t>
{
};
