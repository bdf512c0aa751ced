#pragma once

#include <array>

#include "Knob.h"
#include "ParamIds.h"
#include "RawValue.h"

class SlingrevProcessor;

// A Knob that stands for one modulation destination (0..15, slg4::ModDst; kNoDst for
// none). Dropping a source tile on it routes that source here through the processor;
// it lights while a tile hovers and draws one ring per slot that routes a source to
// its destination, in that source's colour. With kNoDst it is a plain dial.
class ModKnob
    : public Knob
    , public juce::DragAndDropTarget
{
public:
    ModKnob (SlingrevProcessor* processor, int dst);
    ModKnob (SlingrevProcessor& processor, int dst);
    ~ModKnob() override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // The destination of a plain dial, which takes no modulation.
    static constexpr int kNoDst = -1;

    SlingrevProcessor* processor; // not owned
    int dst;
    bool hover = false;

private:
    // Every slot's source, destination and amount, found once: the rings read them on each paint.
    struct Slot
    {
        RawValue src, dst, amt;
    };
    std::array<Slot, slg4::pid::kNumModSlots> slotValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModKnob)
};
