// Block processing: tempo and song position, sample-accurate runs between MIDI events,
// the MIDI rules, bad input, and a block that allocates nothing.
#include <cstring>

#include "AllocationCounter.h"
#include "ProcessorFixture.h"

using namespace slg4test;

namespace
{
// Returns whatever position the test stored. An empty Optional stands for a play head that gives
// no answer.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// Only tempo, playing state and beat position vary between cases. The time in samples and in
// seconds are always set, so even a position with none of the three still carries some fields.
juce::AudioPlayHead::PositionInfo hostPosition (juce::Optional<double> bpm, bool playing, juce::Optional<double> ppq)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setPpqPosition (ppq);
    info.setTimeInSamples (123456);
    info.setTimeInSeconds (2.572);
    return info;
}

// Gives the beats covered by n samples. For example, advance(512, 120, 48000) = 512 × 2 / 48000 ≈
// 0.021333.
double advance (int n, double bpm, double rate) { return (double) n * bpm / 60.0 / rate; }

// One MIDI event of a script that drives both the processor and a reference synth.
struct Event
{
    int pos;
    juce::MidiMessage message;
};

juce::MidiBuffer toBuffer (const std::vector<Event>& events)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
        midi.addEvent (e.message, e.pos);
    return midi;
}

// What the block processing should do: the synth rendered in runs cut at the events,
// each run at its own beat (or at the block's beat when the position stands still).
juce::AudioBuffer<float> reference (slg4::Synth& synth, float& modWheel, const slg4::Patch& patch, double bpm,
                                    double startBeat, bool moves, int n, const std::vector<Event>& events)
{
    // done marks how many samples are already rendered. run renders the span [done, end) with the
    // current mod wheel and then moves done forward.
    juce::AudioBuffer<float> out (2, n);
    int done = 0;
    auto run = [&] (int end)
    {
        // Skips an empty run. This happens when two events share a position, such as the two
        // note-ons at 100, or when a clamped event falls at or before done.
        if (end <= done)
            return;
        synth.modWheel = modWheel;
        // The beat at the start of each run is computed from that run's first sample at 48 kHz.
        // For example, a run starting at sample 100 at 120 bpm begins 100 × 2 / 48000 ≈ 0.00417
        // beats after startBeat.
        const double beat = moves ? (double) done * bpm / 60.0 / 48000.0 + startBeat : startBeat;
        synth.render (patch, (float) bpm, beat, out.getWritePointer (0) + done, out.getWritePointer (1) + done,
                      end - done, moves);
        done = end;
    };
    for (const auto& e : events)
    {
        // Positions are clamped into [0, n]. An event past the block, like 700 in a 512-sample
        // block, is therefore applied after the whole block has rendered and takes effect only in
        // the next call.
        run (juce::jlimit (0, n, e.pos));
        const auto& m = e.message;
        if (m.isNoteOn())
            synth.noteOn (patch, m.getNoteNumber(), m.getFloatVelocity());
        else if (m.isNoteOff())
            synth.noteOff (m.getNoteNumber());
        else if (m.isControllerOfType (1))
            modWheel = (float) m.getControllerValue() / 127.0f;
    }
    // Renders whatever remains after the last event, up to the block's end.
    run (n);
    return out;
}

::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // memcmp compares bit patterns, so the outputs must match exactly: even 0.0 against -0.0
    // counts as a difference.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << a.getSample (c, i)
                                                     << " vs " << b.getSample (c, i);
    return ::testing::AssertionSuccess();
}

bool anyNonZero (const juce::AudioBuffer<float>& b, int from = 0)
{
    for (int c = 0; c < 2; ++c)
        for (int i = from; i < b.getNumSamples(); ++i)
            if (b.getSample (c, i) != 0.0f)
                return true;
    return false;
}

// A sound whose level follows rhythm generator 1 (a hit on every step) and whose
// wavetable position follows a synced LFO, so that the song position is audible.
std::unique_ptr<SlingrevProcessor> rytmProcessor()
{
    // Hits at 16 set a hit on every step. Mod 1 drives the level and mod 2 drives the wavetable
    // position, which makes the beat audible in the output.
    auto p = freshProcessor();
    setPlainSound (*p);
    p->setParam (pid::eu (1).hits, 16.0f);
    p->setParam (pid::mod (1).src, (float) slg4::srcRytm1 + 1.0f); // a source's choice is its number + 1
    p->setParam (pid::mod (1).dst, (float) slg4::dstALevel);
    p->setParam (pid::mod (1).amt, 1.0f);
    p->setParam (pid::mod (2).src, (float) slg4::srcLfo1 + 1.0f);
    p->setParam (pid::mod (2).dst, (float) slg4::dstAPos);
    p->setParam (pid::mod (2).amt, 1.0f);
    p->setParam (pid::lfo (1).beats, 0.0f);
    // Runs the timer step so the parameters set above reach the audio side, as the zero-sample
    // test shows for sub.
    p->timerCallback();
    p->prepareToPlay (48000.0, 512);
    return p;
}

