#pragma once

#include "RawValue.h"
#include "panels/Panel.h"
#include "widgets/ModKnob.h"

class SlingrevProcessor;

// The voice filter: on switch, a button per character (the lit one mirrors "filter"),
// the response curve drawn over the children, and six dials (cutoff, resonance and
// drive are modulation targets). The curve's formula lives in views/FilterCurve.
class FilterPanel : public Panel
{
public:
    explicit FilterPanel (SlingrevProcessor& processor);
    ~FilterPanel() override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void refresh() override;

    juce::ToggleButton onButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> onAttachment;
    juce::OwnedArray<juce::TextButton> typeButtons;
    ModKnob cutoffKnob, resKnob, driveKnob, keytrackKnob, fenvAmtKnob, warmthKnob;
    juce::Rectangle<int> curveArea;

private:
    void repaintCurve();

    // What the curve last showed of the switch and the type, so a change of either
    // from anywhere repaints the curve at the next refresh.
    int lastOn = -1, lastType = -1;
    // "filter", "filterOn" and the three the curve shows, found once: the poll and the paint read them.
    RawValue typeValue, onValue, cutoffValue, resValue, driveValue;
};
