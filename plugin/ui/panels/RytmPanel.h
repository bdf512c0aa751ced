#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/Panel.h"
#include "views/LaneView.h"
#include "widgets/BarField.h"
#include "widgets/DiceButton.h"
#include "widgets/ModKnob.h"
#include "widgets/SourceTile.h"

class SlingrevProcessor;

// "FILTERRYTM": the three rhythm lanes, one row each (source tile, on switch, lane
// view, steps, hits and rotation bars, rate box, decay bar) bound to "eu<n>...", and
// at the right the "MAGI" knob with its own die, which rolls magi and the rotations.
// Column headings stand over the first lane.
class RytmPanel : public Panel
{
public:
    explicit RytmPanel (SlingrevProcessor& processor);
    ~RytmPanel() override;

    void paintOverChildren (juce::Graphics& g) override;

    // The column headings over the first lane, drawn over the children.
    std::vector<Caption> headingCaptions();
    std::vector<Caption> captions() override;
    void resized() override;
    void refresh() override;

    // The magi die's action: a new face, magi in 0.25 .. below 0.9 and a rotation
    // below each lane's step count.
    void rollMagi();

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    juce::OwnedArray<juce::ToggleButton> onButtons;
    juce::OwnedArray<ButtonAttachment> onAttachments;
    juce::OwnedArray<LaneView> laneViews;
    juce::OwnedArray<BarField> stepsBars, hitsBars, rotBars, decayBars;
    juce::OwnedArray<juce::ComboBox> rateBoxes;
    juce::OwnedArray<ComboBoxAttachment> rateAttachments;
    juce::OwnedArray<SourceTile> tiles;
    ModKnob magiKnob;
    DiceButton magiDice;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RytmPanel)
};
