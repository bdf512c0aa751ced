#pragma once

#include "RawValue.h"
#include "panels/Panel.h"
#include "views/WaveView.h"
#include "widgets/ModKnob.h"

class SlingrevProcessor;

// One wavetable oscillator: its on switch, table and warp boxes, its wave view and
// ten dials bound to "a..." (index 0) or "b..." (index 1). The B panel also carries
// the sub and noise dials. Dials stand for modulation destinations where the engine
// has one; they are dimmed while the oscillator is off.
class OscPanel : public Panel
{
public:
    OscPanel (SlingrevProcessor& processor, int index);
    ~OscPanel() override;

    void resized() override;
    void refresh() override;

    int index;
    juce::ToggleButton onButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> onAttachment;
    juce::ComboBox tableBox, warpBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> tableAttachment, warpAttachment;
    WaveView waveView;
    ModKnob posKnob, warpAmtKnob, levelKnob, octKnob, semiKnob, fineKnob, uniKnob, detuneKnob, blendKnob, widthKnob,
        subKnob, noiseKnob;

    // The ten dials of the oscillator itself (not sub and noise), in layout order.
    std::array<ModKnob*, 10> oscKnobs();

private:
    std::array<RawValue, 2> onValues; // "aOn" and "bOn", found once
};
