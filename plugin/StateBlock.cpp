#include "PluginProcessor.h"

#include <cmath>
#include <limits>
#include <map>

#include "FactoryList.h"
#include "ParamIds.h"

namespace
{
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356; // "VC2!"

// The XML of a binary block that is whole: magic, length, text and its zero byte.
std::unique_ptr<juce::XmlElement> xmlFromWholeBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return nullptr;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kBinaryXmlMagic)
        return nullptr;
    const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0 || length + 9 > (juce::int64) sizeInBytes || bytes[8 + length] != 0)
        return nullptr;

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) length);
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

// A number as the parameter tree writes it: the whole text must be one finite
// number (read without regard to the user's locale).
bool readFiniteNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (! trimmed.containsAnyOf ("0123456789"))
        return false;
    auto cursor = trimmed.getCharPointer();
    const double v = juce::CharacterFunctions::readDoubleValue (cursor);
    if (! cursor.isEmpty() || ! std::isfinite (v))
        return false;
    value = v;
    return true;
}
} // namespace

void SlingrevProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty (slg4::pid::state::name, presetName, nullptr);
    state.setProperty (slg4::pid::state::index, presetIndex, nullptr);
    state.setProperty (slg4::pid::state::uiScale, (double) uiScale, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void SlingrevProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A damaged, truncated, empty or foreign block changes nothing.
    const auto xml = xmlFromWholeBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    std::map<juce::String, float> stored;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        double value = 0.0;
        if (param->hasAttribute ("id") && readFiniteNumber (param->getStringAttribute ("value"), value)
            && std::fabs (value) <= (double) std::numeric_limits<float>::max())
            stored[param->getStringAttribute ("id")] = (float) value;
    }

    // Every parameter is set: from the block where it holds one, else to its default.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto found = stored.find (ranged->paramID);
        const float value = found != stored.end() ? found->second
                                                  : ranged->convertFrom0to1 (ranged->getDefaultValue());
        setParam (ranged->paramID, value);
    }

    const auto& list = slg4::factoryList();
    double storedIndex = 0.0;
    if (! readFiniteNumber (xml->getStringAttribute (slg4::pid::state::index), storedIndex))
        storedIndex = 0.0;
    const int index = (int) juce::jlimit (0.0, (double) list.size() - 1.0, storedIndex);
    presetIndex = index;
    presetName = juce::String::fromUTF8 (list[(size_t) index].name);
    apvts.state.setProperty (slg4::pid::state::name, presetName, nullptr);

    // Compared in float, the type the editor stores, so that "0.55" is the smallest scale.
    double storedScale = 0.0;
    if (! readFiniteNumber (xml->getStringAttribute (slg4::pid::state::uiScale), storedScale) || std::fabs (storedScale) > 2.0)
        storedScale = 0.0;
    const auto scale = (float) storedScale;
    uiScale = scale == 0.0f || (scale >= kMinUiScale && scale <= kMaxUiScale) ? scale : 0.0f;

    timerCallback();
    ++presetCounter;
}
