/*
 * Builds the master effects panel: seven dials and an echo-time box, laid out in two rows of four
 * equal columns. Only the output level dial is built with a modulation destination; the other
 * dials use kNoDst. Every control takes its value through an APVTS attachment, so the panel keeps
 * no state of its own between paints.
 */
#include "panels/FxPanel.h"

#include "Design.h"
#include "Language.h"
#include "Names.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "PluginProcessor.h"

// The master effects and the output level; the level dial is the one modulation
// target here. The panel has no refresh of its own: the content repaints it when a
// modulation slot changes, which redraws the level dial's rings.
namespace
{
using design::Box;
using design::sv;

// Every position of the panel, in design units relative to the panel.
constexpr int kAreaTop = 36;
// The second row holds room mix, room size, the echo-time box and the level dial, in that order
// from the left.
constexpr int kColumns = 4, kRowH = 88, kRowGap = 6;
// The box is 4 units narrower than its column and 24 units tall, centred in its cell.
constexpr int kDelayBoxShrink = 4, kDelayBoxH = 24;
} // namespace

FxPanel::FxPanel (SlingrevProcessor& p)
    : Panel (p, "FX", slg4::Section::fx),
      distKnob (processor, ModKnob::kNoDst),
      chorusKnob (processor, ModKnob::kNoDst),
      delayMixKnob (processor, ModKnob::kNoDst),
      delayFbKnob (processor, ModKnob::kNoDst),
      revMixKnob (processor, ModKnob::kNoDst),
      revSizeKnob (processor, ModKnob::kNoDst),
      levelKnob (processor, slg4::dstVolume)
{
    namespace pid = slg4::pid;
    auto& apvts = processor->apvts;

    struct Binding
    {
        ModKnob* knob;
        const char* id;
        juce::String caption;
        juce::Colour fill;
    };
    // Each row attaches one dial to its parameter and caption and sets its arc colour; the level
    // arc takes the pointer colour.
    const Binding bindings[] = {
        { &distKnob, pid::dist, "Dist", SlgColours::sodium },
        { &chorusKnob, pid::chorus, "Chorus", SlgColours::cold },
        { &delayMixKnob, pid::delayMix, "Eko", SlgColours::cold },
        { &delayFbKnob, pid::delayFb, sprak::tr (sv ("\xc3\x85terkoppl.")), SlgColours::cold },
        { &revMixKnob, pid::revMix, "Rum", SlgColours::concrete },
        { &revSizeKnob, pid::revSize, "Storlek", SlgColours::concrete },
        { &levelKnob, pid::level, "Volym", SlgColours::pointer },
    };
    for (const auto& b : bindings)
    {
        addAndMakeVisible (*b.knob);
        b.knob->attach (apvts, b.id, b.caption);
        b.knob->slider.setColour (juce::Slider::rotarySliderFillColourId, b.fill);
    }

    addAndMakeVisible (delayTimeBox);
    // Item ids start at 1 because a ComboBox reserves 0 for no selection; the attachment maps
    // choice index i to item id i + 1.
    delayTimeBox.addItemList (slg4::delayNames(), 1);
    delayTimeAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, pid::delayTime, delayTimeBox);
    delayTimeBox.setTooltip (sprak::tr ("Eko-tid i takt"));
}

FxPanel::~FxPanel() = default;

void FxPanel::resized()
{
    placeDice();

    auto area = workArea (kAreaTop);
    const int kw = area.getWidth() / kColumns;

    auto row1 = area.removeFromTop (kRowH);
    for (auto* k : { &distKnob, &chorusKnob, &delayMixKnob, &delayFbKnob })
        k->setBounds (row1.removeFromLeft (kw));

    area.removeFromTop (kRowGap);
    auto row2 = area.removeFromTop (kRowH);
    revMixKnob.setBounds (row2.removeFromLeft (kw));
    revSizeKnob.setBounds (row2.removeFromLeft (kw));
    const auto cell = row2.removeFromLeft (kw);
    const int bw = kw - kDelayBoxShrink;
    // For example, a 100-unit column in an 88-unit row gives a 96-wide box placed 2 units in from
    // the left and 32 units down.
    delayTimeBox.setBounds (cell.getX() + (cell.getWidth() - bw) / 2, cell.getY() + (cell.getHeight() - kDelayBoxH) / 2,
                            bw, kDelayBoxH);
    // Taken last, so the level dial sits in the fourth column, to the right of the box.
    levelKnob.setBounds (row2.removeFromLeft (kw));
}
