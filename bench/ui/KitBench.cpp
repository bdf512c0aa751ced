/*
 * Builds one ModKnob on its own processor and look-and-feel, sets the cutoff and the modulation
 * slots, then paints the whole knob into an image of exactly its size on each iteration; the two
 * benchmarks differ only in the destination handed to the knob.
 */
#include <benchmark/benchmark.h>

#include "LookAndFeel.h"
#include "ParamIds.h"
#include "PluginProcessor.h"
#include "widgets/ModKnob.h"

// The kit's most repeated paint: one dial with its caption and value (a panel holds up
// to a dozen), plain and with three modulation rings, into a software image.
namespace
{
struct Dial
{
    // dst is passed straight to the knob: -1 for the plain dial, slg4::dstCutoff for the one with
    // rings.
    explicit Dial (int dst)
        : knob (processor, dst)
    {
        knob.setLookAndFeel (&lnf);
        knob.setSize (70, 88);
        knob.attach (processor.apvts, slg4::pid::cutoff, "Cutoff");
        processor.setParam (slg4::pid::cutoff, 1200.0f);
        for (int n = 1; n <= slg4::pid::kNumModSlots; ++n)
            processor.setParam (slg4::pid::mod (n).src, n <= 3 ? (float) (n * 5) : 0.0f);
        for (int n = 1; n <= 3; ++n)
        {
            processor.setParam (slg4::pid::mod (n).dst, (float) slg4::dstCutoff);
            // Amounts for slots 1, 2, 3: -0.3, 0.1 and 0.5.
            processor.setParam (slg4::pid::mod (n).amt, 0.4f * (float) n - 0.7f);
        }
    }
    // Runs before the members are destroyed, so the knob drops its pointer to lnf while lnf still
    // exists.
    ~Dial() { knob.setLookAndFeel (nullptr); }

    // Declared before knob, so it is constructed first and the knob's constructor can take it.
    SlingrevProcessor processor;
    SlgLnF lnf;
    ModKnob knob;
};

void paintDial (benchmark::State& state, int dst)
{
    Dial dial (dst);
    juce::Image image (juce::Image::ARGB, 70, 88, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        dial.knob.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (35, 35));
    }
}

void BM_DialPaint (benchmark::State& state) { paintDial (state, -1); }
void BM_DialWithThreeRingsPaint (benchmark::State& state) { paintDial (state, slg4::dstCutoff); }
} // namespace

BENCHMARK (BM_DialPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DialWithThreeRingsPaint)->Unit (benchmark::kMicrosecond);
