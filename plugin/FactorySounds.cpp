#include "PluginProcessor.h"

#include "FactoryList.h"
#include "Generator.h"
#include "ParamIds.h"

void SlingrevProcessor::applyFactory (int n)
{
    const auto& list = slg4::factoryList();
    const int idx = juce::jlimit (0, (int) list.size() - 1, n);

    // The sound that was current before this call; only the count is ever read.
    history.push_back (apvts.copyState());
    while ((int) history.size() > kHistoryLimit)
        history.pop_front();

    const auto& e = list[(size_t) idx];
    auto p = slg4::generate (e.category, e.seed);
    slg4::applyTrims (p, e.levelMul, e.warmthAdd, e.cutoffMul);

    writeAll (p);
    timerCallback(); // publish at once, not at the next tick

    presetIndex = idx;
    presetName = juce::String::fromUTF8 (e.name);
    recordSoundForSaving(); // the tree's "name" too
    ++presetCounter;
}
