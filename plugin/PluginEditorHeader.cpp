// The header's actions: the sound browser (category box, sound box, "<" and ">"),
// the whole-sound die, "SPARKA", undo, the window size steps and the internal clock.
// The browser and the actions only change the processor; the poll then refreshes the
// boxes and buttons.
#include "PluginEditor.h"

#include "Design.h"
#include "FactoryList.h"
#include "Language.h"
#include "Palette.h"

namespace
{
using design::sv;

// The window scales the size button steps through, in order, as far as the window fits.
constexpr float kSizeSteps[] = { 0.6f, 0.7f, 0.8f, 0.9f, 1.0f };
} // namespace

float SlingrevContent::nextSizeStep (float shownScale, float largestScale)
{
    // A step within 0.01 above the current scale would hardly change the window.
    const float current = shownScale > 0.0f ? shownScale + 0.01f : 1.01f;
    for (const float step : kSizeSteps)
        if (const float fitting = std::min (step, largestScale); fitting > current)
            return fitting;
    return std::min (kSizeSteps[0], largestScale);
}

void SlingrevContent::wireHeader()
{
    categoryBox.onChange = [this]
    {
        const int c = categoryBox.getSelectedId() - 1;
        if (c < 0 || c >= (int) categoryLists.size() || categoryLists[(size_t) c].empty())
            return;
        const auto& list = slg4::factoryList();
        if (list[(size_t) processor.presetIndex].category == c)
            return;
        processor.applyFactory (categoryLists[(size_t) c].front());
    };

    soundBox.onChange = [this]
    {
        const int id = soundBox.getSelectedId();
        if (id < 1)
            return;
        // The current entry again loads it again when the sound playing was changed
        // since (its name no longer is the entry's).
        const auto& entry = slg4::factoryList()[(size_t) (id - 1)];
        if (id - 1 == processor.presetIndex && processor.presetName == sv (entry.name))
            return;
        processor.applyFactory (id - 1);
    };

    prevButton.onClick = [this]
    {
        const int n = (int) slg4::factoryList().size();
        processor.applyFactory ((processor.presetIndex + n - 1) % n);
    };
    nextButton.onClick = [this]
    {
        const int n = (int) slg4::factoryList().size();
        processor.applyFactory ((processor.presetIndex + 1) % n);
    };

    wholeDice.onClick = [this]
    {
        wholeDice.roll();
        repaint();
        processor.applyRandomSound();
    };

    sparkaButton.setTooltip (sprak::tr (sv ("SPARKA: ny r\xc3\xb6relse (LFO, rytm, modulation) men samma grundljud")));
    sparkaButton.setColour (juce::TextButton::buttonColourId, SlgColours::sodiumDk);
    sparkaButton.setColour (juce::TextButton::textColourOffId, SlgColours::ground);
    sparkaButton.onClick = [this]
    {
        repaint();
        processor.sparka();
    };

    undoButton.setButtonText (sprak::tr (sv ("\xc3\x85ngra")));
    undoButton.onClick = [this]
    {
        processor.undo();
        refreshButtons();
    };

    sizeButton.setTooltip (
        sprak::tr (sv ("F\xc3\xb6nstrets storlek. Du kan ocks\xc3\xa5 dra i h\xc3\xb6rnet nere till h\xc3\xb6ger")));
    sizeButton.onClick = [this]
    {
        if (auto* editor = findParentComponentOfClass<SlingrevEditor>())
        {
            // The steps go on from what is shown, and the step shown becomes the player's choice.
            editor->chooseScale (nextSizeStep (editor->shownScale(), editor->largestScale));
            refreshButtons();
        }
    };

    clockButton.setClickingTogglesState (true);
    clockButton.setTooltip (sprak::tr (
        sv ("K\xc3\xb6r den interna klockan, s\xc3\xa5 att LFO och rytm r\xc3\xb6r sig utan v\xc3\xa4rdprogram")));
    clockButton.onClick = [this] { processor.clockRunning.store (clockButton.getToggleState()); };
}
