#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Caption.h"

// A small tile that stands for one modulation source (engine index 0..17) in its
// colour; dragging it onto a ModKnob routes the source to that knob. The drag's
// description is SourceDrag.h's. The LFO panel re-points its tile by
// assigning `index` and repainting.
class SourceTile
    : public juce::Component
    , public juce::SettableTooltipClient
    , public CaptionSource
{
public:
    explicit SourceTile (int index);
    ~SourceTile() override;

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The source's name, right of the dot.
    Caption nameCaption();
    std::vector<Caption> captions() override;

    int index;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceTile)
};
