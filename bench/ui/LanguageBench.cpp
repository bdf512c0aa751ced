#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Language.h"
#include "LanguageButton.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

// A language switch: the whole content rebuilt in the new language (delete the old
// content, build the new one through tr, run the retranslation walk), in each direction;
// and the whole click with its settings-file write followed by that rebuild.
namespace
{
struct World
{
    World()
    {
        // The settings file goes to a temporary folder, never the user's.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("slingrev-language-bench", {}, false);
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        editor = std::make_unique<SlingrevEditor> (processor);
    }
    ~World() { folder.deleteRecursively(); }

    juce::File folder;
    SlingrevProcessor processor;
    std::unique_ptr<SlingrevEditor> editor;
};

World& world()
{
    static auto* w = new World(); // built once, after the benchmark main's GUI initialiser
    return *w;
}

void BM_LanguageSwitchRebuild (benchmark::State& state)
{
    auto& w = world();
    const bool english = state.range (0) != 0;
    for (auto _ : state)
    {
        // Each rebuild replaces a content in the other language.
        state.PauseTiming();
        sprak::laddat() = true;
        sprak::lage() = ! english;
        w.editor->byggPanel();
        sprak::lage() = english;
        state.ResumeTiming();

        w.editor->byggPanel();
        benchmark::DoNotOptimize (w.editor->content.get());
    }
    state.SetLabel (english ? "to English" : "to Swedish");
}
BENCHMARK (BM_LanguageSwitchRebuild)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

void BM_LanguageClickAndRebuild (benchmark::State& state)
{
    auto& w = world();
    for (auto _ : state)
    {
        // The click (flags, file written) and the rebuild it posts, run here directly.
        sprak::vaxlaSprak (nullptr);
        w.editor->byggPanel();
        benchmark::DoNotOptimize (w.editor->content.get());
    }
    state.SetLabel ("alternating directions, with the file write");
}
BENCHMARK (BM_LanguageClickAndRebuild)->Unit (benchmark::kMillisecond);
} // namespace
