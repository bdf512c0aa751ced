/*
 * Gives the processor tests their shared helpers. One processor is built on first request, kept in
 * a function-local slot, and freed by a gtest global environment when the run ends. Tests that
 * change state get fresh processors. Other helpers read parameters, reset them, run one block, and
 * turn patches into comparable value lists. setPlainSound resets every parameter first and then
 * calls the timer itself, so the changed parameters reach the patch before any block runs.
 */
#include "ProcessorFixture.h"

#include "PatchBinding.h"

#include <cmath>

namespace slg4test
{
namespace
{
std::unique_ptr<SlingrevProcessor>& sharedSlot()
{
    // The slot outlives every test and is emptied only by the environment's TearDown, so the
    // processor is gone before the framework shuts down.
    static std::unique_ptr<SlingrevProcessor> slot;
    return slot;
}

struct SharedProcessorEnvironment : testing::Environment
{
    void TearDown() override { sharedSlot().reset(); }
};

// Registering during static initialisation hands the environment to gtest, which calls its
// TearDown after the last test.
[[maybe_unused]] auto* const environment = testing::AddGlobalTestEnvironment (new SharedProcessorEnvironment);
} // namespace

SlingrevProcessor& sharedProcessor()
{
    auto& slot = sharedSlot();
    // Only the first call builds; every later call returns the same object, so its users must
    // leave it as they found it.
    if (slot == nullptr)
        slot = freshProcessor();
    return *slot;
}

std::unique_ptr<SlingrevProcessor> freshProcessor() { return std::make_unique<SlingrevProcessor>(); }

float rawValue (SlingrevProcessor& p, const juce::String& id)
{
    auto* raw = p.apvts.getRawParameterValue (id);
    // An unknown id gives NaN, which equals nothing, so a comparison involving it fails rather
    // than matching a zero.
    return raw != nullptr ? raw->load() : std::nanf ("");
}

void resetToDefaults (SlingrevProcessor& p)
{
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
}

void setPlainSound (SlingrevProcessor& p)
{
    resetToDefaults (p);
    p.setParam (pid::osc (1).level, 0.0f);
    p.setParam (pid::dist, 0.0f);
    p.setParam (pid::chorus, 0.0f);
    p.setParam (pid::delayMix, 0.0f);
    p.setParam (pid::revMix, 0.0f);
    // Calling the timer directly publishes the parameter changes now, without waiting for the
    // message loop.
    p.timerCallback();
}

juce::AudioBuffer<float> processOne (SlingrevProcessor& p, int n, juce::MidiBuffer midi)
{
    juce::AudioBuffer<float> buffer (2, n);
    p.processBlock (buffer, midi);
    return buffer;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
std::vector<float> fingerprint (const slg4::Patch& p)
{
    std::vector<float> values;
    values.reserve (161);
    // Only the values are kept, in writePatch's order, so two fingerprints compare element by
    // element.
    slg4::writePatch (p, [&values] (const juce::String&, float v) { values.push_back (v); });
    return values;
}
} // namespace slg4test
