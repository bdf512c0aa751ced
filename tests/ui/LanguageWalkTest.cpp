// The retranslation walk over a finished component tree.
#include "EditorTestKit.h"
#include "LanguageTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using namespace sprak::test;

namespace
{
// Counts change callbacks from the box and the label it listens to; the walk is expected to leave
// it at 0, so translating must not notify listeners.
struct Raknare
    : juce::ComboBox::Listener
    , juce::Label::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++andringar; }
    void labelTextChanged (juce::Label*) override { ++andringar; }
    int andringar = 0;
};

// A small tree: header row with buttons and a box, a nested panel with a label,
// a box whose shown text is free, an empty box and a slider with a tooltip.
struct Trad
{
    // The label, two boxes and the slider sit three levels below rot, under panel and inre, so
    // only a recursive walk reaches them.
    Trad()
    {
        rot.addAndMakeVisible (knapp);
        rot.addAndMakeVisible (typer);
        rot.addAndMakeVisible (panel);
        panel.addAndMakeVisible (inre);
        inre.addAndMakeVisible (etikett);
        inre.addAndMakeVisible (fri);
        inre.addAndMakeVisible (tom);
        inre.addAndMakeVisible (ratt);

        knapp.setButtonText (u8 ("  På "));
        knapp.setTooltip (u8 ("SPARKA: ny rörelse (LFO, rytm, modulation) men samma grundljud"));

        typer.addItem (u8 ("Sinus"), 11);
        typer.addItem (u8 ("Triangel"), 12);
        // The test expects getNumItems() to report 4 around this heading, with ids 11, 12, 14 and
        // 15.
        typer.addSectionHeading ("LFO");
        typer.addItem (u8 ("Såg"), 14);
        typer.addItem ("S&H", 15);
        // Selections and texts are set without notification, so the counters start at 0 and any
        // later count comes from the walk.
        typer.setSelectedId (14, juce::dontSendNotification);
        typer.setTextWhenNothingSelected (u8 ("Ingen"));
        typer.onChange = [this] { ++onChange; };
        typer.addListener (&raknare);

        etikett.setText (u8 ("Ångra"), juce::dontSendNotification);
        etikett.setTooltip (u8 ("Tar bort all modulation"));
        etikett.addListener (&raknare);

        fri.addItem (u8 ("Kör"), 1);
        fri.addItem (u8 ("Böj"), 2);
        // Matches no item, so nothing is selected and the text is shown as typed; the walk must
        // still translate it while the selected id stays 0.
        fri.setText (u8 ("Slumpat"), juce::dontSendNotification);
        fri.onChange = [this] { ++onChange; };

        tom.setTextWhenNothingSelected (u8 ("Ingen"));
        // The leading spaces here check that the box's placeholder keeps its spacing through
        // translation.
        tom.setTextWhenNoChoicesAvailable (u8 ("  Ingen"));
        tom.setText (u8 ("Ingen"), juce::dontSendNotification);

        ratt.setTooltip (u8 ("Dra till en ratt för att modulera den"));
        ratt.setRange (0.0, 10.0, 1.0);
        ratt.setValue (3.0, juce::dontSendNotification);
    }

    // Snapshot of every text the walk may touch, plus item ids and selections, so a before/after
    // compare also catches reordered or reselected items; the slider's value text shows number
    // formatting is left alone.
    juce::StringArray texter()
    {
        juce::StringArray t;
        t.add (knapp.getButtonText());
        t.add (knapp.getTooltip());
        for (auto* c : { &typer, &fri, &tom })
        {
            for (int i = 0; i < c->getNumItems(); ++i)
                t.add (juce::String (c->getItemId (i)) + "=" + c->getItemText (i));
            t.add (c->getText());
            t.add (juce::String (c->getSelectedId()));
            t.add (c->getTextWhenNothingSelected());
            t.add (c->getTextWhenNoChoicesAvailable());
        }
        t.add (etikett.getText());
        t.add (etikett.getTooltip());
        t.add (ratt.getTooltip());
        t.add (ratt.getTextFromValue (ratt.getValue()));
        return t;
    }

    juce::Component rot, panel, inre;
    juce::TextButton knapp;
    juce::ComboBox typer, fri, tom;
    juce::Label etikett;
    juce::Slider ratt { juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft };
    Raknare raknare;
    int onChange = 0;
};

