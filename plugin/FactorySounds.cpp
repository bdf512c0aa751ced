#include "PluginProcessor.h"

#include "FactoryList.h"
#include "Generator.h"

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
    p.warmth = std::min (p.warmth + e.warmthAdd, 0.95f);
    p.cutoff = e.cutoffMul * p.cutoff;
    p.level = e.levelMul * p.level;

    writeAll (p);
    timerCallback(); // publish at once, not at the next tick

    presetIndex = idx;
    presetName = juce::String::fromUTF8 (e.name);
    recordSoundForSaving(); // the tree's "name" too
    ++presetCounter;
}
