// Opening the window's settings file as a start does, with an ordinary file in place
// (what the application writes: a real stored sound, the window's place, an audio
// setup): tried by JUCE in a child process first, and, for comparison, a file already
// tried, which JUCE alone reads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "PluginProcessor.h"
#include "SettingsFile.h"
#include "SettingsOpening.h"
#include "SettingsTrial.h"
#include "TrialProgram.h"

namespace
{
juce::File program() { return juce::File (SLINGREV_TEST_SETTINGS_TRIAL); }

struct OrdinaryFile
{
    OrdinaryFile()
    {
        folder.createDirectory();
        SlingrevProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        juce::PropertiesFile writer (file, slg4::windowSettingsOptions());
        writer.setValue ("filterState", state.toBase64Encoding());
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        writer.setValue ("audioSetup", &setup);
        writer.setValue ("windowX", 120);
        writer.setValue ("windowY", 80);
        writer.saveIfNeeded();
    }
    ~OrdinaryFile() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("slingrev-settings-bench-" + juce::String (::getpid()));
    juce::File file = folder.getChildFile ("SLINGREV.settings");
};

void BM_OpenOrdinarySettingsWithItsTrial (benchmark::State& state)
{
    const OrdinaryFile ordinary;
    for (auto _ : state)
    {
        slg4::useSettingsTrialProgram (program()); // forgets every verdict: each opening tries anew
        auto settings =
            slg4::openSettingsFile (ordinary.file, slg4::windowSettingsOptions(), slg4::SettingsKind::window);
        benchmark::DoNotOptimize (settings.get());
    }
}
BENCHMARK (BM_OpenOrdinarySettingsWithItsTrial)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_OpenOrdinarySettingsAlreadyTried (benchmark::State& state)
{
    const OrdinaryFile ordinary;
    slg4::useSettingsTrialProgram (program());
    for (auto _ : state)
    {
        auto settings =
            slg4::openSettingsFile (ordinary.file, slg4::windowSettingsOptions(), slg4::SettingsKind::window);
        benchmark::DoNotOptimize (settings.get());
    }
}
BENCHMARK (BM_OpenOrdinarySettingsAlreadyTried)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