// The script has a mod wheel change at 37 and two note-ons sharing position 100 on different
// channels. It also has a note-on at the last sample of a 512-sample block and one at 700, beyond
// such a block.
const std::vector<Event> kScript = {
    { 37, juce::MidiMessage::controllerEvent (1, 1, 64) },
    { 100, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
    { 100, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 127) },
    { 300, juce::MidiMessage::noteOff (1, 60) },
    { 511, juce::MidiMessage::noteOn (16, 67, (juce::uint8) 1) },
    { 700, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90) },
};
} // namespace

// The beat published for a block is the clock's value before that block, so block k publishes k ×
// step, starting at 0.
TEST (BlockTime, InternalClockAdvancesAfterEachBlockFromItsValueBefore)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 512);
    p->setParam (pid::bpm, 120.0f);
    p->clockRunning = true;
    const double step = advance (512, 120.0, 48000.0);
    ASSERT_NEAR (step, 0.0213333, 1.0e-6);
    for (int block = 0; block < 3; ++block)
    {
        processOne (*p, 512);
        EXPECT_DOUBLE_EQ (p->currentBeat.load(), block * step);
    }
    // Without a play head nothing reports playing, so the internal clock runs the block.
    EXPECT_FALSE (p->hostPlaying.load());
}

// With the clock off, the first block still publishes the held 37.5 and resets the clock to 0.
// Only the next block publishes 0.
TEST (BlockTime, SwitchingTheClockOffPublishesItsLastBeatThenReturnsToZero)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 512);
    Access::clockBeat (*p) = 37.5;
    p->clockRunning = false;
    processOne (*p, 512);
    EXPECT_EQ (p->currentBeat.load(), 37.5);
    EXPECT_EQ (Access::clockBeat (*p), 0.0);
    processOne (*p, 512);
    EXPECT_EQ (p->currentBeat.load(), 0.0);
}

// Expected results for each kind of host answer. An unusable tempo falls back to 126 bpm, and 1e9
// is limited to 1000. A playing host with a finite beat position publishes that position and
// leaves the clock held. A playing host without a finite position publishes the held beat. With
// the clock off, the clock returns to 0.
TEST (BlockTime, HostTempoAndPosition)
{
    struct Case
    {
        const char* what;
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
        bool clockOn;
        double startBeat;  // expected currentBeat
        double clockAfter; // expected clock after the block
        bool playing;
    };
    const double held = 3.0, n = 480, rate = 48000.0;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "no position (no play head answer)", {}, true, held, held + advance (480, 126, rate), false },
        { "wrapper: time only, stopped", hostPosition ({}, false, {}), true, held, held + advance (480, 126, rate),
          false },
        { "wrapper with the clock off", hostPosition ({}, false, {}), false, held, 0.0, false },
        { "stopped host tempo drives the clock", hostPosition (90.0, false, 8.0), true, held,
          held + advance (480, 90, rate), false },
        { "playing host position", hostPosition (100.0, true, 10.5), true, 10.5, held, true },
        { "playing host without position holds the clock", hostPosition (100.0, true, {}), true, held, held, true },
        { "playing host with NaN position", hostPosition (100.0, true, nan), true, held, held, true },
        { "playing host with infinite position", hostPosition (100.0, true, -inf), true, held, held, true },
        { "tempo 0 is no tempo", hostPosition (0.0, false, {}), true, held, held + advance (480, 126, rate), false },
        { "negative tempo is no tempo", hostPosition (-120.0, false, {}), true, held, held + advance (480, 126, rate),
          false },
        { "NaN tempo is no tempo", hostPosition (nan, false, {}), true, held, held + advance (480, 126, rate), false },
        { "infinite tempo is no tempo", hostPosition (inf, false, {}), true, held, held + advance (480, 126, rate),
          false },
        { "huge tempo is limited", hostPosition (1.0e9, false, {}), true, held, held + advance (480, 1000, rate),
          false },
    };
    (void) n;

    auto p = freshProcessor();
    p->prepareToPlay (rate, 480);
    FakePlayHead head;
    p->setPlayHead (&head);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        head.position = c.position;
        // The clock is reset to the held value before every case, so no case inherits the previous
        // case's beat.
        Access::clockBeat (*p) = held;
        p->clockRunning = c.clockOn;
        const auto out = processOne (*p, 480);
        EXPECT_EQ (p->currentBeat.load(), c.startBeat);
        EXPECT_DOUBLE_EQ (Access::clockBeat (*p), c.clockAfter);
        EXPECT_EQ (p->hostPlaying.load(), c.playing);
        EXPECT_TRUE (allFinite (out));
    }
    p->setPlayHead (nullptr);
}

