// The hand-over seen from one thread: publishing, taking over, and a busy lock.
#include "ProcessorFixture.h"

using namespace slg4test;

TEST (HandOver, BusyLockKeepsThePreviousPatchUntilALaterBlock)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 64);
    processOne (*p, 64);
    const float before = Access::audioPatch (*p).sub;

    p->setParam (pid::sub, before < 0.5f ? 0.9f : 0.1f);
    const float after = rawValue (*p, pid::sub);
    p->timerCallback();
    ASSERT_TRUE (Access::patchDirty (*p).load());

    // The block only tries the lock: holding it here would deadlock a block that waits.
    Access::patchLock (*p).enter();
    const auto held = processOne (*p, 64);
    Access::patchLock (*p).exit();
    EXPECT_EQ (Access::audioPatch (*p).sub, before);
    EXPECT_TRUE (Access::patchDirty (*p).load());
    EXPECT_TRUE (allFinite (held));

    processOne (*p, 64);
    EXPECT_EQ (Access::audioPatch (*p).sub, after);
    EXPECT_FALSE (Access::patchDirty (*p).load());
}

TEST (HandOver, EveryTickRepublishesEvenWithoutChanges)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 64);
    processOne (*p, 64);
    EXPECT_FALSE (Access::patchDirty (*p).load());
    p->timerCallback();
    EXPECT_TRUE (Access::patchDirty (*p).load());
    processOne (*p, 0); // a block of no samples still takes the patch over
    EXPECT_FALSE (Access::patchDirty (*p).load());
}

TEST (HandOver, NotesOfABlockReadThePatchItTookOver)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 64);
    p->setParam (pid::mono, 0.0f);
    p->timerCallback();
    processOne (*p, 64);

    // Mono switched and published, but the block that is already running would not see it;
    // the next block's note-ons do.
    p->setParam (pid::mono, 1.0f);
    p->timerCallback();
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 1);
    processOne (*p, 64, notes);
    EXPECT_TRUE (Access::audioPatch (*p).mono);
    EXPECT_EQ (Access::synth (*p).voices[0]->note, 64);
    EXPECT_FALSE (Access::synth (*p).voices[1]->isActive());
}
