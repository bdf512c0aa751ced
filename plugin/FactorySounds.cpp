/*
 * Loads factory sound n. It clamps n to the list, calls pushHistory, regenerates the patch from
 * category and seed, trims it and writes every parameter.
 */
#include "PluginProcessor.h"

#include "FactoryList.h"
#include "Generator.h"

void SlingrevProcessor::applyFactory (int n)
{
    const auto& list = slg4::factoryList();
    const int idx = juce::jlimit (0, (int) list.size() - 1, n);

    pushHistory();

    const auto& e = list[(size_t) idx];
    auto p = slg4::generate (e.category, e.seed);
    slg4::applyTrims (p, e.levelMul, e.warmthAdd, e.cutoffMul);

    writeAll (p);
    identifySound (idx, juce::String::fromUTF8 (e.name)); // published at once, not at the next tick
}
