/*
 * Turns a processor's state into a framed block and back, and builds blocks from hand-written XML
 * text through the frame helpers. Snapshot collects every value a restore can touch: all raw
 * parameter values, the preset index and name, the UI scale, the preset counter and the tree's
 * name property. Tests take a snapshot before and after setStateInformation and compare them, so
 * any field a block can change must appear both in Snapshot and in its operator==.
 */
#pragma once

// Helpers for the state block tests: blocks from processors and from texts, and a
// snapshot of everything a block can change.
#include <string>
#include <vector>

#include "ProcessorFixture.h"
#include "StateBlockFrame.h"

namespace slg4test
{
inline juce::MemoryBlock blockOf (SlingrevProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline juce::String textOf (const juce::MemoryBlock& block) { return stateTextOf (block); }

inline juce::MemoryBlock blockFromText (const juce::String& xmlText) { return framedStateText (xmlText.toStdString()); }

// Everything a state block can change.
struct Snapshot
{
    std::vector<float> values;
    int index;
    juce::String name;
    float scale;
    int counter;
    juce::String treeName;
    bool operator== (const Snapshot& o) const
    {
        return values == o.values && index == o.index && name == o.name && scale == o.scale && counter == o.counter
               && treeName == o.treeName;
    }
};

inline Snapshot snapshot (SlingrevProcessor& p)
{
    // values starts empty and is filled below in getParameters() order, so two snapshots line up
    // element by element only when both processors list their parameters in the same order.
    Snapshot s { {}, p.presetIndex, p.presetName, p.uiScale, p.presetCounter.load(), p.apvts.state["name"].toString() };
    for (auto* param : p.getParameters())
        s.values.push_back (rawValue (p, dynamic_cast<juce::RangedAudioParameter*> (param)->paramID));
    return s;
}

inline float defaultOf (SlingrevProcessor& p, const juce::String& id)
{
    auto* param = p.apvts.getParameter (id);
    // getDefaultValue is normalised to 0..1, and convertFrom0to1 maps it into the same plain range
    // that rawValue reports.
    return param->convertFrom0to1 (param->getDefaultValue());
}

inline std::string bytesOf (const juce::MemoryBlock& block)
{
    // The bytes are copied as they are, zeros included, so two blocks compare equal only when they
    // match byte for byte.
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace slg4test
