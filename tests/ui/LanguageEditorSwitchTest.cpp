// The switch through a real editor: many clicks before the rebuilds run leave one window
// in one language, the one the file holds; the new content shows what the old one showed.
#include "EditorTestKit.h"
#include "Language.h"
#include "LanguageTestSupport.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

namespace
{
TEST (LanguageEditorSwitch, ManyClicksBeforeTheRebuildsLeaveOneConsistentWindow)
{
    LanguageScope scope;
    ASSERT_TRUE (sprak::sparaSprak (false));
    SlingrevProcessor processor;
    SlingrevEditor ed (processor);
    ASSERT_FALSE (sprak::engelska());

    // 50 clicks and then 51: an even count leaves the language where it was, an odd count flips
    // it. Starting from Swedish, the round of 50 ends Swedish and the round of 51 ends English.
    for (const int klick : { 50, 51 })
    {
        SCOPED_TRACE (klick);
        const bool fore = sprak::engelska();
        for (int i = 0; i < klick; ++i)
            ed.languageButton.triggerClick(); // each click is delivered as a message
        // Pumps messages so that the queued clicks and the rebuilds they cause run before the
        // checks.
        kit::pump (400);

        const bool efter = klick % 2 == 0 ? fore : ! fore;
        EXPECT_EQ (sprak::engelska(), efter);
        EXPECT_EQ (sprak::lasSprak(), efter ? "en" : "sv");
        ASSERT_NE (ed.content, nullptr);
        // However many rebuilds were queued, only one content remains in the editor.
        EXPECT_EQ (kit::all<SlingrevContent> (ed).size(), 1);
        // The button in front of the content (the window's resize corner may lie above both).
        EXPECT_GT (ed.getIndexOfChildComponent (&ed.languageButton), ed.getIndexOfChildComponent (ed.content.get()));
        // The texts of the current content show the final language.
        EXPECT_EQ (ed.content->sparkaButton.getButtonText(), efter ? "KICK IT" : "SPARKA");
        EXPECT_EQ (ed.content->undoButton.getButtonText(), efter ? juce::String ("Undo") : sprak::test::u8 ("Ångra"));
    }
}
TEST (LanguageEditorSwitch, TheNewContentShowsTheLfoTheEnvelopeAndTheAboutCardShownBefore)
{
    LanguageScope scope;
    ASSERT_TRUE (sprak::sparaSprak (false));
    SlingrevProcessor processor;
    // LFO 3 and the free envelope hold values that LFO 1 and the amplitude envelope do not.
    kit::setPlain (processor, slg4::pid::lfo (1).rate, 1.0f);
    // Rates of 7 against 1 and sustains of 0.25 against 0.7: a rebuilt panel that fell back to the
    // first LFO or envelope would read 1 or 0.7 here.
    kit::setPlain (processor, slg4::pid::lfo (3).rate, 7.0f);
    kit::setPlain (processor, slg4::pid::env (1).S, 0.7f);
    kit::setPlain (processor, slg4::pid::env (3).S, 0.25f);
    SlingrevEditor ed (processor);

    // Index 2 selects the third LFO and the third envelope.
    kit::click (*ed.content->lfoPanel.lfoButtons[2]);
    kit::click (*ed.content->envPanel.envButtons[2]);
    ed.content->mouseDown (kit::mouseAt (*ed.content, { 60.0f, 40.0f })); // the title: the About card
    ASSERT_TRUE (ed.content->aboutOverlay.isVisible());

    for (const bool english : { true, false })
    {
        SCOPED_TRACE (english ? "to English" : "back to Swedish");
        kit::switchLanguage (ed);
        ASSERT_EQ (sprak::engelska(), english);
        auto& content = *ed.content;
        // Asserted through the button text, which only a content built in the new language shows.
        ASSERT_EQ (content.sparkaButton.getButtonText(), english ? "KICK IT" : "SPARKA"); // a new content

        auto& lfo = content.lfoPanel;
        EXPECT_EQ (lfo.shownIndex(), 2);
        EXPECT_EQ (kit::toggledIndex (lfo.lfoButtons), 2);
        EXPECT_EQ (lfo.lfoView.index, 2);
        EXPECT_NEAR (lfo.rateKnob.slider.getValue(), 7.0, 1.0e-3);

        auto& env = content.envPanel;
        EXPECT_EQ (env.shownIndex(), 2);
        EXPECT_EQ (kit::toggledIndex (env.envButtons), 2);
        EXPECT_NEAR (env.sustainKnob.slider.getValue(), 0.25, 1.0e-3);

        EXPECT_TRUE (content.aboutOverlay.isVisible());
        // Every child that is not always on top must lie below the About card in the child order,
        // so the card still covers them after the rebuild.
        for (auto* child : content.getChildren())
            if (! child->isAlwaysOnTop())
                EXPECT_LE (content.getIndexOfChildComponent (child),
                           content.getIndexOfChildComponent (&content.aboutOverlay));
    }

    // A closed card stays closed.
    ed.content->aboutOverlay.mouseDown (kit::mouseAt (ed.content->aboutOverlay, { 5.0f, 5.0f }));
    // A click on the card closes it; the next switch must not reopen it, and the LFO selection
    // still carries over.
    ASSERT_FALSE (ed.content->aboutOverlay.isVisible());
    kit::switchLanguage (ed);
    EXPECT_FALSE (ed.content->aboutOverlay.isVisible());
    EXPECT_EQ (ed.content->lfoPanel.shownIndex(), 2);
}

TEST (LanguageEditorSwitch, AGeneratedSoundsNameReadsInTheActiveLanguageAndIsStoredInSwedish)
{
    LanguageScope scope;
    ASSERT_TRUE (sprak::sparaSprak (false));
    SlingrevProcessor processor;
    SlingrevEditor ed (processor);

    kit::choose (ed.content->categoryBox, 4); // MATTA
    // The timer callback is run after each step so the sound box takes up what the processor now
    // holds.
    ed.content->timerCallback();
    kit::click (ed.content->wholeDice);
    ed.content->timerCallback();
    const auto stored = processor.presetName;
    // The stored name is in Swedish with a trailing number, and that number is reused in the
    // expectations below.
    ASSERT_TRUE (stored.startsWith ("Slumpat MATTA ")) << stored;
    const auto number = stored.fromLastOccurrenceOf (" ", false, false);
    EXPECT_EQ (ed.content->soundBox.getText(), "Slumpat MATTA " + number);

    kit::switchLanguage (ed);
    ed.content->timerCallback();
    // Only the shown name is translated; the name stored in the processor stays Swedish.
    EXPECT_EQ (ed.content->soundBox.getText(), "Random PAD " + number);
    EXPECT_EQ (processor.presetName, stored);

    // A panel die afterwards marks the sound changed: the mark stays at the end.
    kit::click (ed.content->fxPanel.dice);
    // The change mark "*" follows the number in both the shown and the stored name, and it stays
    // at the end across a switch back to Swedish.
    ed.content->timerCallback();
    EXPECT_EQ (ed.content->soundBox.getText(), "Random PAD " + number + "*");
    EXPECT_EQ (processor.presetName, stored + "*");

    kit::switchLanguage (ed);
    ed.content->timerCallback();
    EXPECT_EQ (ed.content->soundBox.getText(), "Slumpat MATTA " + number + "*");
}

TEST (LanguageEditorSwitch, EveryCategoryWordOfAGeneratedNameIsTranslated)
{
    EditorFixture f;
    f.language.engelska();
    // The English category words in box order; item IDs run from 1 to 8, hence c + 1.
    const char* english[] = { "BASS", "LEAD", "PLUCK", "PAD", "SEQUENCE", "STAB", "MACHINE", "CLONK" };
    for (int c = 0; c < 8; ++c)
    {
        kit::choose (f.content.categoryBox, c + 1);
        f.tick();
        f.click ("wholeDice");
        f.tick();
        const auto number = f.processor.presetName.fromLastOccurrenceOf (" ", false, false);
        // Each generated name reads "Random <word> <number>" once English is active.
        EXPECT_EQ (f.content.soundBox.getText(), juce::String ("Random ") + english[c] + " " + number);
    }
}
} // namespace
