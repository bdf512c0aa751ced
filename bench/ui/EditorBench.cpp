// The editor's speed: building the whole content (editor open, every language switch),
// one full paint of the 1280 x 820 content into a software image, a fresh content built
// and painted for its first frame, and one poll tick in which nothing changed.
#include <benchmark/benchmark.h>

#include "Language.h"
#include "PluginEditor.h"

namespace
{
SlingrevProcessor& processor()
{
    static SlingrevProcessor p;
    return p;
}
} // namespace

static void BM_ContentBuild (benchmark::State& state)
{
    auto& p = processor();
    for (auto _ : state)
    {
        auto content = std::make_unique<SlingrevContent> (p);
        benchmark::DoNotOptimize (content.get());
    }
}
BENCHMARK (BM_ContentBuild)->Unit (benchmark::kMillisecond);

static void BM_ContentPaint (benchmark::State& state)
{
    auto& p = processor();
    SlingrevContent content (p);
    content.stopTimer();
    juce::Image image (juce::Image::ARGB, 1280, 820, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        content.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (640, 410));
    }
}
BENCHMARK (BM_ContentPaint)->Unit (benchmark::kMillisecond);

// What the player waits for after opening the window or switching the language: a new
// content, built as the editor builds it, and its first full paint.
static void BM_ContentBuildAndFirstPaint (benchmark::State& state)
{
    auto& p = processor();
    juce::Image image (juce::Image::ARGB, 1280, 820, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        SlingrevContent content (p);
        content.stopTimer();
        sprak::oversattAllt (content);
        juce::Graphics g (image);
        content.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (640, 410));
    }
}
BENCHMARK (BM_ContentBuildAndFirstPaint)->Unit (benchmark::kMillisecond);

static void BM_IdlePollTick (benchmark::State& state)
{
    auto& p = processor();
    SlingrevContent content (p);
    content.stopTimer();
    content.timerCallback(); // the first tick takes up the counter and the hash
    for (auto _ : state)
        content.timerCallback();
}
BENCHMARK (BM_IdlePollTick)->Unit (benchmark::kMicrosecond);
