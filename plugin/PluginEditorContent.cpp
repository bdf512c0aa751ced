// The content: builds the header, the eight panels and the About card, paints the
// background, title and header captions, and lays everything out from the one table
// below. The header's actions are in PluginEditorHeader.cpp, the poll in
// PluginEditorPoll.cpp.
#include "PluginEditor.h"

#include "Design.h"
#include "FactoryList.h"
#include "FontOptions.h"
#include "Language.h"
#include "Palette.h"
#include "ParamIds.h"

namespace
{
using design::Box;
using design::sv;

// Every position of the content, in design units.
constexpr Box kTitle { 12, 12, 190, 62 };
constexpr int kTitleTextCut = 16; // the title's text leaves the area's bottom free
constexpr Box kCategoryBox { 212, 34, 110, 28 };
constexpr Box kSoundBox { 328, 34, 230, 28 };
constexpr Box kPrev { 562, 34, 28, 28 };
constexpr Box kNext { 593, 34, 28, 28 };
constexpr Box kWholeDice { 633, 34, 86, 28 };
constexpr Box kSparka { 725, 34, 92, 28 };
constexpr Box kUndo { 823, 34, 64, 28 };
constexpr Box kFirstMacro { 901, 12, 56, 62 }; // the next three follow without gaps
constexpr Box kTempo { 1129, 12, 56, 62 };
constexpr Box kClock { 1187, 16, 72, 26 };
constexpr Box kSize { 1187, 46, 72, 22 };
constexpr Box kOscA { 12, 82, 444, 300 };
constexpr Box kOscB { 464, 82, 444, 300 };
constexpr Box kFilter { 916, 82, 352, 300 };
constexpr Box kRytm { 12, 390, 720, 170 };
constexpr Box kLfo { 740, 390, 528, 170 };
constexpr Box kMod { 12, 568, 640, 240 };
constexpr Box kEnv { 660, 568, 330, 240 };
constexpr Box kFx { 998, 568, 270, 240 };
constexpr int kCaptionRise = 14; // header captions sit this far above their box
constexpr int kCaptionHeight = 12;
} // namespace

// Order matters here: the mod-slot values, category lists and box items must exist before
// refreshPresetBoxes and refreshButtons read them, setSize lays everything out through resized,
// and the poll timer starts only once all of it is built.
SlingrevContent::SlingrevContent (SlingrevProcessor& p)
    : processor (p),
      wholeDice (sprak::tr ("Slumpa ett helt nytt ljud"), "ALLT"),
      aboutOverlay ("SLINGREV", sprak::tr (sv ("Wavetable-synt \xc2\xb7 1000 ljud")) + sv (" \xc2\xb7 v4.1"))
{
    setLookAndFeel (&lnf);

    for (int n = 1; n <= slg4::pid::kNumModSlots; ++n)
    {
        const auto& m = slg4::pid::mod (n);
        // Slot n's source, destination and amount take index kModSlotFields * (n - 1) and the two
        // after it, so slot 1 starts at 0; each value is looked up once here.
        const auto first = (size_t) (slg4::pid::kModSlotFields * (n - 1));
        modSlotValues[first] = RawValue (&processor.apvts, m.src);
        modSlotValues[first + 1] = RawValue (&processor.apvts, m.dst);
        modSlotValues[first + 2] = RawValue (&processor.apvts, m.amt);
    }

    // One list per category, each holding factory-list indices in ascending order; a category
    // outside the range is clamped into the first or last list, so a sound with category -1 lands
    // in list 0.
    categoryLists.assign (slg4::kFactoryCategories, {});
    const auto& list = slg4::factoryList();
    for (int i = 0; i < (int) list.size(); ++i)
        categoryLists[(size_t) juce::jlimit (0, slg4::kFactoryCategories - 1, list[(size_t) i].category)].push_back (i);

    // Item ids are the category plus one, since a JUCE combo box does not accept id 0, which it
    // uses for no selection.
    for (int c = 0; c < slg4::kFactoryCategories; ++c)
        categoryBox.addItem (slg4::kCategoryNames[c], c + 1);

    wireHeader();

    // Ids for tests and tools that look controls up (the end-to-end script, the fixture).
    for (auto [c, id] : { std::pair<juce::Component*, const char*> { &categoryBox, "categoryBox" },
                          { &soundBox, "soundBox" },
                          { &prevButton, "prevButton" },
                          { &nextButton, "nextButton" },
                          { &sparkaButton, "sparkaButton" },
                          { &undoButton, "undoButton" },
                          { &clockButton, "clockButton" },
                          { &sizeButton, "sizeButton" },
                          { &wholeDice, "wholeDice" },
                          { &tempoKnob, "tempoKnob" },
                          { &aboutOverlay, "aboutOverlay" },
                          { &oscPanelA, "oscPanelA" },
                          { &oscPanelB, "oscPanelB" },
                          { &filterPanel, "filterPanel" },
                          { &rytmPanel, "rytmPanel" },
                          { &lfoPanel, "lfoPanel" },
                          { &modPanel, "modPanel" },
                          { &envPanel, "envPanel" },
                          { &fxPanel, "fxPanel" } })
        c->setComponentID (id);

    for (auto* c :
         std::initializer_list<juce::Component*> { &categoryBox, &soundBox, &prevButton, &nextButton, &sparkaButton,
                                                   &undoButton, &clockButton, &sizeButton, &wholeDice })
        addAndMakeVisible (c);

    for (int n = 1; n <= slg4::pid::kNumMacros; ++n)
    {
        // The owned array keeps the knobs alive as long as the content; their ids run macro1,
        // macro2 and on, and resized places them in creation order.
        auto* knob = macroKnobs.add (new Knob());
        knob->setComponentID ("macro" + juce::String (n));
        addAndMakeVisible (knob);
        knob->attach (processor.apvts, slg4::pid::mac (n), "Makro " + juce::String (n));
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, SlgColours::macro);
    }
    addAndMakeVisible (tempoKnob);
    tempoKnob.attach (processor.apvts, slg4::pid::bpm, "Tempo");
    tempoKnob.slider.setColour (juce::Slider::rotarySliderFillColourId, SlgColours::concrete);

    for (auto* panel : std::initializer_list<juce::Component*> { &oscPanelA, &oscPanelB, &filterPanel, &rytmPanel,
                                                                 &lfoPanel, &modPanel, &envPanel, &fxPanel })
        addAndMakeVisible (panel);
    addChildComponent (aboutOverlay);

    // Sizing from empty to the design surface runs resized, which places every box from the table.
    setSize (kDesignWidth, kDesignHeight);
    refreshPresetBoxes();
    // The buttons show the processor's state from the first moment, not after a tick.
    refreshButtons();
    // The timer starts last, so no tick runs against a half-built content.
    startTimer (kPollMs);
}

