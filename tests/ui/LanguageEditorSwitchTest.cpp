// The switch through a real editor: many clicks before the rebuilds run leave one window
// in one language, the one the file holds.
#include "EditorFixture.h"
#include "Language.h"
#include "LanguageTestSupport.h"

#include <gtest/gtest.h>

namespace
{
int antalInnehall (SlingrevEditor& ed)
{
    int n = 0;
    for (auto* c : ed.getChildren())
        n += dynamic_cast<SlingrevContent*> (c) != nullptr ? 1 : 0;
    return n;
}

TEST (LanguageEditorSwitch, ManyClicksBeforeTheRebuildsLeaveOneConsistentWindow)
{
    LanguageScope scope;
    ASSERT_TRUE (sprak::sparaSprak (false));
    SlingrevProcessor processor;
    SlingrevEditor ed (processor);
    ASSERT_FALSE (sprak::engelska());

    for (const int klick : { 50, 51 })
    {
        SCOPED_TRACE (klick);
        const bool fore = sprak::engelska();
        for (int i = 0; i < klick; ++i)
            ed.languageButton.triggerClick(); // each click is delivered as a message
        EditorFixture::pump (400);

        const bool efter = klick % 2 == 0 ? fore : ! fore;
        EXPECT_EQ (sprak::engelska(), efter);
        EXPECT_EQ (sprak::lasSprak(), efter ? "en" : "sv");
        ASSERT_NE (ed.content, nullptr);
        EXPECT_EQ (antalInnehall (ed), 1);
        // The button in front of the content (the window's resize corner may lie above both).
        EXPECT_GT (ed.getIndexOfChildComponent (&ed.languageButton), ed.getIndexOfChildComponent (ed.content.get()));
        EXPECT_EQ (ed.content->sparkaButton.getButtonText(), efter ? "KICK IT" : "SPARKA");
        EXPECT_EQ (ed.content->undoButton.getButtonText(), efter ? juce::String ("Undo") : sprak::test::u8 ("Ångra"));
    }
}
} // namespace
