/*
 * Builds one wavetable-oscillator panel for index 0 (A) or 1 (B). The constructor binds the on
 * switch, the table and warp boxes and ten dials to that oscillator's parameters, and gives each
 * dial the modulation destination that dst() picks for A or B. Only panel B attaches and shows the
 * sub and noise dials. resized() stacks the boxes, the wave view and two rows of six dials.
 * refresh() repaints the wave view only when it reports itself stale and dims the ten oscillator
 * dials while the oscillator's on value is 0.5 or below.
 */
#include "panels/OscPanel.h"

#include "Design.h"
#include "Language.h"
#include "Names.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "PluginProcessor.h"

// Oscillator A (index 0) and B (index 1): on switch, table and warp boxes, wave view,
// ten dials of the oscillator and, on B only, the sub and noise dials.
namespace
{
using design::Box;
using design::sv;

// Every position of the panel, in design units relative to the panel.
constexpr Box kOnSwitch { 78, 7, 50, 22 };
constexpr int kAreaTop = 36; // the working area below the title row
constexpr int kBoxRowH = 24, kTableBoxW = 140, kBoxGap = 8, kWarpBoxW = 120;
constexpr int kWaveGap = 6, kWaveH = 82;
constexpr int kKnobGap = 4, kKnobRowH = 74, kColumns = 6;

constexpr float kDimmed = 0.45f;

// Picks the destination by oscillator: index 0 gives forA, any other index forB.
int dst (int index, slg4::ModDst forA, slg4::ModDst forB) { return index == 0 ? (int) forA : (int) forB; }
} // namespace

OscPanel::OscPanel (SlingrevProcessor& p, int i)
    : Panel (p, i == 0 ? "OSC A" : "OSC B", i == 0 ? slg4::Section::oscA : slg4::Section::oscB),
      index (i),
      waveView (processor, i),
      posKnob (processor, dst (i, slg4::dstAPos, slg4::dstBPos)),
      warpAmtKnob (processor, dst (i, slg4::dstAWarp, slg4::dstBWarp)),
      levelKnob (processor, dst (i, slg4::dstALevel, slg4::dstBLevel)),
      octKnob (processor, ModKnob::kNoDst),
      semiKnob (processor, dst (i, slg4::dstAPitch, slg4::dstBPitch)),
      fineKnob (processor, i == 0 ? (int) slg4::dstFine : ModKnob::kNoDst),
      uniKnob (processor, ModKnob::kNoDst),
      detuneKnob (processor, ModKnob::kNoDst),
      blendKnob (processor, ModKnob::kNoDst),
      widthKnob (processor, ModKnob::kNoDst),
      subKnob (processor, slg4::dstSub),
      noiseKnob (processor, slg4::dstNoise)
{
    // Both oscillators' on values are found, not just this one's; refresh() reads only the entry
    // for this panel's index.
    for (size_t k = 0; k < onValues.size(); ++k)
        onValues[k] = RawValue (&processor->apvts, slg4::pid::osc ((int) k).on);

    auto& apvts = processor->apvts;
    const auto& ids = slg4::pid::osc (index);
    const auto fill = index == 0 ? SlgColours::sodium : SlgColours::cold;

    addAndMakeVisible (onButton);
    onButton.setButtonText (sprak::tr (sv ("P\xc3\xa5")));
    onAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, ids.on, onButton);

    addAndMakeVisible (tableBox);
    // Ids start at 1, as a ComboBox id of 0 means no selection.
    tableBox.addItemList (slg4::tableNames(), 1);
    tableAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, ids.table, tableBox);

    addAndMakeVisible (warpBox);
    warpBox.addItemList (slg4::warpNames(), 1);
    warpAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, ids.warp, warpBox);

    addAndMakeVisible (waveView);

    // Each pair is matched by position with oscKnobs(), so the two lists must keep the same order;
    // reordering one alone binds a dial to the wrong parameter and caption.
    const std::array<std::pair<const juce::String*, juce::String>, 10> bindings { { { &ids.pos, "Position" },
                                                                                    { &ids.warpAmt, "Varp" },
                                                                                    { &ids.level,
                                                                                      sprak::tr (sv ("Niv\xc3\xa5")) },
                                                                                    { &ids.oct, "Oktav" },
                                                                                    { &ids.semi, "Halvton" },
                                                                                    { &ids.fine, "Fin" },
                                                                                    { &ids.uni, "Unison" },
                                                                                    { &ids.detune, "Detune" },
                                                                                    { &ids.blend, "Blend" },
                                                                                    { &ids.width, "Bredd" } } };
    auto knobs = oscKnobs();
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        addAndMakeVisible (*knobs[k]);
        knobs[k]->attach (apvts, *bindings[k].first, bindings[k].second);
        knobs[k]->slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
    }

    if (index == 1)
    {
        for (auto [knob, id, caption] :
             { std::tuple { &subKnob, slg4::pid::sub, "Sub" }, std::tuple { &noiseKnob, slg4::pid::noise, "Brus" } })
        {
            addAndMakeVisible (*knob);
            knob->attach (apvts, id, caption);
            // Sub and noise share one fill colour, unlike the oscillator's own dials.
            knob->slider.setColour (juce::Slider::rotarySliderFillColourId, SlgColours::concrete);
        }
    }

    // A new table or warp choice repaints the view at once rather than waiting for the next
    // refresh().
    tableBox.onChange = [this] { waveView.repaint(); };
    warpBox.onChange = [this] { waveView.repaint(); };
}

