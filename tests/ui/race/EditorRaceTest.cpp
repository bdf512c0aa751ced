// The editor against a running audio thread: the poll, the header's controls, the
// panels' dice and the source-tile drop on the message thread while blocks render.
// Built as ui_race_tests and run under ThreadSanitizer (scripts/ui_sanitize.sh thread)
// and under AddressSanitizer with leak checking (scripts/asan.sh with every test, or
// scripts/ui_sanitize.sh address alone), which also open and close editors hundreds of times.
#include <gtest/gtest.h>

#include <memory>

#include "AudioThread.h"
#include "EditorTestKit.h"
#include "Language.h"
#include "ParamIds.h"
#include "widgets/ModKnob.h"
#include "widgets/SourceTile.h"

namespace
{
// The audio thread of these tests: blocks of 128 samples, a note every 40 blocks,
// released 30 blocks later.
std::unique_ptr<AudioThread> startAudio (SlingrevProcessor& p)
{
    p.prepareToPlay (48000.0, 128);
    return std::make_unique<AudioThread> (p, AudioThread::Schedule { 128, 40, 30, 40, 30, 3 });
}
} // namespace

TEST (EditorRace, PollAndControlsAgainstTheAudioThread)
{
    EditorFixture f;
    f.content.startTimer (SlingrevContent::kPollMs); // the poll also runs on its own timer
    const auto audio = startAudio (f.processor);
    SourceTile tile (slg4::srcLfo1);

    for (int round = 0; round < 60; ++round)
    {
        switch (round % 10)
        {
            case 0: kit::click (f.content.nextButton); break;
            case 1: kit::click (f.content.clockButton); break;
            case 2: kit::click (f.content.wholeDice); break;
            case 3: kit::click (f.content.sparkaButton); break;
            case 4: f.processor.randomiseSection ((slg4::Section) (1 + round % 7), round % 4); break;
            case 5: kit::click (f.content.undoButton); break;
            case 6:
            {
                const juce::DragAndDropTarget::SourceDetails details (juce::var ("src:" + juce::String (round % 18)),
                                                                      &tile, {});
                if (auto* knob = kit::modKnob (f.content, round % 16))
                    knob->itemDropped (details);
                break;
            }
            case 7: f.content.macroKnobs[round % 4]->slider.setValue (0.01 * round, juce::sendNotificationSync); break;
            case 8: kit::choose (f.content.categoryBox, 1 + round % 8); break;
            default: f.content.tempoKnob.slider.setValue (90.0 + round, juce::sendNotificationSync); break;
        }
        f.tick();
        kit::paint (f.content);
        kit::pump (5); // the processor's and the content's own timers run too
    }
    EXPECT_GT (audio->blocks.load(), 0);
    EXPECT_FALSE (audio->nonFinite.load());
}

TEST (EditorSoak, OpenAndCloseEditorsWhileAudioRuns)
{
    const LanguageScope language;
    SlingrevProcessor processor;
    const auto audio = startAudio (processor);
    for (int i = 0; i < 300; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        if (i % 20 == 0)
        {
            // Some of them as real windows, painted by the window system.
            editor->addToDesktop (0);
            editor->setVisible (true);
            kit::pump (10);
        }
        // As the standalone wrapper closes an editor: the processor lets go of it first.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
    EXPECT_GT (audio->blocks.load(), 0);
    EXPECT_FALSE (audio->nonFinite.load());
}

TEST (EditorSoak, LanguageClicksAndClosingBeforeTheRebuildRuns)
{
    const LanguageScope language;
    SlingrevProcessor processor;
    const auto audio = startAudio (processor);
    for (int i = 0; i < 20; ++i)
    {
        auto editor = std::make_unique<SlingrevEditor> (processor);
        for (int click = 0; click < 1 + i % 7; ++click)
            editor->languageButton.onClick(); // each posts a rebuild
        if (i % 2 == 0)
            kit::pump (20); // some rebuilds run
        ASSERT_NE (editor->content, nullptr);
        processor.editorBeingDeleted (editor.get());
        editor.reset(); // the rest find their editor gone
        kit::pump (5);
    }
    EXPECT_FALSE (audio->nonFinite.load());
}