SlingrevContent::~SlingrevContent()
{
    // The timer stops first so no tick lands during destruction; the look and feel is detached
    // because lnf is a member destroyed together with this component.
    stopTimer();
    setLookAndFeel (nullptr);
}

namespace
{
Caption captionAbove (const juce::String& text, juce::Rectangle<int> box)
{
    // The caption's room has the box's x and width and sits kCaptionRise above it: for the
    // category box at y 34 it spans y 20 to 32, two units clear of the box.
    const juce::Rectangle<int> room (box.getX(), box.getY() - kCaptionRise, box.getWidth(), kCaptionHeight);
    return Caption::fitted (text, juce::FontOptions (9.5f), room.toFloat(), juce::Justification::centredLeft);
}
} // namespace

Caption SlingrevContent::titleCaption()
{
    // The title is fitted into the area minus its bottom 16 units, y 12 to 58, leaving room below
    // for the language button the editor places at y 59.
    return Caption::fitted ("SLINGREV", juce::FontOptions (34.0f, juce::Font::bold).withHorizontalScale (0.82f),
                            titleArea.withTrimmedBottom (kTitleTextCut).toFloat(), juce::Justification::centredLeft);
}

Caption SlingrevContent::categoryCaption() { return captionAbove (sprak::tr ("KATEGORI"), categoryBox.getBounds()); }

Caption SlingrevContent::soundCaption()
{
    const auto count = (int) slg4::factoryList().size();
    // The number shown is one-based: presetIndex 4 in a list of 200 sounds reads 5 / 200.
    return captionAbove (sprak::tr (sv ("LJUD  \xc2\xb7  ")) + juce::String (processor.presetIndex + 1) + " / "
                             + juce::String (count),
                         soundBox.getBounds());
}

std::vector<Caption> SlingrevContent::captions() { return { titleCaption(), categoryCaption(), soundCaption() }; }

void SlingrevContent::paint (juce::Graphics& g)
{
    // Captions are rebuilt on each paint from the current bounds and language, so nothing painted
    // is cached.
    g.fillAll (SlgColours::ground);

    g.setColour (SlgColours::sodium);
    titleCaption().draw (g);

    g.setColour (SlgColours::muted);
    categoryCaption().draw (g);
    soundCaption().draw (g);
}

void SlingrevContent::resized()
{
    // The title area is only known after the first layout; before that it is empty and mouseDown
    // finds no hit.
    titleArea = kTitle;
    categoryBox.setBounds (kCategoryBox);
    soundBox.setBounds (kSoundBox);
    prevButton.setBounds (kPrev);
    nextButton.setBounds (kNext);
    wholeDice.setBounds (kWholeDice);
    sparkaButton.setBounds (kSparka);
    undoButton.setBounds (kUndo);
    juce::Rectangle<int> macro = kFirstMacro;
    for (auto* knob : macroKnobs)
    {
        knob->setBounds (macro);
        // Each knob moves right by its own width, 56 units, so the second macro sits at x 957 and
        // the third at 1013.
        macro.translate (macro.getWidth(), 0);
    }
    tempoKnob.setBounds (kTempo);
    clockButton.setBounds (kClock);
    sizeButton.setBounds (kSize);

    oscPanelA.setBounds (kOscA);
    oscPanelB.setBounds (kOscB);
    filterPanel.setBounds (kFilter);
    rytmPanel.setBounds (kRytm);
    lfoPanel.setBounds (kLfo);
    modPanel.setBounds (kMod);
    envPanel.setBounds (kEnv);
    fxPanel.setBounds (kFx);
    // The overlay spans the whole content so, when visible, it covers the header and all panels.
    aboutOverlay.setBounds (getLocalBounds());
}

void SlingrevContent::mouseDown (const juce::MouseEvent& e)
{
    // Only clicks that reach the content itself arrive here; those inside the title open the About
    // card.
    if (titleArea.contains (e.getPosition()))
        showAbout();
}

void SlingrevContent::showAbout()
{
    aboutOverlay.setVisible (true);
    aboutOverlay.toFront (false);
}

SlingrevContent::Shown SlingrevContent::shown() const
{
    return { lfoPanel.lfoIndex, envPanel.envIndex, aboutOverlay.isVisible() };
}

void SlingrevContent::show (const Shown& s)
{
    // The About card is only opened here, never closed, since a new content starts with it hidden.
    lfoPanel.select (s.lfo);
    envPanel.select (s.envelope);
    if (s.about)
        showAbout();
}
