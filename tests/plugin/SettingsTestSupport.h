#pragma once

// A settings folder of a test's own, with the window's settings file in it.
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

class TemporaryFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("slingrev-settings-" + juce::String (::getpid()), {}, false);
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile ("SLINGREV.settings");
    }

    void TearDown() override { folder.deleteRecursively(); }

    std::optional<std::string> damagedBytes() const
    {
        const auto damaged = folder.getChildFile ("SLINGREV.settings.damaged");
        if (! damaged.existsAsFile())
            return std::nullopt;
        juce::MemoryBlock data;
        damaged.loadFileAsData (data);
        return std::string (static_cast<const char*> (data.getData()), data.getSize());
    }

    juce::File folder, file;
};
