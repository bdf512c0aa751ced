#include "PluginProcessor.h"

#include <limits>

#include "ParamIds.h"
#include "PatchBinding.h"
#include "PatchReader.h"

namespace
{
// Room for more slots than a patch ever holds, so that copying patches never allocates.
constexpr size_t kReservedModSlots = 20;
} // namespace

SlingrevProcessor::SlingrevProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "SLINGREV", createLayout())
{
    bpmValue = apvts.getRawParameterValue (slg4::pid::bpm);
    patchReader = std::make_unique<slg4::PatchReader> (apvts);
    tables = slg4::buildAllTables();
    for (auto* patch : { &stagingPatch, &sharedPatch, &audioPatch })
        patch->mods.reserve (kReservedModSlots);

    applyFactory (0);
    history.clear();
    timerCallback();
    startTimer (kPatchTimerMs);
}

SlingrevProcessor::~SlingrevProcessor()
{
    // No tick may run on a half-destroyed processor.
    stopTimer();
}

const juce::String SlingrevProcessor::getName() const { return "SLINGREV"; }

void SlingrevProcessor::prepareToPlay (double newSampleRate, int)
{
    // A rate that is no usable number (0, negative, not finite, beyond any device) leaves
    // an unprepared synth, which stays silent and starts no notes; the clock keeps a rate
    // it can divide by.
    if (! (newSampleRate > 0.0 && newSampleRate <= kMaxSampleRate))
    {
        sampleRate = 48000.0;
        synth = slg4::Synth();
        return;
    }
    sampleRate = newSampleRate;
    synth.prepare ((float) newSampleRate, &tables);
}

void SlingrevProcessor::releaseResources() {}

double SlingrevProcessor::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }
bool SlingrevProcessor::acceptsMidi() const { return true; }
bool SlingrevProcessor::producesMidi() const { return false; }
bool SlingrevProcessor::isMidiEffect() const { return false; }

// createEditor lives with the editor (PluginEditor.cpp).
bool SlingrevProcessor::hasEditor() const { return true; }

int SlingrevProcessor::getNumPrograms() { return 1; }
int SlingrevProcessor::getCurrentProgram() { return 0; }
void SlingrevProcessor::setCurrentProgram (int) {}
const juce::String SlingrevProcessor::getProgramName (int) { return {}; }
void SlingrevProcessor::changeProgramName (int, const juce::String&) {}

bool SlingrevProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void SlingrevProcessor::timerCallback()
{
    patchReader->read (stagingPatch);

    // The editor sets uiScale directly: keep the copy that blocks written off the message
    // thread read up to date, unless such a block is being written right now.
    if (saveLock.tryEnter())
    {
        savedSound.uiScale = uiScale;
        saveLock.exit();
    }

    const juce::SpinLock::ScopedLockType lock (patchLock);
    sharedPatch = stagingPatch;
    patchDirty = true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new SlingrevProcessor(); }