TEST (LanguageWalk, SwedishChangesNothing)
{
    LanguageScope vakt;
    Trad t;
    const auto fore = t.texter();
    for (const bool laddat : { true, false })
    {
        sprak::laddat() = laddat;
        sprak::lage() = ! laddat; // Swedish chosen, or English chosen but not loaded
        sprak::oversattAllt (t.rot);
        EXPECT_EQ (t.texter(), fore);
    }
}

TEST (LanguageWalk, EnglishTranslatesEveryStandardWidgetText)
{
    LanguageScope vakt;
    vakt.engelska();
    Trad t;
    sprak::oversattAllt (t.rot);
    // Pumped before counting, so any change message the walk queued for asynchronous delivery
    // would have arrived and shown in onChange or andringar.
    kit::pump (20);

    EXPECT_EQ (t.knapp.getButtonText(), "  On ");
    EXPECT_EQ (t.knapp.getTooltip(), "KICK IT: new movement (LFO, rhythm, modulation) but the same base sound");

    // Items in English, ids and order kept, the same item selected, no notification.
    ASSERT_EQ (t.typer.getNumItems(), 4);
    const int ids[] = { 11, 12, 14, 15 };
    // S&H has no row and stays as it is, while Sinus, Triangel and Såg come from the table.
    const char* texter[] = { "Sine", "Triangle", "Saw", "S&H" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (t.typer.getItemId (i), ids[i]);
        EXPECT_EQ (t.typer.getItemText (i), texter[i]);
    }
    EXPECT_EQ (t.typer.getSelectedId(), 14);
    EXPECT_EQ (t.typer.getText(), "Saw");
    EXPECT_EQ (t.typer.getTextWhenNothingSelected(), "None");
    EXPECT_EQ (t.onChange, 0);
    EXPECT_EQ (t.raknare.andringar, 0);

    // Grandchildren are reached.
    EXPECT_EQ (t.etikett.getText(), "Undo");
    EXPECT_EQ (t.etikett.getTooltip(), "Removes all modulation");
    EXPECT_EQ (t.ratt.getTooltip(), "Drag onto a knob to modulate it");
    EXPECT_EQ (t.ratt.getTextFromValue (t.ratt.getValue()), "3");

    // A free text matching no item: translated, still nothing selected.
    EXPECT_EQ (t.fri.getItemText (0), "Choir");
    EXPECT_EQ (t.fri.getItemText (1), "Bend");
    EXPECT_EQ (t.fri.getSelectedId(), 0);
    EXPECT_EQ (t.fri.getText(), "Random");

    // A box without items: placeholders and shown text, spacing kept.
    EXPECT_EQ (t.tom.getTextWhenNothingSelected(), "None");
    EXPECT_EQ (t.tom.getTextWhenNoChoicesAvailable(), "  None");
    EXPECT_EQ (t.tom.getText(), "None");
}

TEST (LanguageWalk, TwiceIsTheSameAsOnce)
{
    LanguageScope vakt;
    vakt.engelska();
    Trad t;
    sprak::oversattAllt (t.rot);
    const auto enGang = t.texter();
    // A second walk sees English texts, which tr returns unchanged, so nothing moves and no change
    // is reported.
    sprak::oversattAllt (t.rot);
    EXPECT_EQ (t.texter(), enGang);
    EXPECT_EQ (t.onChange, 0);
}

TEST (LanguageWalk, SelectionByAnAttachedParameterSurvives)
{
    // A box bound to a choice parameter keeps its selection and writes nothing back.
    LanguageScope vakt;
    vakt.engelska();
    juce::AudioParameterChoice val ({ "shape", 1 }, "Shape", { "Sinus", "Triangel", "Fyrkant" }, 2);
    juce::ComboBox box;
    // Item ids start at 1, so the parameter's index 2 shows as id 3.
    box.addItemList ({ "Sinus", "Triangel", "Fyrkant" }, 1);
    juce::ComboBoxParameterAttachment bindning (val, box);
    ASSERT_EQ (box.getSelectedId(), 3);

    sprak::oversattAllt (box);
    kit::pump (20);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getText(), "Square");
    // The index is still 2, so nothing the walk did was written back through the attachment.
    EXPECT_EQ (val.getIndex(), 2);
}
} // namespace