OscPanel::~OscPanel() = default;

std::array<ModKnob*, 10> OscPanel::oscKnobs()
{
    // This order matches the bindings in the constructor and the two knob rows in resized().
    return { &posKnob,  &warpAmtKnob, &levelKnob,  &octKnob,   &semiKnob,
             &fineKnob, &uniKnob,     &detuneKnob, &blendKnob, &widthKnob };
}

void OscPanel::resized()
{
    placeDice();
    // The switch sits at x 78 in the title row, so titleCaption() ends the title just before it,
    // at 74 with the 4-unit gap.
    onButton.setBounds (kOnSwitch);

    auto area = workArea (kAreaTop);

    auto boxes = area.removeFromTop (kBoxRowH);
    tableBox.setBounds (boxes.removeFromLeft (kTableBoxW));
    boxes.removeFromLeft (kBoxGap);
    warpBox.setBounds (boxes.removeFromLeft (kWarpBoxW));

    area.removeFromTop (kWaveGap);
    waveView.setBounds (area.removeFromTop (kWaveH));

    area.removeFromTop (kKnobGap);
    // Six columns share the width: 476 gives 79 per dial. On panel A, sub and noise still get
    // bounds but were never added as children, so they are not shown.
    const int kw = area.getWidth() / kColumns;
    auto row1 = area.removeFromTop (kKnobRowH);
    for (auto* k : { &posKnob, &warpAmtKnob, &levelKnob, &octKnob, &semiKnob, &fineKnob })
        k->setBounds (row1.removeFromLeft (kw));
    auto row2 = area.removeFromTop (kKnobRowH);
    for (auto* k : { &uniKnob, &detuneKnob, &blendKnob, &widthKnob, &subKnob, &noiseKnob })
        k->setBounds (row2.removeFromLeft (kw));
}

void OscPanel::refresh()
{
    // The view records what it drew; asking it avoids a repaint on every tick.
    if (waveView.isStale())
        waveView.repaint();

    // Components keep their opacity in 8 bits: compare there, so a dimmed knob is set once.
    const float alpha = onValues[(size_t) juce::jlimit (0, 1, index)].load() > 0.5f ? 1.0f : kDimmed;
    for (auto* k : oscKnobs())
        if (juce::roundToInt (k->getAlpha() * 255.0f) != juce::roundToInt (alpha * 255.0f))
            k->setAlpha (alpha);
}
