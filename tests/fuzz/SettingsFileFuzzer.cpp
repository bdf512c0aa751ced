// libFuzzer target: arbitrary bytes judged as each settings file. Beyond the sanitizers' own
// findings (and libFuzzer's time-out for a reader that does not come back), a text the
// rules take must be one that JUCE's PropertiesFile reads, that JUCE's standalone window
// decodes, and that JUCE saves as a file the rules take again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <juce_events/juce_events.h>

#include "SettingsFile.h"
#include "SettingsRules.h"

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("slingrev-settings-fuzz-" + juce::String (::getpid()));
};

Fixture* fixture = nullptr;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "settings file fuzzer: %s\n", what);
    std::abort();
}

// What the standalone window reads from its settings: the sound, the window's place, the
// audio setup as its device manager reads it.
void decodeAsTheWindowDoes (juce::PropertiesFile& settings)
{
    juce::MemoryBlock sound;
    if (sound.fromBase64Encoding (settings.getValue ("filterState")) && sound.getSize() > slg4::kMaxSettingsFileBytes)
        fail ("a stored sound larger than its file");
    (void) settings.getIntValue ("windowX", -100);
    (void) settings.getIntValue ("windowY", -100);
    if (auto setup = settings.getXmlValue ("audioSetup"))
    {
        (void) setup->getIntAttribute ("audioDeviceBufferSize");
        (void) setup->getDoubleAttribute ("audioDeviceRate");
        juce::BigInteger channels;
        channels.parseString (setup->getStringAttribute ("audioDeviceOutChans", "11"), 2);
    }
}

void judgeAs (const uint8_t* data, size_t size, slg4::SettingsKind kind)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    if (! slg4::isValidSettingsText (text.c_str(), text.size(), kind))
        return;

    const auto file = fixture->folder.getChildFile ("fuzzed.settings");
    if (! file.replaceWithData (text.data(), text.size()))
        fail ("could not write the file");
    {
        juce::PropertiesFile settings (file, slg4::windowSettingsOptions());
        if (kind == slg4::SettingsKind::window)
            decodeAsTheWindowDoes (settings);
        settings.setValue (kind == slg4::SettingsKind::window ? "windowX" : "sprak", "1");
        if (! settings.saveIfNeeded())
            fail ("JUCE could not save what it read");
    }
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const std::string saved (static_cast<const char*> (block.getData()), block.getSize());
    if (! slg4::isValidSettingsText (saved.c_str(), saved.size(), kind))
        fail ("a save wrote a file the rules refuse");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture(); // lives until the process ends
    fixture->folder.createDirectory();
    std::atexit ([] { fixture->folder.deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    judgeAs (data, size, slg4::SettingsKind::window);
    judgeAs (data, size, slg4::SettingsKind::language);
    return 0;
}
