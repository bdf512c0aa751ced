/*
 * A Knob that accepts dragged source tiles and draws modulation rings. The constructor finds every
 * slot's source, destination and amount once. A drop hands the parsed source to the processor's
 * addModRoute. paintOverChildren reads the slots on each paint and draws one arc for each slot
 * aimed at this destination, plus a highlight while a tile hovers.
 */
#include "ModKnob.h"

#include "Palette.h"
#include "ParamIds.h"
#include "PluginProcessor.h"
#include "SourceDrag.h"

namespace
{
// These match Knob's rotary range, so the rings line up with the dial.
constexpr float kStart = 1.25f * juce::MathConstants<float>::pi;
constexpr float kTravel = 1.5f * juce::MathConstants<float>::pi;
} // namespace

ModKnob::ModKnob (SlingrevProcessor* p, int destination)
    : processor (p),
      dst (destination)
{
    auto* apvts = p != nullptr ? &p->apvts : nullptr;
    for (int n = 1; n <= slg4::pid::kNumModSlots; ++n)
    {
        const auto& ids = slg4::pid::mod (n);
        slotValues[(size_t) (n - 1)] = { RawValue (apvts, ids.src), RawValue (apvts, ids.dst),
                                         RawValue (apvts, ids.amt) };
    }
}

ModKnob::ModKnob (SlingrevProcessor& p, int destination)
    : ModKnob (&p, destination)
{
}

ModKnob::~ModKnob() = default;

void ModKnob::resized()
{
    // 4 units in from a plain knob's dial on every side, room for the rings.
    slider.setBounds (4, 4, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight(), kTextBand + 8) - (kTextBand + 8));
}

bool ModKnob::isInterestedInDragSource (const SourceDetails& details)
{
    return dst >= 0 && sourcedrag::isSource (details.description.toString());
}

void ModKnob::itemDragEnter (const SourceDetails&)
{
    hover = true;
    repaint();
}

void ModKnob::itemDragExit (const SourceDetails&)
{
    hover = false;
    repaint();
}

void ModKnob::itemDropped (const SourceDetails& details)
{
    hover = false;

    const int source = sourcedrag::sourceOf (details.description.toString());
    if (processor != nullptr && dst >= 0 && source >= 0)
        processor->addModRoute (source, dst);

    repaint();
    // The whole editor repaints too, not only this knob.
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        editor->repaint();
}

void ModKnob::paintOverChildren (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) juce::jmax (getHeight() - kTextBand, 0);
    const float d = juce::jmin (w, h);
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;

    if (hover)
    {
        g.setColour (SlgColours::cold.withAlpha ((juce::uint8) 0x40));
        g.fillEllipse (cx - d * 0.5f, cy - d * 0.5f, d, d);
        const float outline = juce::jmax (d - 2.0f, 0.0f);
        g.setColour (SlgColours::cold);
        g.drawEllipse (cx - outline * 0.5f, cy - outline * 0.5f, outline, outline, 1.5f);
    }

    if (dst < 0 || processor == nullptr)
        return;

    const float p = (float) slider.valueToProportionOfLength (slider.getValue());
    const float r0 = d * 0.5f - 1.5f;
    const juce::PathStrokeType stroke (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    int rings = 0;

    for (const auto& slot : slotValues)
    {
        const int s = (int) slot.src.load();
        // A source of 0 marks an unused slot.
        if (s == 0 || (int) slot.dst.load() != dst)
            continue;

        // The arc runs from the dial's position to that position plus half the amount: p = 0.4
        // with amount 0.5 gives 0.4..0.65.
        const float e = juce::jlimit (0.0f, 1.0f, p + 0.5f * slot.amt.load());
        // Each ring sits 2.5 units further in, and the third and later rings share the innermost
        // radius.
        const float r = r0 - 2.5f * (float) juce::jmin (rings, 2);
        const auto colour = SlgColours::sourceColour (s);

        juce::Path arc;
        arc.addCentredArc (cx, cy, r, r, 0.0f, kStart + kTravel * juce::jmin (p, e),
                           kStart + kTravel * juce::jmax (p, e), true);
        g.setColour (colour);
        g.strokePath (arc, stroke);

        const float theta = kStart + kTravel * e;
        // Angles run clockwise from twelve o'clock, as in addCentredArc, so the dot marks the
        // arc's modulated end.
        const float dotX = cx + r * std::sin (theta);
        const float dotY = cy - r * std::cos (theta);
        g.fillEllipse (dotX - 2.2f, dotY - 2.2f, 4.4f, 4.4f);
        ++rings;
    }
}