// Two blocks are compared against a reference synth that keeps its state between them. The second
// block starts one block's advance later and still holds the note that the first block's event at
// 700 started at the block's end.
TEST (BlockRuns, MovingPositionRendersRunsBetweenEventsAtTheirOwnBeats)
{
    auto p = rytmProcessor();
    const auto patch = Access::stagingPatch (*p);
    const double bpm = rawValue (*p, pid::bpm);
    const double start = 0.24; // the block crosses a rhythm step at beat 0.25
    Access::clockBeat (*p) = start;
    p->clockRunning = true;

    slg4::Synth synth;
    synth.prepare (48000.0f, &p->tables);
    float wheel = 0.0f;
    const auto expected1 = reference (synth, wheel, patch, bpm, start, true, 512, kScript);
    const auto expected2 = reference (synth, wheel, patch, bpm, start + advance (512, bpm, 48000.0), true, 256, {});

    const auto got1 = processOne (*p, 512, toBuffer (kScript));
    const auto got2 = processOne (*p, 256);
    EXPECT_TRUE (sameSamples (got1, expected1));
    EXPECT_TRUE (sameSamples (got2, expected2));

    // The fixture does hear the position: the same script at a standing position differs.
    slg4::Synth other;
    other.prepare (48000.0f, &p->tables);
    float otherWheel = 0.0f;
    EXPECT_FALSE (sameSamples (got1, reference (other, otherWheel, patch, bpm, start, false, 512, kScript)));
}

// Every run, not only the first, is expected to use the held beat 0.24 at the host's 140 bpm.
TEST (BlockRuns, StandingPositionGivesEveryRunTheBlockBeat)
{
    // A playing host that sends no position: the block stands at the clock's held value.
    auto p = rytmProcessor();
    const auto patch = Access::stagingPatch (*p);
    FakePlayHead head;
    head.position = hostPosition (140.0, true, {});
    p->setPlayHead (&head);
    Access::clockBeat (*p) = 0.24;
    p->clockRunning = true;

    slg4::Synth synth;
    synth.prepare (48000.0f, &p->tables);
    float wheel = 0.0f;
    const auto expected = reference (synth, wheel, patch, 140.0, 0.24, false, 512, kScript);
    const auto got = processOne (*p, 512, toBuffer (kScript));
    p->setPlayHead (nullptr);
    EXPECT_TRUE (sameSamples (got, expected));
}

// An event at 400 in a 256-sample block is applied after the block is rendered, so that block is
// silent while the voice is already active. An event at -50 is clamped to sample 0 and must match
// a note at 0 bit for bit.
TEST (BlockRuns, EventsOutsideTheBlockAreClampedToItsEnds)
{
    auto p = freshProcessor();
    setPlainSound (*p);
    p->prepareToPlay (48000.0, 256);

    juce::MidiBuffer late;
    late.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 400);
    const auto first = processOne (*p, 256, late);
    EXPECT_FALSE (anyNonZero (first)); // the whole block was rendered before the note
    EXPECT_TRUE (Access::synth (*p).voices[0]->isActive());
    EXPECT_TRUE (anyNonZero (processOne (*p, 256))); // and it sounds from the next block on

    auto q = freshProcessor();
    setPlainSound (*q);
    q->prepareToPlay (48000.0, 256);
    juce::MidiBuffer early;
    early.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), -50);
    const auto atStart = processOne (*q, 256, early);
    EXPECT_TRUE (anyNonZero (atStart));

    // Rendered like a note at sample 0.
    auto r = freshProcessor();
    setPlainSound (*r);
    r->prepareToPlay (48000.0, 256);
    juce::MidiBuffer zero;
    zero.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
    EXPECT_TRUE (sameSamples (atStart, processOne (*r, 256, zero)));
}

