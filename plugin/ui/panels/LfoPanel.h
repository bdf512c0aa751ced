#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Patch.h"
#include "RawValue.h"
#include "panels/Panel.h"
#include "views/LfoView.h"
#include "widgets/ModKnob.h"
#include "widgets/SourceTile.h"

class SlingrevProcessor;

// "LFO": one of the four LFOs at a time, chosen by the buttons "1" to "4": shape and
// cycle-length boxes, "Synk" and "Omstart", rate, smoothing and the two Euclid knobs,
// all re-bound to "lfo<n>..." of the LFO shown, its preview and its source tile.
// refresh() lets Synk choose between the rate knob and the cycle length and dims the
// Euclid knobs unless the shape is Euklid.
class LfoPanel : public Panel
{
public:
    explicit LfoPanel (SlingrevProcessor& processor);
    ~LfoPanel() override;

    void resized() override;
    void refresh() override;
    int shownIndex() const override { return lfoIndex; }

    // Shows LFO i (0..3): binds every control to its parameters.
    void select (int i);

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    juce::OwnedArray<juce::TextButton> lfoButtons;
    int lfoIndex = 0;
    juce::ComboBox shapeBox, beatsBox;
    std::unique_ptr<ComboBoxAttachment> shapeAttachment, beatsAttachment;
    juce::ToggleButton syncButton, retrigButton;
    std::unique_ptr<ButtonAttachment> syncAttachment, retrigAttachment;
    ModKnob rateKnob, smoothKnob, hitsKnob, stepsKnob;
    LfoView lfoView;
    SourceTile lfoTile;

    static constexpr int kRadioGroup = 77;

private:
    // Each LFO's "Synk" and shape, found once.
    std::array<RawValue, slg4::kNumLfos> syncValues, shapeValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPanel)
};
