#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include <juce_audio_basics/juce_audio_basics.h>

#include "PluginProcessor.h"

// A real audio thread for the race tests: renders stereo blocks through the processor
// (prepared by the caller) with a note struck and released on a fixed schedule until
// joined; counts the blocks and notes any sample that is not finite.
struct AudioThread
{
    // Blocks of `blockSize` samples; every `period` blocks a note struck at sample
    // `noteSample` (`lowestNote` upwards, through `notes` keys), all notes released at
    // block `releaseAt` of each period.
    struct Schedule
    {
        int blockSize, period, releaseAt, lowestNote, notes, noteSample;
    };

    // Starts rendering at once; afterBlock, when given, runs on the audio thread after
    // every block.
    AudioThread (SlingrevProcessor& processor, const Schedule& s, std::function<void()> afterBlock = {})
        : p (processor)
    {
        thread = std::thread (
            [this, s, afterBlock]
            {
                juce::AudioBuffer<float> buffer (2, s.blockSize);
                juce::MidiBuffer midi;
                for (int block = 0; ! stop.load(); ++block)
                {
                    midi.clear();
                    if (block % s.period == 0)
                        midi.addEvent (
                            juce::MidiMessage::noteOn (1, s.lowestNote + block / s.period % s.notes, (juce::uint8) 100),
                            s.noteSample);
                    if (block % s.period == s.releaseAt)
                        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                    p.processBlock (buffer, midi);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                            if (! std::isfinite (buffer.getSample (c, i)))
                                nonFinite = true;
                    if (afterBlock)
                        afterBlock();
                    blocks.store (block + 1);
                }
            });
    }

    ~AudioThread() { join(); }

    // Stops the thread after the block it renders and waits for it.
    void join()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    SlingrevProcessor& p;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> nonFinite { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (AudioThread)
};