// Each call sends its messages at positions 0, 1, 2 and so on in one 64-sample block. Voices are
// taken in order, and the channel does not matter for note-on, note-off or the mod wheel.
TEST (Midi, NotesVelocitiesAndTheModWheel)
{
    auto p = freshProcessor();
    setPlainSound (*p);
    p->prepareToPlay (48000.0, 64);
    auto& synth = Access::synth (*p);
    auto send = [&] (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int pos = 0;
        for (const auto& m : messages)
            midi.addEvent (m, pos++);
        processOne (*p, 64, midi);
    };

    send ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) });
    EXPECT_EQ (synth.voices[0]->note, 60);
    EXPECT_EQ (synth.voices[0]->velocity, 1.0f);
    send ({ juce::MidiMessage::noteOn (10, 62, (juce::uint8) 64) });
    EXPECT_EQ (synth.voices[1]->note, 62);
    EXPECT_FLOAT_EQ (synth.voices[1]->velocity, 0.503937f);
    // The velocity is computed as value × (1/127) rather than value / 127. The exact comparison
    // relies on that form.
    EXPECT_EQ (synth.voices[1]->velocity, 64.0f * (1.0f / 127.0f));

    send ({ juce::MidiMessage::noteOn (16, 60, (juce::uint8) 0) }); // velocity 0 releases, on any channel
    EXPECT_FALSE (synth.voices[0]->gate);
    EXPECT_TRUE (synth.voices[1]->gate);
    send ({ juce::MidiMessage::noteOff (5, 62, (juce::uint8) 99) });
    EXPECT_FALSE (synth.voices[1]->gate);

    send ({ juce::MidiMessage::controllerEvent (1, 1, 127) });
    EXPECT_EQ (Access::modWheel (*p), 1.0f);
    send ({ juce::MidiMessage::controllerEvent (7, 1, 64) });
    EXPECT_EQ (Access::modWheel (*p), 64.0f / 127.0f);
    EXPECT_EQ (synth.modWheel, 64.0f / 127.0f);

    send ({ juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90) });
    const auto& held = *synth.voices[2]; // voices 0 and 1 are still releasing
    ASSERT_TRUE (held.gate);
    // None of these messages, from volume and sustain through to MIDI stop, releases the held note
    // or changes the mod wheel.
    send ({ juce::MidiMessage::controllerEvent (1, 7, 100), juce::MidiMessage::controllerEvent (1, 64, 127),
            juce::MidiMessage::allNotesOff (1), juce::MidiMessage::allSoundOff (1),
            juce::MidiMessage::pitchWheel (1, 0), juce::MidiMessage::aftertouchChange (1, 48, 100),
            juce::MidiMessage::channelPressureChange (1, 90), juce::MidiMessage::programChange (1, 5),
            juce::MidiMessage::midiClock(), juce::MidiMessage::midiStop() });
    EXPECT_TRUE (held.gate);
    EXPECT_EQ (held.note, 48);
    EXPECT_EQ (Access::modWheel (*p), 64.0f / 127.0f);
}

// Each message is too short, has a data byte with its top bit set, or is system exclusive.
// Afterwards no voice may be active, the wheel stays at 0 and the output is silent.
TEST (Midi, ShortAndMalformedMessagesAreIgnored)
{
    auto p = freshProcessor();
    setPlainSound (*p);
    p->prepareToPlay (48000.0, 64);
    const std::vector<std::vector<juce::uint8>> messages = {
        { 0x90, 60 },        // note-on without velocity
        { 0x91 },            // status alone
        { 0xB0, 1 },         // mod wheel without value
        { 0x90, 0xBC, 100 }, // data byte with the top bit set
        { 0x90, 60, 0xFF },
        { 0xB0, 0x81, 100 },
        { 0xF0, 0x90, 60, 100, 0xF7 }, // system exclusive that looks like a note inside
    };
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m.data(), (int) m.size(), 3);
    // This assertion makes sure the buffer kept all seven messages, so the processor really
    // receives them.
    ASSERT_EQ (midi.getNumEvents(), (int) messages.size());

    const auto out = processOne (*p, 64, midi);
    for (const auto& v : Access::synth (*p).voices)
        EXPECT_FALSE (v->isActive());
    EXPECT_EQ (Access::modWheel (*p), 0.0f);
    EXPECT_FALSE (anyNonZero (out));
}

