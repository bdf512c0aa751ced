#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Caption.h"
#include "RawValue.h"

class SlingrevProcessor;

// The oscillator's wavetable as a diagonal stack of frames: ten faint ghost frames
// and, bold in the oscillator's colour, the frame at the current position, with the
// table's name and the position in percent in the top right corner. It reads the
// processor's bank and the oscillator's parameters when it paints; OscPanel owns it
// and asks for a repaint when what it last drew (table, position, on state) is stale.
class WaveView
    : public juce::Component
    , public CaptionSource
{
public:
    WaveView (SlingrevProcessor* processor, int oscIndex);
    ~WaveView() override;

    void paint (juce::Graphics& g) override;

    // Whether the parameters now differ from what the last paint drew: another table,
    // a position more than 0.002 away, or the oscillator switched on or off.
    bool isStale() const;

    // The corner label: the table's name in the active language, two spaces, the
    // position in whole percent and " %". A table outside the name list has no name.
    static juce::String labelText (int table, float pos);

    // The corner label of a table and position, in its place.
    Caption labelCaption (int table, float pos) const;
    std::vector<Caption> captions() override;

    SlingrevProcessor* processor;
    int oscIndex;
    int lastTable = -1; // what the last paint drew; -1 until the first paint
    float lastPos = -1.0f;
    int lastOn = -1; // 1 on, 0 off, -1 until the first paint

private:
    // Table, position and on switch of each oscillator, found once.
    struct OscValues
    {
        RawValue table, pos, on;
    };
    std::array<OscValues, 2> values;
    struct Shown
    {
        int table;
        float pos;
        int on;
    };
    Shown readShown() const;
};
