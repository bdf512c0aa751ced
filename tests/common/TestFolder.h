#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

// A folder of a test's own under the temporary directory, named for this process, gone
// with its contents when the test ends.
class TestFolder
{
public:
    explicit TestFolder (const char* prefix)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile (juce::String (prefix) + juce::String (::getpid()), {}, false))
    {
        folder.createDirectory();
    }
    ~TestFolder() { folder.deleteRecursively(); }
    TestFolder (const TestFolder&) = delete;
    TestFolder& operator= (const TestFolder&) = delete;

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};