// With zero samples the beat advances by nothing: both the published beat and the clock stay at
// 5.0. The patch is still taken over and the note-on at 10 is still handled.
TEST (Midi, ABlockOfNoSamplesStillTakesOverThePatchAndHandlesItsEvents)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 64);
    p->setParam (pid::sub, 0.42f);
    p->timerCallback();
    p->clockRunning = true;
    Access::clockBeat (*p) = 5.0;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 80), 10);
    juce::AudioBuffer<float> empty (2, 0);
    p->processBlock (empty, midi);
    EXPECT_FLOAT_EQ (Access::audioPatch (*p).sub, 0.42f);
    EXPECT_EQ (Access::synth (*p).voices[0]->note, 50);
    EXPECT_EQ (p->currentBeat.load(), 5.0);
    EXPECT_EQ (Access::clockBeat (*p), 5.0);
}

TEST (BadInput, AnyBlockSizeRateAndEventStormGivesFiniteAudio)
{
    auto p = freshProcessor();
    // Entry 376 has the largest level factor, 3.75, in the list.
    p->applyFactory (376); // loud, with a level at the end of its range
    juce::Random random (1234);
    for (double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 384000.0 })
    {
        p->prepareToPlay (rate, 512);
        // The clock is switched on or off for each rate in turn, so both clock modes meet every
        // block size.
        p->clockRunning = ! p->clockRunning.load();
        // The sizes include 0 and 8192, which is beyond the 512 that prepareToPlay was given.
        for (int n : { 0, 1, 15, 16, 17, 333, 8192 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (n) + " samples");
            juce::MidiBuffer midi;
            for (int e = 0; e < 3000; ++e)
            {
                // The status byte is 0x80 to 0xFF, and the data bytes may have their top bit set.
                // The message length is 1 to 3 bytes, at positions from -100 to n + 99.
                juce::uint8 bytes[3] = { (juce::uint8) (0x80 + random.nextInt (0x80)),
                                         (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256) };
                if (e % 3 == 0)
                    bytes[0] = (juce::uint8) (0x90 | random.nextInt (16)); // plenty of note-ons
                midi.addEvent (bytes, 1 + random.nextInt (3), random.nextInt (n + 200) - 100);
            }
            juce::AudioBuffer<float> buffer (3, n); // an extra channel is cleared and left silent
            for (int c = 0; c < 3; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, n);
            p->processBlock (buffer, midi);
            EXPECT_TRUE (allFinite (buffer));
            for (int i = 0; i < n; ++i)
            {
                // The third channel starts at 0.5 and must come back as 0. Each output sample must
                // stay within ±1.
                ASSERT_EQ (buffer.getSample (2, i), 0.0f);
                ASSERT_LE (std::abs (buffer.getSample (0, i)), 1.0f);
            }
            EXPECT_TRUE (allFinite (processOne (*p, 256)));
        }
    }
}

TEST (RealTime, ProcessBlockAllocatesNothing)
{
    auto p = freshProcessor();
    p->applyFactory (500);
    p->prepareToPlay (48000.0, 256);
    p->clockRunning = true;
    // One block is rendered before counting starts, so that first-block work does not count as an
    // allocation in the checked blocks.
    processOne (*p, 256);

    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1 + i, 48 + 3 * i, (juce::uint8) (60 + 8 * i)), 30 * i);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 100);
    midi.addEvent (juce::MidiMessage::noteOff (1, 48), 200);
    juce::AudioBuffer<float> buffer (2, 256);
    p->setParam (pid::cutoff, 900.0f);
    p->timerCallback(); // a waiting patch: the block copies it

    FakePlayHead head;
    head.position = hostPosition (128.0, true, 16.0);
    // The check runs once without a play head and once with a playing host position, two blocks
    // each.
    for (auto* playHead : { (juce::AudioPlayHead*) nullptr, (juce::AudioPlayHead*) &head })
    {
        p->setPlayHead (playHead);
        const slg4test::ScopedAllocationCount allocations;
        p->processBlock (buffer, midi);
        p->processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0u);
    }
    p->setPlayHead (nullptr);
    // The waiting cutoff of 900 reached the audio patch, so the patch takeover happened inside the
    // counted blocks.
    EXPECT_FLOAT_EQ (Access::audioPatch (*p).cutoff, 900.0f);
}
