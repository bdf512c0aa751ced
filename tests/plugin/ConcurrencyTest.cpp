// The patch hand-over between the message thread and a real audio thread, and saving the
// state from a thread of its own while the message thread changes the sound. These tests
// also run under ThreadSanitizer (scripts/tsan.sh), which turns any data race into a failure.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "AudioThread.h"
#include "FactoryList.h"
#include "PatchBinding.h"
#include "ProcessorFixture.h"

using namespace slg4test;

namespace
{
// Blocks of 64 samples, a note every 50 blocks, released 25 blocks later.
constexpr AudioThread::Schedule kSchedule { 64, 50, 25, 48, 24, 10 };

// Waits, pumping nothing, until cond() holds or a second has passed.
template <typename Cond>
bool waitFor (Cond cond)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    while (! cond())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace

// Parameter changes published by the timer while blocks are rendered: the audio
// thread must only ever see whole publications (sub and noise are always set together).
TEST (HandOverRace, TimerPublicationAgainstAudioThread)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 64);
    p->clockRunning = true;
    p->setParam (pid::sub, 0.0f);
    p->setParam (pid::noise, 0.0f);
    p->timerCallback();
    processOne (*p, 64);

    std::atomic<int> torn { 0 };
    AudioThread audio (*p, kSchedule,
                       [&]
                       {
                           const auto& patch = Access::audioPatch (*p);
                           if (patch.sub != patch.noise)
                               ++torn;
                       });

    juce::Random random (7);
    for (int i = 0; i < 1500; ++i)
    {
        const float v = random.nextFloat();
        p->setParam (pid::sub, v);
        p->setParam (pid::noise, v);
        p->setParam (pid::cutoff, 20.0f + 15000.0f * random.nextFloat());
        p->setParam (pid::mod (1).src, (float) (i % 19));
        p->timerCallback();
        if (i % 100 == 0)
        {
            p->clockRunning = ! p->clockRunning.load();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // let the real timer tick too
        }
        (void) p->currentBeat.load();
        (void) p->hostPlaying.load();
    }
    ASSERT_TRUE (waitFor ([&] { return audio.blocks.load() > 10; }));
    audio.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_FALSE (audio.nonFinite.load());
    processOne (*p, 16); // takes over a publication the audio thread may have missed
    EXPECT_EQ (Access::audioPatch (*p).sub, rawValue (*p, pid::sub));
}

// Applying factory sounds while an audio thread renders: every block plays either the
// old sound or the new one, whole, and each new sound reaches the audio thread.
TEST (HandOverRace, FactorySoundsNeverTear)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 64);

    const int sounds[2] = { 128, 376 };
    std::vector<float> expected[2];
    for (int k = 0; k < 2; ++k)
    {
        p->applyFactory (sounds[k]);
        expected[k] = fingerprint (Access::stagingPatch (*p));
    }
    ASSERT_NE (expected[0], expected[1]);
    processOne (*p, 64); // the audio side now holds sound 1

    std::atomic<int> torn { 0 };
    std::atomic<int> lastSeen { 1 };
    AudioThread audio (*p, kSchedule,
                       [&]
                       {
                           const auto now = fingerprint (Access::audioPatch (*p));
                           if (now == expected[0])
                               lastSeen = 0;
                           else if (now == expected[1])
                               lastSeen = 1;
                           else
                               ++torn;
                       });

    int reached = 0;
    for (int i = 0; i < 40; ++i)
    {
        const int k = i % 2;
        p->applyFactory (sounds[k]);
        if (waitFor ([&] { return lastSeen.load() == k; }))
            ++reached;
    }
    audio.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (reached, 40);
    EXPECT_FALSE (audio.nonFinite.load());
}

// A host's worker thread saves the state while the message thread applies factory sounds
// and runs the editor's actions on them (the whole-sound die, "SPARKA", the panel dice,
// undo): every block is whole, its sound's index and name belong together, and a block
// saved off the message thread after an action names the sound that action left.
TEST (StateRace, SavingWhileSoundsAreAppliedChangedAndUndone)
{
    auto p = freshProcessor();
    p->uiScale = 0.75f;
    p->timerCallback(); // the scale reaches the copy that other threads save from

    const int sounds[3] = { 128, 376, 999 };
    auto entryName = [] (int index) { return juce::String::fromUTF8 (slg4::factoryList()[(size_t) index].name); };
    // A name that belongs to sound `index`: its entry's, marked as changed, or generated.
    auto belongs = [&entryName] (const juce::String& name, int index)
    { return name == entryName (index) || name == entryName (index) + "*" || name.startsWith ("Slumpat "); };
    auto readBlock = [] (const juce::MemoryBlock& block)
    { return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()); };

    std::atomic<bool> stop { false };
    std::atomic<int> saved { 0 };
    std::atomic<int> wrong { 0 };
    std::thread saver (
        [&]
        {
            juce::MemoryBlock block;
            while (! stop.load())
            {
                p->getStateInformation (block);
                const auto xml = readBlock (block);
                const int index = xml != nullptr ? xml->getIntAttribute ("index", -1) : -1;
                const bool known = index == 0 || index == sounds[0] || index == sounds[1] || index == sounds[2];
                if (! known || ! belongs (xml->getStringAttribute ("name"), index)
                    || xml->getDoubleAttribute ("uiScale") != 0.75 || xml->getNumChildElements() != 162)
                    ++wrong;
                ++saved;
            }
        });

    int stale = 0;
    for (int i = 0; i < 90; ++i)
    {
        switch (i % 6)
        {
            case 0: p->applyFactory (sounds[i / 6 % 3]); break;
            case 1: p->applyRandomSound(); break;
            case 2: p->applyFactory (sounds[(i / 6 + 1) % 3]); break;
            case 3: p->sparka(); break;
            case 4: p->randomiseSection ((slg4::Section) (1 + i % 8), i % 4); break;
            default: p->undo(); break;
        }
        juce::MemoryBlock block;
        std::thread ([&] { p->getStateInformation (block); }).join();
        const auto xml = readBlock (block);
        if (xml == nullptr || xml->getIntAttribute ("index", -1) != p->presetIndex
            || xml->getStringAttribute ("name") != p->presetName)
            ++stale;
        if (i % 10 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // the timers tick too
    }
    ASSERT_TRUE (waitFor ([&] { return saved.load() > 5; }));
    stop = true;
    saver.join();

    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (stale, 0);
}
