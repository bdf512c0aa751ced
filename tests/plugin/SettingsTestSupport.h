#pragma once

// A settings folder of a test's own, with the window's settings file in it.
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "TestFolder.h"

class TemporaryFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.isDirectory()); }

    std::optional<std::string> damagedBytes() const
    {
        const auto damaged = folder.getChildFile ("SLINGREV.settings.damaged");
        if (! damaged.existsAsFile())
            return std::nullopt;
        juce::MemoryBlock data;
        damaged.loadFileAsData (data);
        return std::string (static_cast<const char*> (data.getData()), data.getSize());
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
