#include "PluginProcessor.h"

#include <cmath>

SlingrevProcessor::BlockTime SlingrevProcessor::takeBlockTime (int numSamples)
{
    BlockTime t { (double) bpmValue->load(), clockBeat, false };
    const bool clockOn = clockRunning.load();

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();

    if (position.hasValue())
    {
        // A tempo of 0, a negative or a non-finite one would stop or reverse time.
        if (const auto hostBpm = position->getBpm(); hostBpm.hasValue() && std::isfinite (*hostBpm) && *hostBpm > 0.0)
            t.bpm = juce::jlimit (kMinHostBpm, kMaxHostBpm, *hostBpm);

        if (position->getIsPlaying())
        {
            // The clock stands still while the host plays; a host without a usable
            // position leaves the block at the clock's held value.
            if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
            {
                t.startBeat = *ppq;
                t.positionMoves = true;
            }
            hostPlaying = true;
            return t;
        }
    }

    hostPlaying = false;
    if (clockOn)
    {
        clockBeat = (double) numSamples * t.bpm / 60.0 / sampleRate + clockBeat;
        t.positionMoves = true;
    }
    else
    {
        clockBeat = 0.0;
    }
    return t;
}

void SlingrevProcessor::takeOverPatch() noexcept
{
    // Never wait for the message thread: a busy lock keeps the previous patch.
    if (! patchLock.tryEnter())
        return;
    if (patchDirty.exchange (false))
        audioPatch = sharedPatch;
    patchLock.exit();
}

void SlingrevProcessor::handleMidi (const juce::MidiMessageMetadata& event) noexcept
{
    // Notes and controllers need three bytes; data bytes with the top bit set are not MIDI.
    if (event.numBytes < 3 || event.data == nullptr)
        return;
    const auto status = event.data[0];
    const int b1 = event.data[1];
    const int b2 = event.data[2];
    if (b1 > 127 || b2 > 127)
        return;

    switch (status >> 4)
    {
        case 0x9:
            if (b2 != 0)
            {
                synth.noteOn (audioPatch, b1, (float) b2 * (1.0f / 127.0f));
                break;
            }
            synth.noteOff (b1);
            break;
        case 0x8: synth.noteOff (b1); break;
        case 0xB:
            if (b1 == 1)
                modWheel = (float) b2 / 127.0f;
            break;
        default: break;
    }
}

void SlingrevProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    buffer.clear();

    const auto time = takeBlockTime (n);
    currentBeat = time.startBeat;
    takeOverPatch();

    // Only a stereo main output is accepted; a host that hands less gets silence.
    const bool canRender = buffer.getNumChannels() >= 2;
    float* L = canRender ? buffer.getWritePointer (0) : nullptr;
    float* R = canRender ? buffer.getWritePointer (1) : nullptr;
    const float bpm = (float) time.bpm;

    int done = 0;
    auto renderUpTo = [&] (int end)
    {
        if (end <= done)
            return;
        if (canRender)
        {
            const double beat =
                time.positionMoves ? (double) done * time.bpm / 60.0 / sampleRate + time.startBeat : time.startBeat;
            synth.modWheel = modWheel;
            synth.render (audioPatch, bpm, beat, L + done, R + done, end - done, time.positionMoves);
        }
        done = end;
    };

    for (const auto event : midi)
    {
        renderUpTo (juce::jlimit (0, n, event.samplePosition));
        handleMidi (event);
    }
    renderUpTo (n);
}
