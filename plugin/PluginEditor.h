#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AboutOverlay.h"
#include "LanguageButton.h"
#include "LookAndFeel.h"
#include "ParamIds.h"
#include "PluginProcessor.h"
#include "RawValue.h"
#include "panels/EnvPanel.h"
#include "panels/FilterPanel.h"
#include "panels/FxPanel.h"
#include "panels/LfoPanel.h"
#include "panels/ModPanel.h"
#include "panels/OscPanel.h"
#include "panels/Panel.h"
#include "panels/RytmPanel.h"
#include "widgets/DiceButton.h"
#include "widgets/Knob.h"

// The whole user interface in one 1280 x 820 design surface: the header with the sound
// browser, the actions, macro and tempo knobs, clock and size buttons; the eight panels;
// the About card. The editor scales it as one. It polls the processor every 33 ms
// (PluginEditorPoll.cpp); construction and layout in PluginEditorContent.cpp, the
// header's actions in PluginEditorHeader.cpp.
class SlingrevContent
    : public juce::Component
    , public juce::DragAndDropContainer
    , public juce::Timer
    , public CaptionSource
{
public:
    explicit SlingrevContent (SlingrevProcessor& p);
    ~SlingrevContent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The header's own texts: the title, and the captions above the category and
    // sound boxes (the sound's number and the count).
    Caption titleCaption();
    Caption categoryCaption();
    Caption soundCaption();
    std::vector<Caption> captions() override;

    // Selects the current sound's category and refills and selects the sound box,
    // without running the boxes' actions.
    void refreshPresetBoxes();

    // The poll's steps that only concern the header's buttons: undo enabled, the size
    // text, the clock toggle. Run by the constructor before the timer starts.
    void refreshButtons();

    // What the player chose to look at, beyond the sound: the LFO and the envelope the
    // panels show and whether the About card is open. A language switch carries it over
    // into the new content.
    struct Shown
    {
        int lfo = 0;
        int envelope = 0;
        bool about = false;
    };
    Shown shown() const;
    void show (const Shown& s);

    // The hash over the sixteen modulation slots that the poll compares.
    static uint64_t modHash (juce::AudioProcessorValueTreeState& apvts);

    // The window scale that the size button goes to from the scale shown (0 counts as
    // full size): the next of its steps, none above `largestScale` (which is the last
    // step), then back to the first.
    static float nextSizeStep (float shownScale, float largestScale);

    static constexpr int kDesignWidth = 1280;
    static constexpr int kDesignHeight = 820;
    static constexpr int kPollMs = 33;

    SlingrevProcessor& processor;
    SlgLnF lnf;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::ComboBox categoryBox;
    juce::ComboBox soundBox;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton sparkaButton { "SPARKA" };
    juce::TextButton undoButton;
    juce::TextButton clockButton { "KLOCKA" };
    juce::TextButton sizeButton;
    DiceButton wholeDice;
    std::vector<std::vector<int>> categoryLists;
    juce::OwnedArray<Knob> macroKnobs;
    Knob tempoKnob;
    OscPanel oscPanelA { processor, 0 };
    OscPanel oscPanelB { processor, 1 };
    FilterPanel filterPanel { processor };
    RytmPanel rytmPanel { processor };
    LfoPanel lfoPanel { processor };
    ModPanel modPanel { processor };
    EnvPanel envPanel { processor };
    FxPanel fxPanel { processor };
    AboutOverlay aboutOverlay;
    juce::Rectangle<int> titleArea;
    int lastPresetCounter = -1;
    uint64_t lastModHash = 0;

private:
    void wireHeader();
    void showAbout();
    uint64_t currentModHash() const;

    // The sixteen slots' source, destination and amount values, looked up once.
    std::array<RawValue, slg4::pid::kModSlotFields * slg4::pid::kNumModSlots> modSlotValues;
    // The percentage the size button's text was last built for: a quiet tick builds none.
    int sizeTextPercent = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlingrevContent)
};

// The plugin's window: chooses the language and the start size, keeps the aspect ratio
// within its limits and scales the content and the language button as one. The
// processor's uiScale is the scale the player chose (0: fit the display); the window
// shows it as far as it fits, and only the player's own resize or size button changes
// it. A language switch rebuilds the content (byggPanel).
class SlingrevEditor : public juce::AudioProcessorEditor
{
public:
    explicit SlingrevEditor (SlingrevProcessor& p);
    // The window sized for a display with this user area (none: no display).
    SlingrevEditor (SlingrevProcessor& p, std::optional<juce::Rectangle<int>> userArea);
    ~SlingrevEditor() override;

    void resized() override;

    // The scale the window shows: the player's choice as far as it fits, the largest that
    // fits for "fit the display".
    float shownScale() const;

    // The player chose this scale (the size button): it is stored, and the window shows it
    // as far as it fits.
    void chooseScale (float scale);

    // Shows the stored choice when something other than this window changed it (a state
    // restored while the window is open); the choice itself stays. The poll calls it.
    void followStoredScale();

    // Replaces the content with a new one in the current language, showing the LFO, the
    // envelope and the About card the old one showed.
    void byggPanel();

    // The largest scale whose window, with room for its title bar and frame, fits the
    // display's user area: 1 without a display, never below 0.55 nor above 1.
    static float fittingScale (std::optional<juce::Rectangle<int>> userArea);

    // The start scale: the stored one when above 0, else the fitting one; never above
    // the fitting one.
    static float startScale (float storedScale, std::optional<juce::Rectangle<int>> userArea);

    // The scale shown for a stored choice when `largest` is the largest that fits.
    static float scaleShownFor (float storedScale, float largest);

    // The primary display's user area (without menu bar and dock), if there is a display.
    static std::optional<juce::Rectangle<int>> primaryUserArea();

    static constexpr int kMinWidth = 704;
    static constexpr int kMinHeight = 451;
    static constexpr double kAspect = 1280.0 / 820.0;

    SlingrevProcessor& processor;
    // The scale at which the window still fits the display it opened on: the largest
    // the size button and the resize corner go to.
    const float largestScale;
    std::unique_ptr<SlingrevContent> content;
    sprak::Knapp languageButton;

private:
    // Sizes the window for the stored choice; such a resize is not the player's.
    void showStoredChoice();
    void scaleContent();

    // The stored choice the window last showed or took from the player: another value
    // in the processor comes from a restored state.
    float choiceShown = 0.0f;
    // Set while the editor sizes itself, so that resized() does not take it for the player.
    bool sizingItself = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlingrevEditor)
};
