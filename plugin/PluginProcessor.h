#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "AudioLimits.h"
#include "Patch.h"
#include "Sections.h"
#include "Synth.h"
#include "Wavetable.h"

namespace slg4
{
class PatchReader;
}

// The instrument as an audio plugin. Sound settings live in the parameters; a 16 ms
// timer reads them into a patch and hands it to the audio thread through a spin lock
// that the audio thread only ever tries.
class SlingrevProcessor
    : public juce::AudioProcessor
    , public juce::Timer
{
public:
    SlingrevProcessor();
    ~SlingrevProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation with its answer: true when the block was taken (the sound is
    // now the block's), false when it was refused and nothing changed. The window's
    // "Load a saved state…" says a refusal; a host's restore has no one to say it to.
    bool takeState (const void* data, size_t sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Sets one parameter to the legal value nearest to `value`, notifying the host.
    // An unknown identifier or a NaN changes nothing.
    void setParam (const juce::String& id, float value);
    // Writes every bound field of the patch into its parameter.
    void writeAll (const slg4::Patch& p);
    // Makes factory sound n (clamped to the list) the current sound, at once.
    void applyFactory (int n);

    // The editor's actions (message thread). Each keeps a history copy first, publishes
    // at once and moves presetCounter so that an open editor follows.
    // A generated sound of the current category with a fresh seed.
    void applyRandomSound();
    // New LFO, rhythm and modulation-slot settings from a generated patch; the rest stays.
    void sparka();
    // One section's parameters rolled anew; `shown` picks the LFO or envelope (0-based).
    // A value outside the sections changes nothing.
    void randomiseSection (slg4::Section section, int shown);
    // "Rensa": every modulation slot's source to none (destinations and amounts stay);
    // nothing when no slot has a source.
    void rensa();
    // The newest history copy back (parameters, index and name); nothing when empty.
    void undo();
    // Routes engine source `source` (0..17) to `destination` (0..15) in the first free slot
    // at +0.5; false when that route exists, all slots are in use or an argument is out of range.
    bool addModRoute (int source, int destination);

    // Publishes the parameters as a patch for the audio thread.
    void timerCallback() override;

    // The editor's scale that a restored state may carry: 0 (fit to the display) or this range.
    static constexpr float kMinUiScale = 0.55f;
    static constexpr float kMaxUiScale = 1.0f;
    static constexpr int kHistoryLimit = 30;
    // A restored sound keeps its stored name when it has at most this many characters.
    static constexpr int kMaxSoundNameLength = 128;
    // A name the header can show as the sound's own: at most kMaxSoundNameLength characters,
    // no control character (no name this editor makes has one), and not only blanks (spaces
    // of any width, zero-width and other invisible characters). The restore keeps such a
    // stored name; the header shows the sound's name only when it is one.
    static bool isShowableName (const juce::String& name);
    static constexpr int kPatchTimerMs = 16;
    // A host tempo is used only when finite and above 0, and then limited to this range.
    static constexpr double kMinHostBpm = 10.0;
    static constexpr double kMaxHostBpm = 1000.0;
    // The highest sample rate the synth prepares for; above it (or at 0 or below) it stays silent.
    static constexpr double kMaxSampleRate = slg4::kMaxSampleRate;

    juce::AudioProcessorValueTreeState apvts;

    // What the editor reads besides the parameters: who writes each, who reads it.
    juce::String presetName;                  // message thread writes (identifySound); editor reads
    int presetIndex = 0;                      // message thread writes, with presetName; editor reads
    std::atomic<int> presetCounter { 0 };     // message thread counts each sound change; editor's poll reads
    std::atomic<bool> clockRunning { false }; // editor writes (the clock switch); audio thread reads
    std::atomic<bool> hostPlaying { false };  // audio thread writes each block; editor reads
    std::atomic<double> currentBeat { 0.0 };  // audio thread writes each block; editor reads
    float uiScale = 0.0f;                     // editor and restored states write, saving reads: message thread
    std::deque<juce::ValueTree> history; // message thread: applying a sound pushes, undo pops; editor reads the count
    juce::Random diceRandom;             // message thread: the seeds and rolls of the editor's dice (tests seed it)

    std::vector<slg4::Table> tables;

private:
    friend struct SlingrevProcessorTestAccess;

    // Tempo and song position of one block (audio thread).
    struct BlockTime
    {
        double bpm;
        double startBeat;
        bool positionMoves;
    };
    BlockTime takeBlockTime (int numSamples);
    void takeOverPatch() noexcept;
    void handleMidi (const juce::MidiMessageMetadata& event) noexcept;
    // Sets a parameter to the legal value nearest to `value`, held exactly: a value it held
    // before (a restored state, an undone change) comes back with its own bits.
    void restoreParam (juce::RangedAudioParameter& parameter, float value);
    // Editor actions' shared steps (EditorActions.cpp); applying a factory sound pushes too.
    int currentCategory() const;
    // Keeps the current sound, its index and its name as the newest history copy.
    void pushHistory();
    void renameSound (const juce::String& name);
    void markChanged();
    // One change of the sound by the editor: a history copy, the values, the name marked.
    void changeSound (const std::vector<std::pair<juce::String, float>>& values);

    slg4::Synth synth;
    slg4::Patch stagingPatch;
    slg4::Patch sharedPatch;
    slg4::Patch audioPatch;
    juce::SpinLock patchLock;
    std::atomic<bool> patchDirty { false };
    double sampleRate = 48000.0;
    double clockBeat = 0.0;
    float modWheel = 0.0f;

    // The "bpm" raw value, kept so that a block needs no look-up by name.
    std::atomic<float>* bpmValue = nullptr;
    // Every other parameter's raw value, in the order the timer reads them.
    std::unique_ptr<slg4::PatchReader> patchReader;

    // What a state block carries besides the parameters. The message thread writes it
    // (with the tree's "name") under saveLock, so that a block can be written from any
    // thread; the audio thread never takes the lock.
    struct SavedSound
    {
        juce::String name;
        int index = 0;
        float uiScale = 0.0f;
    };
    juce::CriticalSection saveLock;
    SavedSound savedSound;
    // Message thread, for every writer of the sound's identity (a factory sound, the dice,
    // "SPARKA", undo, a restored state): sets presetIndex (limited to the list) and
    // presetName, and under saveLock the tree's "name" and savedSound; then publishes the
    // parameters at once and moves presetCounter so that an open editor follows.
    void identifySound (int index, const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlingrevProcessor)
};
