// Prints a hash of the rendered audio of every factory sound and of a set of engine
// patches that reach every warp, every filter character and glide, so that a change
// meant to keep the sound can be checked bit for bit:
//
//   render_hashes > before.txt      (on the old tree)
//   render_hashes > after.txt       (on the new one), then diff the two
//
// A factory sound is applied to the processor and played with eight held notes through
// processBlock; an engine patch is rendered by the synth with notes played over it.

#include "PluginProcessor.h"

#include "FactoryList.h"
#include "Names.h"
#include "Patch.h"
#include "Synth.h"
#include "WorstCasePatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstdio>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBlocks = 94; // half a second
constexpr int kHeldNotes[] = { 36, 43, 48, 55, 60, 64, 67, 72 };

// FNV-1a over the bytes of the samples, so that a change in any bit shows.
struct Hash
{
    uint64_t value = 1469598103934665603ull;
    void add (const float* samples, int n)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (samples);
        for (size_t i = 0; i < (size_t) n * sizeof (float); ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
};

uint64_t factorySoundHash (SlingrevProcessor& processor, int n)
{
    processor.applyFactory (n);
    processor.prepareToPlay (kRate, kBlock); // fresh voices and lines for every sound
    juce::AudioBuffer<float> buffer (2, kBlock);
    Hash hash;
    for (int b = 0; b < kBlocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (int note : kHeldNotes)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
        hash.add (buffer.getReadPointer (0), kBlock);
        hash.add (buffer.getReadPointer (1), kBlock);
    }
    return hash.value;
}

// Both oscillators at unison 8 with the warp, the filter character, sub, noise, every
// effect and modulation; new notes glide from the last one.
uint64_t enginePatchHash (const std::vector<slg4::Table>& bank, int warp, int filter, float glide)
{
    slg4::Patch p = bench::worstCaseVoices (warp);
    p.filter = filter;
    p.filterOn = true;
    p.sub = 0.5f;
    p.noise = 0.2f;
    p.dist = 0.4f;
    p.chorus = 0.5f;
    p.delayMix = 0.35f;
    p.revMix = 0.3f;
    p.glide = glide;

    slg4::Synth synth;
    synth.prepare ((float) kRate, &bank);
    std::vector<float> L (kBlock), R (kBlock);
    static constexpr int kPlayed[] = { 41, 58, 46, 70, 39, 62, 53, 74, 44, 66, 50 };
    Hash hash;
    double beat = 0.0;
    for (int b = 0; b < kBlocks; ++b)
    {
        if (b % 8 == 0)
            synth.noteOn (p, kPlayed[(b / 8) % (int) std::size (kPlayed)], 0.8f);
        synth.render (p, 120.0f, beat, L.data(), R.data(), kBlock);
        beat += kBlock * 2.0 / kRate;
        hash.add (L.data(), kBlock);
        hash.add (R.data(), kBlock);
    }
    return hash.value;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals; // as the processor renders
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto& processor = dynamic_cast<SlingrevProcessor&> (*plugin);
    processor.prepareToPlay (kRate, kBlock);

    Hash all;
    const int sounds = (int) slg4::factoryList().size();
    for (int n = 0; n < sounds; ++n)
    {
        const uint64_t h = factorySoundHash (processor, n);
        std::printf ("factory %4d %016llx\n", n, (unsigned long long) h);
        all.add (reinterpret_cast<const float*> (&h), 2);
    }
    for (int warp = 0; warp < slg4::kNumWarps; ++warp)
        for (int filter = 0; filter <= slg4::kNumFilterTypes; ++filter)
            for (float glide : { 0.0f, 0.08f, 0.5f })
            {
                const uint64_t h = enginePatchHash (processor.tables, warp, filter, glide);
                std::printf ("engine warp %d filter %d glide %.2f %016llx\n", warp, filter, (double) glide,
                             (unsigned long long) h);
                all.add (reinterpret_cast<const float*> (&h), 2);
            }
    std::printf ("all %016llx\n", (unsigned long long) all.value);
    return 0;
}
