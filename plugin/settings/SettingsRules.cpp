#include "SettingsRules.h"

#include <cmath>

#include "AudioLimits.h"
#include "StateBlockReader.h"

namespace slg4
{
namespace
{
// The stored sound is a state block.
constexpr int kMaxStoredSoundBytes = (int) kMaxStateBlockBytes;
constexpr int kMaxBufferSize = 1 << 16;
constexpr int kMaxChannels = 1024;

// The channels a mask names as BigInteger::parseString (base 2) reads it: every '0' or
// '1' up to the end shifts the value one place, other characters are passed over; the
// mask reaches as far as its highest set bit.
int channelsNamed (const juce::String& mask)
{
    int width = 0;
    for (auto p = mask.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '1' || (c == '0' && width > 0))
            ++width;
    }
    return width;
}
} // namespace

bool isStoredSound (const juce::String& value)
{
    // Read as MemoryBlock::fromBase64Encoding reads it, step by step: the same search
    // for the dot and the same number read over the same span. (String::indexOfChar
    // differs: at an overlong encoding of character 0 it finds no dot, where the
    // decoder's search stops with a pointer that is not empty and reads a length.)
    const auto text = value.getCharPointer();
    const auto dot = juce::CharacterFunctions::find (text, (juce::juce_wchar) '.');
    if (dot.isEmpty())
        return true;
    const int length = juce::String (text, dot).getIntValue();
    return length >= 0 && length <= kMaxStoredSoundBytes;
}

bool isAudioSetup (const juce::XmlElement& setup)
{
    if (! setup.hasTagName ("DEVICESETUP"))
        return true;
    const double rate = setup.getDoubleAttribute ("audioDeviceRate", 0.0);
    const int bufferSize = setup.getIntAttribute ("audioDeviceBufferSize", 0);
    return std::isfinite (rate) && rate >= 0.0 && rate <= kMaxSampleRate && bufferSize >= 0
           && bufferSize <= kMaxBufferSize
           && channelsNamed (setup.getStringAttribute ("audioDeviceInChans")) <= kMaxChannels
           && channelsNamed (setup.getStringAttribute ("audioDeviceOutChans")) <= kMaxChannels;
}

bool meetsTheApplicationsRules (const juce::PropertiesFile& settings, SettingsKind kind)
{
    if (kind != SettingsKind::window)
        return true;
    if (! isStoredSound (settings.getValue ("filterState")))
        return false;
    const auto setup = settings.getXmlValue ("audioSetup");
    return setup == nullptr || isAudioSetup (*setup);
}
} // namespace slg4
