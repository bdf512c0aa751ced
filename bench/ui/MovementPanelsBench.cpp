// The movement panels' share of the editor's time: a poll tick while the internal clock
// runs (the lane playheads step on), and one paint of a lane, the LFO preview and the
// envelope curve.
#include <benchmark/benchmark.h>

#include "ParamIds.h"
#include "Patch.h"
#include "PluginEditor.h"
#include "panels/RytmPanel.h"

namespace
{
SlingrevProcessor& processor()
{
    static SlingrevProcessor p;
    return p;
}

template <typename View>
void paintView (benchmark::State& state, View& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}
} // namespace

static void BM_ClockPollTick (benchmark::State& state)
{
    auto& p = processor();
    SlingrevContent content (p);
    content.stopTimer();
    p.clockRunning = true;
    double beat = 0.0;
    content.timerCallback();
    for (auto _ : state)
    {
        beat += 0.0625; // a sixteenth note a tick, so every lane steps on
        p.currentBeat = beat;
        content.timerCallback();
    }
    p.clockRunning = false;
    p.currentBeat = 0.0;
}
BENCHMARK (BM_ClockPollTick)->Unit (benchmark::kMicrosecond);

static void BM_LaneViewPaint (benchmark::State& state)
{
    auto& p = processor();
    p.setParam (slg4::pid::eu (1).steps, 32.0f);
    p.setParam (slg4::pid::magi, 0.5f);
    p.clockRunning = true;
    p.currentBeat = 9.3;
    LaneView view (&p, 0);
    view.setSize (200, 26);
    paintView (state, view);
    p.clockRunning = false;
    p.currentBeat = 0.0;
}
BENCHMARK (BM_LaneViewPaint)->Unit (benchmark::kMicrosecond);

static void BM_LfoViewPaint (benchmark::State& state)
{
    auto& p = processor();
    p.setParam (slg4::pid::lfo (1).shape, (float) slg4::shapeChaos);
    p.setParam (slg4::pid::lfo (1).smooth, 0.4f);
    LfoView view (&p, 0);
    view.setSize (170, 124);
    paintView (state, view);
}
BENCHMARK (BM_LfoViewPaint)->Unit (benchmark::kMicrosecond);

static void BM_EnvViewPaint (benchmark::State& state)
{
    auto& p = processor();
    EnvView view (&p, 0);
    view.setSize (306, 66);
    paintView (state, view);
}
BENCHMARK (BM_EnvViewPaint)->Unit (benchmark::kMicrosecond);
