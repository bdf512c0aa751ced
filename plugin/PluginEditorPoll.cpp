// The content's 33 ms poll: the editor listens to nothing, it compares. A moved sound
// counter refills the sound boxes, a changed hash over the modulation slots repaints
// the panels with ring-drawing knobs, the panels refresh, the window follows a restored
// scale, and the header buttons follow the processor (undo, size text, clock).
#include "PluginEditor.h"

#include "FactoryList.h"
#include "Language.h"
#include "ParamIds.h"
#include "PatchBinding.h"

namespace
{
// A generated sound's stored name keeps its Swedish words ("Slumpat MATTA 123"); what the
// sound box shows has the prefix and the category word after it in the active language.
juce::String shownName (const juce::String& storedName)
{
    auto words = juce::StringArray::fromTokens (storedName, " ", "");
    if (words.size() < 2 || words[0] != slg4::kGeneratedNamePrefix)
        return storedName;
    words.set (0, sprak::tr (words[0]));
    words.set (1, sprak::tr (words[1]));
    return words.joinIntoString (" ");
}

using slg4::binding::truncated;

// h = h * 131 + src * 1000003 + dst * 7919 + int(amt * 1000) over the sixteen slots.
// Unsigned arithmetic: the hash wraps by design, and only unsigned wrapping is defined.
template <typename Raw>
uint64_t hashSlots (Raw&& raw)
{
    uint64_t h = 0;
    for (int n = 0; n < slg4::pid::kNumModSlots; ++n)
    {
        const int first = slg4::pid::kModSlotFields * n;
        const float amt = raw (first + 2) * 1000.0f;
        h = h * 131u + (uint64_t) truncated (raw (first)) * 1000003u + (uint64_t) truncated (raw (first + 1)) * 7919u
            + (uint64_t) truncated (amt);
    }
    return h;
}
} // namespace

uint64_t SlingrevContent::modHash (juce::AudioProcessorValueTreeState& apvts)
{
    return hashSlots (
        [&apvts] (int i)
        {
            const int field = i % slg4::pid::kModSlotFields;
            const auto& m = slg4::pid::mod (i / slg4::pid::kModSlotFields + 1);
            return RawValue (&apvts, field == 0 ? m.src : (field == 1 ? m.dst : m.amt)).load();
        });
}

uint64_t SlingrevContent::currentModHash() const
{
    return hashSlots ([this] (int i) { return modSlotValues[(size_t) i].load(); });
}

void SlingrevContent::timerCallback()
{
    const int counter = processor.presetCounter.load();
    if (counter != lastPresetCounter)
    {
        lastPresetCounter = counter;
        refreshPresetBoxes();
        repaint();
    }

    const auto hash = currentModHash();
    if (hash != lastModHash)
    {
        lastModHash = hash;
        for (auto* panel : std::initializer_list<juce::Component*> { &oscPanelA, &oscPanelB, &filterPanel, &fxPanel })
            panel->repaint();
    }

    for (auto* panel : std::initializer_list<Panel*> { &oscPanelA, &oscPanelB, &filterPanel, &rytmPanel, &lfoPanel,
                                                       &modPanel, &envPanel })
        panel->refresh();

    // A state restored while the window is open carries the player's choice: the window shows it.
    if (auto* editor = findParentComponentOfClass<SlingrevEditor>())
        editor->followStoredScale();

    refreshButtons();
}

void SlingrevContent::refreshButtons()
{
    undoButton.setEnabled (! processor.history.empty());

    // The text says what the window shows, which on a small display may be less than the choice.
    const auto* editor = findParentComponentOfClass<SlingrevEditor>();
    const float scale =
        editor != nullptr ? editor->shownScale() : SlingrevEditor::scaleShownFor (processor.uiScale, 1.0f);
    const int percent = juce::roundToInt (100.0f * scale);
    if (percent != sizeTextPercent)
    {
        sizeTextPercent = percent;
        const auto sizeText = juce::String (percent) + " %";
        if (sizeButton.getButtonText() != sizeText)
            sizeButton.setButtonText (sizeText);
    }

    const bool running = processor.clockRunning.load();
    if (! processor.hostPlaying.load() && clockButton.getToggleState() != running)
        clockButton.setToggleState (running, juce::dontSendNotification);
}

void SlingrevContent::refreshPresetBoxes()
{
    const auto& list = slg4::factoryList();
    const int index = juce::jlimit (0, (int) list.size() - 1, processor.presetIndex);
    const int category = juce::jlimit (0, (int) categoryLists.size() - 1, list[(size_t) index].category);

    categoryBox.setSelectedId (category + 1, juce::dontSendNotification);

    soundBox.clear (juce::dontSendNotification);
    int position = 1;
    for (const int j : categoryLists[(size_t) category])
        soundBox.addItem (juce::String (position++).paddedLeft ('0', 3) + "  "
                              + juce::String::fromUTF8 (list[(size_t) j].name),
                          j + 1);

    // A changed or generated sound shows its own name, when it has one the header can show;
    // any other sound shows its entry.
    const auto& name = processor.presetName;
    if (SlingrevProcessor::isShowableName (name)
        && (name.endsWith ("*") || name.startsWith (slg4::kGeneratedNamePrefix)))
        soundBox.setText (shownName (name), juce::dontSendNotification);
    else
        soundBox.setSelectedId (index + 1, juce::dontSendNotification);
}
