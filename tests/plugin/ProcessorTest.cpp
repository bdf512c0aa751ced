// The processor's fixed answers, its construction and its preparation.
#include "FactoryList.h"
#include "PatchBinding.h"
#include "PluginEditor.h"
#include "ProcessorFixture.h"

using namespace slg4test;

namespace
{
// Snapshots every parameter's value in getParameters order, taking each id through
// RangedAudioParameter, so two snapshots compare as whole vectors.
std::vector<float> allRawValues (SlingrevProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (rawValue (p, dynamic_cast<juce::RangedAudioParameter*> (param)->paramID));
    return values;
}
} // namespace

TEST (Processor, FixedAnswers)
{
    auto& p = sharedProcessor();
    EXPECT_EQ (p.getName(), "SLINGREV");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    // The tail must be positive infinity, not merely long.
    EXPECT_TRUE (std::isinf (p.getTailLengthSeconds()) && p.getTailLengthSeconds() > 0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // Taken before the program calls so the last check proves they altered no parameter.
    const auto before = allRawValues (p);
    // With a single program, index 3 does not exist, and the current program must stay 0.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Nytt");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Renaming program 0 is ignored: its name is still empty afterwards, as is the name of an
    // index out of range.
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_TRUE (p.getProgramName (7).isEmpty());
    EXPECT_EQ (allRawValues (p), before);
}

TEST (Processor, OneStereoOutputBusAndOnlyStereoOutputsAccepted)
{
    auto& p = sharedProcessor();
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());

    using Set = juce::AudioChannelSet;
    // Each case is an input list, an output list and the expected answer. Inputs never decide it;
    // only a single stereo output is accepted, and an empty output list is refused.
    const struct
    {
        juce::Array<Set> in;
        juce::Array<Set> out;
        bool ok;
    } cases[] = {
        { {}, { Set::stereo() }, true },
        { { Set::mono() }, { Set::stereo() }, true },
        { { Set::create5point1() }, { Set::stereo() }, true },
        { {}, { Set::mono() }, false },
        { {}, { Set::create5point1() }, false },
        { {}, { Set::disabled() }, false },
        { {}, {}, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.in;
        layout.outputBuses = c.out;
        // The output set's description names the case that failed.
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.ok) << layout.getMainOutputChannelSet().getDescription();
    }
}

TEST (Processor, StartsWithFactorySoundZeroPublishedButNotYetTakenOver)
{
    // A fresh processor, since the checks below concern the state right after construction.
    auto p = freshProcessor();
    EXPECT_EQ (Access::sampleRate (*p), 48000.0);
    EXPECT_EQ (p->presetIndex, 0);
    EXPECT_EQ (p->presetName, juce::String::fromUTF8 (slg4::factoryList()[0].name));
    EXPECT_EQ (p->presetName, "Sotig Container");
    EXPECT_EQ (p->presetCounter.load(), 1);
    EXPECT_TRUE (p->history.empty());
    EXPECT_EQ (p->uiScale, 0.0f);
    EXPECT_FALSE (p->clockRunning.load());
    EXPECT_EQ (p->tables.size(), 12u);

    // The parameters hold factory sound zero and the shared patch already matches them. The audio
    // patch is still a default Patch and the dirty flag is set, so the sound is published but not
    // yet taken over.
    const auto fromParameters = fingerprint (Access::stagingPatch (*p));
    EXPECT_EQ (fingerprint (Access::sharedPatch (*p)), fromParameters);
    EXPECT_NE (fromParameters, fingerprint (slg4::Patch {}));
    EXPECT_TRUE (Access::patchDirty (*p).load());
    EXPECT_EQ (fingerprint (Access::audioPatch (*p)), fingerprint (slg4::Patch {}));
    for (auto* patch : { &Access::stagingPatch (*p), &Access::sharedPatch (*p), &Access::audioPatch (*p) })
        EXPECT_GE (patch->mods.capacity(), 20u);

    p->prepareToPlay (48000.0, 256);
    // The first block takes over the published patch, after which the audio patch matches the
    // parameters.
    processOne (*p, 32);
    EXPECT_EQ (fingerprint (Access::audioPatch (*p)), fromParameters);
}

TEST (Processor, RepeatedPreparationSilencesVoicesButKeepsSoundAndClock)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 512);
    // The clock must run for blocks to advance clockBeat.
    p->clockRunning = true;
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processOne (*p, 512, notes);
    processOne (*p, 512);
    const double clock = Access::clockBeat (*p);
    const auto sound = allRawValues (*p);
    ASSERT_GT (clock, 0.0);
    // The held note keeps voice 0 active across both blocks, so the re-preparation below has
    // something to silence.
    ASSERT_TRUE (Access::synth (*p).voices[0]->isActive());

    p->prepareToPlay (44100.0, 128);
    EXPECT_EQ (Access::sampleRate (*p), 44100.0);
    EXPECT_EQ (Access::clockBeat (*p), clock);
    EXPECT_EQ (allRawValues (*p), sound);
    auto& synth = Access::synth (*p);
    EXPECT_EQ (synth.sr, 44100.0f);
    EXPECT_EQ (synth.echoL.size(), 92609u);
    for (const auto& v : synth.voices)
        EXPECT_FALSE (v->isActive());

    // The next block starts where the clock stood and advances at the new rate.
    processOne (*p, 441);
    // currentBeat reports the beat at the start of the block, which is where the clock stood
    // before re-preparing.
    EXPECT_EQ (p->currentBeat.load(), clock);
    // At the test's 126 beats per minute, 441 samples at 44100 Hz last 0.01 s and add 0.01 × 126 /
    // 60 = 0.021 beats.
    EXPECT_DOUBLE_EQ (Access::clockBeat (*p), 441.0 * 126.0 / 60.0 / 44100.0 + clock);
}

TEST (Processor, TimerPublishesAKnobTurn)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 64);
    processOne (*p, 64);
    // The first block cleared the flag, so a later true can only come from the timer.
    ASSERT_FALSE (Access::patchDirty (*p).load());

    p->apvts.getParameter (pid::sub)->setValueNotifyingHost (0.25f); // as an editor attachment does
    // The timer's next tick publishes it. A loaded machine may run the tick late, so the
    // loop waits for it (5 s at most) rather than for a tick's length.
    for (int waited = 0; waited < 250 && ! Access::patchDirty (*p).load(); ++waited)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (Access::patchDirty (*p).load());
    // This block takes over the published patch, so the audio patch must now show the new sub
    // value.
    processOne (*p, 64);
    EXPECT_FLOAT_EQ (Access::audioPatch (*p).sub, 0.25f);
}

TEST (Processor, EditorIsTheInstrumentsOwnEditor)
{
    auto& p = sharedProcessor();
    // The unique_ptr deletes the editor at the end of the test, while the shared processor lives
    // on.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<SlingrevEditor*> (editor.get()), nullptr);
    // A generic editor would also be non-null, so this rules it out explicitly.
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
}
