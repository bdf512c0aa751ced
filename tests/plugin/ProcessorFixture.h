#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ParamIds.h"
#include "PluginProcessor.h"

// Reaches the processor's audio-side members, which only the processor itself touches.
struct SlingrevProcessorTestAccess
{
    static slg4::Patch& audioPatch (SlingrevProcessor& p) { return p.audioPatch; }
    static slg4::Patch& sharedPatch (SlingrevProcessor& p) { return p.sharedPatch; }
    static slg4::Patch& stagingPatch (SlingrevProcessor& p) { return p.stagingPatch; }
    static juce::SpinLock& patchLock (SlingrevProcessor& p) { return p.patchLock; }
    static std::atomic<bool>& patchDirty (SlingrevProcessor& p) { return p.patchDirty; }
    static slg4::Synth& synth (SlingrevProcessor& p) { return p.synth; }
    static double sampleRate (SlingrevProcessor& p) { return p.sampleRate; }
    static double& clockBeat (SlingrevProcessor& p) { return p.clockBeat; }
    static float modWheel (SlingrevProcessor& p) { return p.modWheel; }
};
using Access = SlingrevProcessorTestAccess;
namespace pid = slg4::pid;

namespace slg4test
{
// One processor shared by the tests that leave it as they found it (building the
// wavetable bank is the costly part of a construction). Freed before the framework shuts down.
SlingrevProcessor& sharedProcessor();

std::unique_ptr<SlingrevProcessor> freshProcessor();

float rawValue (SlingrevProcessor& p, const juce::String& id);

// Every parameter back to its default value.
void resetToDefaults (SlingrevProcessor& p);

// A plain silent sound: one oscillator, no filter modulation and no effects.
void setPlainSound (SlingrevProcessor& p);

// Runs one block of n samples and returns it.
juce::AudioBuffer<float> processOne (SlingrevProcessor& p, int n, juce::MidiBuffer midi = {});

bool allFinite (const juce::AudioBuffer<float>& b);

// A patch as its 161 parameter values: equal fingerprints mean equal sounds.
std::vector<float> fingerprint (const slg4::Patch& p);
} // namespace slg4test
