#include <benchmark/benchmark.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ParamIds.h"

// The costliest paints of the window: a wave view (eleven polylines), the filter's
// response curve, and each of the oscillator, filter and effects panels with its
// children, into software images at design size. The whole content's paint is in
// EditorBench.cpp.
namespace
{
struct World
{
    World()
    {
        content.stopTimer();
        processor.setParam (slg4::pid::osc (0).pos, 0.37f);
        processor.setParam (slg4::pid::osc (1).pos, 0.81f);
        processor.setParam (slg4::pid::osc (1).table, 4.0f);
    }
    SlingrevProcessor processor;
    SlingrevContent content { processor };
};

World& world()
{
    static auto* w = new World(); // built once, after the benchmark main's GUI initialiser
    return *w;
}

void paintInto (juce::Component& c, juce::Image& img)
{
    juce::Graphics g (img);
    c.paintEntireComponent (g, true);
}

void BM_WaveViewPaint (benchmark::State& state)
{
    auto& v = world().content.oscPanelA.waveView;
    juce::Image img (juce::Image::ARGB, v.getWidth(), v.getHeight(), true);
    for (auto _ : state)
    {
        paintInto (v, img);
        benchmark::DoNotOptimize (img.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_WaveViewPaint)->Unit (benchmark::kMicrosecond);

void BM_FilterCurvePaint (benchmark::State& state)
{
    auto& f = world().content.filterPanel;
    juce::Image img (juce::Image::ARGB, f.getWidth(), f.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (img);
        f.paintOverChildren (g);
        benchmark::DoNotOptimize (img.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_FilterCurvePaint)->Unit (benchmark::kMicrosecond);

// One panel at a time, each with its children (knobs, boxes, buttons, views).
void BM_PanelPaint (benchmark::State& state)
{
    auto& c = world().content;
    juce::Component* panels[] = { &c.oscPanelA, &c.oscPanelB, &c.filterPanel, &c.fxPanel };
    auto* p = panels[state.range (0)];
    juce::Image img (juce::Image::ARGB, p->getWidth(), p->getHeight(), true);
    for (auto _ : state)
    {
        paintInto (*p, img);
        benchmark::DoNotOptimize (img.getPixelAt (10, 10));
    }
    state.SetLabel (p == &c.oscPanelA ? "osc A" : p == &c.oscPanelB ? "osc B" : p == &c.filterPanel ? "filter" : "fx");
}
BENCHMARK (BM_PanelPaint)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

} // namespace
