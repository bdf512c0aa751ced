// Which program the trials run: the one beside the running executable, and only that one.
#include "TrialProgram.h"

#include "SettingsTrial.h"

#include <mutex>

#include <climits>
#include <unistd.h>

namespace slg4
{
namespace
{
constexpr const char* kProgramName = "slingrev-settings-trial";

std::mutex overrideLock;
juce::File& programOverride()
{
    static juce::File program;
    return program;
}
} // namespace

juce::File runningExecutable()
{
    // The kernel's own link to the program this process runs. JUCE's currentExecutableFile
    // is no use here: on Linux it joins the working folder with argv[0], which for a start
    // by name through PATH names a file in whatever folder the start happened in.
    char path[PATH_MAX + 1];
    const auto length = ::readlink ("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return {};
    path[length] = '\0';
    return juce::File (juce::String::fromUTF8 (path));
}

juce::File settingsTrialProgram()
{
    {
        const std::lock_guard<std::mutex> guard (overrideLock);
        if (programOverride() != juce::File())
            return programOverride();
    }
    const auto executable = runningExecutable();
    // Without its own link the application has no folder to look in: a name that no file
    // has, so that the trial says there is no program.
    return executable == juce::File() ? juce::File ("/proc/self/exe/" + juce::String (kProgramName))
                                      : executable.getSiblingFile (kProgramName);
}

void useSettingsTrialProgram (const juce::File& program)
{
    {
        const std::lock_guard<std::mutex> guard (overrideLock);
        programOverride() = program;
    }
    forgetTrialResults();
}
} // namespace slg4
