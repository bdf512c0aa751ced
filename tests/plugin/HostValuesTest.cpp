// Values from outside the editor: what a host or a plugin wrapper hands a parameter, and
// the sample rates it prepares the processor with.
#include <cmath>
#include <limits>

#include "PatchBinding.h"
#include "ProcessorFixture.h"
#include "StateBlockSupport.h"

using namespace slg4test;

namespace
{
// A wrapper hands a host's value on like this (no range check, no gesture).
void setFromHost (juce::AudioProcessorParameter& param, float normalised)
{
    param.setValue (normalised);
    param.sendValueChangedMessageToListeners (normalised);
}

juce::MidiBuffer chord()
{
    juce::MidiBuffer midi;
    for (const int note : { 48, 60, 67, 79 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
    return midi;
}

// Renders about a quarter of a second (at least 64 blocks) of a chord and reports whether it stayed finite.
bool playsFinite (SlingrevProcessor& p, double rate)
{
    bool finite = allFinite (processOne (p, 256, chord()));
    const int blocks = std::max (64, (int) (rate / 4.0 / 256.0));
    for (int i = 0; i < blocks && finite; ++i)
        finite = allFinite (processOne (p, 256));
    return finite;
}
} // namespace

TEST (HostValues, NaNBecomesTheDefaultBeforeItReachesThePatch)
{
    // Floats (plain and skewed), a choice and a switch.
    const char* ids[] = {
        "warmth", "env1A", "level", "delayFb", "cutoff", "lfo2Rate", "filter", "m3Src", "aOn", "mono"
    };
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 256);
    p->applyFactory (321);
    for (const char* id : ids)
    {
        auto* param = p->apvts.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        setFromHost (*param, std::numeric_limits<float>::quiet_NaN());

        EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << id;
        EXPECT_FLOAT_EQ (rawValue (*p, id), param->convertFrom0to1 (param->getDefaultValue())) << id;
        p->timerCallback();
        for (const float v : fingerprint (Access::stagingPatch (*p)))
            ASSERT_TRUE (std::isfinite (v)) << id;
        EXPECT_TRUE (playsFinite (*p, 48000.0)) << id;
    }

    // The block written now holds only numbers, and reads back.
    const auto text = textOf (blockOf (*p));
    EXPECT_FALSE (text.containsIgnoreCase ("nan")) << text;
    const auto before = p->presetCounter.load();
    const auto block = blockOf (*p);
    p->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p->presetCounter.load(), before + 1);
}

TEST (HostValues, InfinitiesLeaveFiniteValues)
{
    auto p = freshProcessor();
    p->prepareToPlay (48000.0, 256);
    for (auto* param : p->getParameters())
        for (const float v : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        {
            setFromHost (*param, v);
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->paramID;
            ASSERT_TRUE (std::isfinite (param->getValue())) << id;
            ASSERT_TRUE (std::isfinite (rawValue (*p, id))) << id;
        }
    EXPECT_FALSE (textOf (blockOf (*p)).containsIgnoreCase ("inf"));
    p->timerCallback();
    EXPECT_TRUE (playsFinite (*p, 48000.0));
}

TEST (HostValues, EverySampleRateRendersFiniteAudio)
{
    auto p = freshProcessor();
    p->applyFactory (871); // echo, reverb and chorus at work
    p->setParam ("delayMix", 0.7f);
    p->setParam ("revMix", 0.7f);
    p->setParam ("chorus", 0.7f);
    p->setParam ("dist", 0.5f);
    p->timerCallback();
    for (const double rate :
         { 1.0, 22.05, 100.0, 500.0, 1000.0, 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 48000.0 })
    {
        p->prepareToPlay (rate, 256);
        EXPECT_TRUE (playsFinite (*p, rate)) << rate << " Hz";
    }
}

TEST (HostValues, UnusableSampleRatesLeaveSilenceAndNoNaN)
{
    auto p = freshProcessor();
    p->clockRunning = true;
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1.0e300, 1.0e7 })
    {
        p->prepareToPlay (rate, 256);
        const auto out = processOne (*p, 256, chord());
        EXPECT_EQ (out.getMagnitude (0, 256), 0.0f) << rate;
        EXPECT_TRUE (allFinite (processOne (*p, 256))) << rate;
        EXPECT_TRUE (std::isfinite (p->currentBeat.load())) << rate;
    }
    // A usable rate afterwards plays again.
    p->prepareToPlay (48000.0, 256);
    processOne (*p, 256, chord());
    EXPECT_GT (processOne (*p, 256).getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (playsFinite (*p, 48000.0));
}
