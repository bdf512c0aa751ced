#include "PluginProcessor.h"

#include <cmath>
#include <limits>
#include <map>

#include "FactoryList.h"
#include "NumberText.h"
#include "ParamIds.h"
#include "StateBlockReader.h"

void SlingrevProcessor::identifySound (int index, const juce::String& name)
{
    {
        const juce::ScopedLock lock (saveLock);
        presetIndex = juce::jlimit (0, (int) slg4::factoryList().size() - 1, index);
        presetName = name;
        apvts.state.setProperty (slg4::pid::state::name, presetName, nullptr);
        savedSound = { presetName, presetIndex, uiScale };
    }
    timerCallback();
    ++presetCounter;
}

void SlingrevProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The message thread writes the sound's name, index and scale, so there they are read
    // as they stand; any other thread takes the copy the message thread last made. The
    // lock also keeps the tree's own "name" still while the tree is copied.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    juce::ValueTree state;
    SavedSound sound;
    {
        const juce::ScopedLock lock (saveLock);
        if (onMessageThread)
            savedSound = { presetName, presetIndex, uiScale };
        state = apvts.copyState();
        sound = savedSound;
    }
    state.setProperty (slg4::pid::state::name, sound.name, nullptr);
    state.setProperty (slg4::pid::state::index, sound.index, nullptr);
    state.setProperty (slg4::pid::state::uiScale, (double) sound.uiScale, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void SlingrevProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes > 0)
        takeState (data, (size_t) sizeInBytes);
}

bool SlingrevProcessor::takeState (const void* data, size_t sizeInBytes)
{
    // Only a whole, well-formed block with the right root gets past this; anything else
    // (damaged, truncated, empty, foreign) changes nothing.
    if (sizeInBytes == 0)
        return false;
    const auto block = slg4::readStateBlock (data, sizeInBytes, apvts.state.getType().toString().toRawUTF8());
    if (! block.has_value())
        return false;

    // A value counts when it is one finite number that fits a float; the last one of an
    // identifier wins.
    std::map<juce::String, float> stored;
    for (const auto& [id, text] : block->params)
        if (const auto v = slg4::readDecimal (text);
            v.has_value() && std::fabs (*v) <= (double) std::numeric_limits<float>::max())
            stored[juce::String::fromUTF8 (id.data(), (int) id.size())] = (float) *v;

    // Every parameter is set: from the block where it holds one, else to its default,
    // moved to a legal value and held exactly (not through a lossy normalised round trip).
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto found = stored.find (ranged->paramID);
        restoreParam (*ranged,
                      found != stored.end() ? found->second : ranged->convertFrom0to1 (ranged->getDefaultValue()));
    }

    const auto& list = slg4::factoryList();
    const double storedIndex = slg4::readDecimal (block->index).value_or (0.0);
    const int index = (int) juce::jlimit (0.0, (double) list.size() - 1.0, storedIndex);
    // A changed sound keeps its name (marked with "*", or a generated one), so that picking
    // its factory entry again reloads that entry.
    auto name = juce::String::fromUTF8 (block->name.data(), (int) block->name.size());
    if (! isShowableName (name))
        name = juce::String::fromUTF8 (list[(size_t) index].name);

    // Compared in float, the type the editor stores, so that "0.55" is the smallest scale.
    double storedScale = slg4::readDecimal (block->uiScale).value_or (0.0);
    if (! (std::fabs (storedScale) <= 2.0))
        storedScale = 0.0;
    const auto scale = (float) storedScale;
    uiScale = scale == 0.0f || (scale >= kMinUiScale && scale <= kMaxUiScale) ? scale : 0.0f;

    identifySound (index, name);
    return true;
}
