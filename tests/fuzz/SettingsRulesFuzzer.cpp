// libFuzzer target: the rules the application applies in its own process to what JUCE
// read from a settings file (everything before that, JUCE's reading, is tried in a child
// process and needs no fuzzing here). Each input gives a stored sound and an audio setup's
// attributes; a value the rules take must be one that JUCE decodes within the limits the
// application relies on: a stored sound no longer than a state block, a rate, a buffer
// size and channel masks that a device can have.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include <juce_data_structures/juce_data_structures.h>

#include "AudioLimits.h"
#include "SettingsRules.h"
#include "StateBlockReader.h"

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "settings rules fuzzer: %s\n", what);
    std::abort();
}

// A value as JUCE's XML reader can hand it over: spans of a file's text as JUCE reads
// it, by JUCE's own String::createStringFromData (bytes that are valid UTF-8 to JUCE,
// overlong encodings included, kept as they are; others read as Windows-1252; UTF-16
// after its byte order mark), with the characters of references between them, any
// number the reader's 32-bit character takes ("&#x...;", "&#...;"), appended as the
// reader appends them. That is more than the reader gives (it ends a span at any
// character 0, an overlong one included, and reads references of a few lengths only),
// and deliberately so: the rules must agree with JUCE on every string either could see.
// The bytes are not passed through juce::XmlDocument itself: the reader's own hangs and
// crashes on some files are tried in the settings trial's child process, neither in the
// application nor here.
juce::String text (FuzzedDataProvider& in, size_t maxLength)
{
    const auto span = [&in, maxLength]
    {
        const auto bytes = in.ConsumeRandomLengthString (maxLength);
        return juce::String::createStringFromData (bytes.data(), (int) bytes.size());
    };
    auto value = span();
    while (in.ConsumeBool() && (size_t) value.getNumBytesAsUTF8() < maxLength)
    {
        value << (juce::juce_wchar) in.ConsumeIntegral<uint32_t>();
        value << span();
    }
    return value;
}

void storedSound (const juce::String& value)
{
    if (! slg4::isStoredSound (value))
        return;
    juce::MemoryBlock sound;
    sound.fromBase64Encoding (value);
    if (sound.getSize() > slg4::kMaxStateBlockBytes)
        fail ("a stored sound the rules take decodes larger than a state block");
}

void audioSetup (juce::XmlElement& setup)
{
    if (! slg4::isAudioSetup (setup))
        return;
    if (! setup.hasTagName ("DEVICESETUP"))
        return;
    const double rate = setup.getDoubleAttribute ("audioDeviceRate", 0.0);
    if (! (std::isfinite (rate) && rate >= 0.0 && rate <= slg4::kMaxSampleRate))
        fail ("a rate the rules take is none a device has");
    const int bufferSize = setup.getIntAttribute ("audioDeviceBufferSize", 0);
    if (bufferSize < 0 || bufferSize > 65536)
        fail ("a buffer size the rules take is none a device has");
    for (const char* mask : { "audioDeviceInChans", "audioDeviceOutChans" })
    {
        juce::BigInteger channels;
        channels.parseString (setup.getStringAttribute (mask, "11"), 2);
        if (channels.getHighestBit() >= 1024)
            fail ("a channel mask the rules take names more than 1024 channels");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider in (data, size);
    storedSound (text (in, 4096));

    juce::XmlElement setup (in.ConsumeBool() ? "DEVICESETUP" : "devicesetup");
    for (const char* attribute :
         { "audioDeviceRate", "audioDeviceBufferSize", "audioDeviceInChans", "audioDeviceOutChans" })
        if (in.ConsumeBool())
            setup.setAttribute (attribute, text (in, 2048));
    audioSetup (setup);
    return 0;
}
