// slingrev-settings-trial <window|language> <settings file> <scratch folder>
//
// Reads a settings file with JUCE exactly as the application will, away from it: JUCE's
// PropertiesFile reads a copy of it, the values are decoded as the standalone window (the
// stored sound, the window's place, the audio setup as the device manager reads it) or the
// language lookup decode them, the settings are saved once as the application would save
// them, and that save is read and decoded again. The application
// runs this before it lets JUCE near a file, under a time limit, and sets the file aside
// when this program crashes, fails or does not finish: whatever JUCE's reader and writer
// cost or break on, it does so here. The file itself is never written.
//
// Exit status: 0 the file reads and saves; kNotSettings JUCE reads no settings from it;
// kCouldNotTry the trial itself could not run (arguments, the scratch folder). A crash,
// an exception or an allocation beyond the memory limit ends it with another status.
// Nothing here posts a message or starts a timer (no value is set, the one save is
// called directly), so no message manager is started: the trial stays a few milliseconds.
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "SettingsTrialProtocol.h"

namespace
{
using slg4::trial::kCouldNotTry;
using slg4::trial::kNotSettings;

// The address space this program may take. A real settings file costs JUCE a few times
// its size (at most some ten megabytes); a length JUCE trusts can ask for gigabytes, and
// here that ends in an exception instead of a machine out of memory. The sanitizers
// reserve terabytes of address space for their own bookkeeping, so their builds limit
// allocations through their own options instead (below).
void limitMemory()
{
#if ! SLG4_TRIAL_SANITIZED
    const rlimit limit { slg4::trial::kMemoryLimitBytes, slg4::trial::kMemoryLimitBytes };
    ::setrlimit (RLIMIT_AS, &limit);
#endif
}

// The application ends a trial past its time; should the application itself be gone
// first, the trial goes with it, and in any case it never spins for more than this.
void neverOutliveTheApplication()
{
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    const rlimit cpu { slg4::trial::kCpuLimitSeconds, slg4::trial::kCpuLimitSeconds + 1 };
    ::setrlimit (RLIMIT_CPU, &cpu);
}

// The stored sound, the window's place and the audio setup, each as JUCE's standalone
// window and its device manager decode them when they start.
void decodeAsTheWindow (const juce::PropertiesFile& settings)
{
    juce::MemoryBlock sound;
    sound.fromBase64Encoding (settings.getValue ("filterState"));
    (void) settings.getIntValue ("windowX", -100);
    (void) settings.getIntValue ("windowY", -100);
    (void) settings.getBoolValue ("shouldMuteInput", true);
    (void) juce::File (settings.getValue ("lastStateFile")).getFileName();

    const auto setup = settings.getXmlValue ("audioSetup");
    if (setup == nullptr || ! setup->hasTagName ("DEVICESETUP"))
        return;
    const juce::XmlElement kept (*setup); // the device manager keeps a copy
    for (const char* name : { "audioDeviceName", "audioInputDeviceName", "audioOutputDeviceName", "deviceType",
                              "defaultMidiOutput", "defaultMidiOutputDevice" })
        (void) kept.getStringAttribute (name);
    (void) kept.getIntAttribute ("audioDeviceBufferSize", 0);
    (void) kept.getDoubleAttribute ("audioDeviceRate", 0.0);
    juce::BigInteger inputs, outputs;
    inputs.parseString (kept.getStringAttribute ("audioDeviceInChans", "11"), 2);
    outputs.parseString (kept.getStringAttribute ("audioDeviceOutChans", "11"), 2);
    for (auto* input : kept.getChildWithTagNameIterator ("MIDIINPUT"))
        (void) (input->getStringAttribute ("name") + input->getStringAttribute ("identifier"));
}

void decode (const juce::PropertiesFile& settings, bool window)
{
    if (window)
        decodeAsTheWindow (settings);
    else
        (void) settings.getValue ("sprak");
}

juce::PropertiesFile::Options readOnly()
{
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    return options;
}
} // namespace

#if SLG4_TRIAL_SANITIZED
// Under AddressSanitizer an allocation beyond the limit ends the program as one beyond
// the address space does in the shipped build.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=" SLG4_TRIAL_MEMORY_LIMIT_MB
           ":allocator_may_return_null=0:hard_rss_limit_mb=" SLG4_TRIAL_MEMORY_LIMIT_MB;
}
#endif

int main (int argc, char* argv[])
{
    limitMemory();
    neverOutliveTheApplication();
    if (argc != 4 || (std::strcmp (argv[1], "window") != 0 && std::strcmp (argv[1], "language") != 0))
    {
        std::fputs ("usage: slingrev-settings-trial <window|language> <settings file> <scratch folder>\n", stderr);
        return kCouldNotTry;
    }
    const bool window = std::strcmp (argv[1], "window") == 0;
    const juce::File file (juce::String::fromUTF8 (argv[2]));
    const juce::File scratch (juce::String::fromUTF8 (argv[3]));
    if (! scratch.isDirectory())
        return kCouldNotTry;

    // The file's bytes as they are now, in a copy of the trial's own: JUCE reads the copy,
    // saves it as the application would save its settings, and reads that save again.
    // The file itself is never opened for writing.
    const auto copy = scratch.getChildFile ("tried.settings");
    if (! file.copyFileTo (copy))
        return kCouldNotTry;
    {
        juce::PropertiesFile settings (copy, juce::PropertiesFile::Options());
        if (! settings.isValidFile())
            return kNotSettings;
        decode (settings, window);
        settings.setNeedsToBeSaved (true);
        if (! settings.save())
            return kCouldNotTry;
    }
    const juce::PropertiesFile reread (copy, readOnly());
    if (! reread.isValidFile())
        return kNotSettings;
    decode (reread, window);

    // Nothing is torn down: the verdict is all that counts, and a leak report at exit
    // must not turn a good file into a failed trial.
    std::fflush (nullptr);
    std::_Exit (0);
}
