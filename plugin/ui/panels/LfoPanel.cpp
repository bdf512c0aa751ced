/*
 * Builds the LFO panel, which shows one LFO at a time, picked by numbered select buttons. select
 * re-binds the shape and beat boxes, the sync and retrigger toggles and four dials to the chosen
 * LFO's parameters, then points the preview and the source tile at it. refresh reads the shown
 * LFO's sync and shape through RawValues found once for each LFO. It dims the rate dial while
 * synced and the hit and step dials unless the shape is Euclidean, and it lets the preview follow
 * outside changes.
 */
#include "panels/LfoPanel.h"

#include <algorithm>

#include "Design.h"
#include "Names.h"
#include "Palette.h"
#include "ParamIds.h"
#include "ParamValue.h"
#include "Patch.h"
#include "PluginProcessor.h"
#include "panels/SelectButtons.h"

// Binds "lfo<n>Shape", "Beats", "Sync", "Retrig", "Rate", "Smooth", "EuHits" and
// "EuSteps" of the LFO shown; its preview is views/LfoView.
namespace
{
using design::sv;
using design::takeLeft;
using design::takeTop;

// Every position of the panel, in design units relative to the panel.
constexpr int kSelectX = 52, kSelectStep = 30, kSelectY = 7, kSelectW = 28, kSelectH = 22;
// The tile for the shown LFO's modulation source sits in the header row, to the right of the
// select buttons.
constexpr int kTileX = 180, kTileY = 7, kTileW = 70, kTileH = 22;
constexpr int kAreaTop = 36, kBottomFree = 10;
constexpr int kViewW = 170, kViewGap = 8;
constexpr int kColumnW = 110, kBoxH = 24, kBoxGap = 4, kToggleH = 24;
constexpr int kKnobGap = 6, kKnobCount = 4, kKnobH = 88;

// This is the alpha given to a dial that has no effect in the current mode.
constexpr float kDimmed = 0.4f;
constexpr float kSynced = 0.5f; // "Synk" counts as on above this

// Sets the alpha only when it differs, so a refresh that finds nothing changed leaves the
// component untouched.
void setAlphaIfOther (juce::Component& c, float alpha)
{
    if (c.getAlpha() != alpha)
        c.setAlpha (alpha);
}
} // namespace

LfoPanel::LfoPanel (SlingrevProcessor& p)
    : Panel (p, "LFO", slg4::Section::lfo),
      rateKnob (processor, ModKnob::kNoDst),
      smoothKnob (processor, ModKnob::kNoDst),
      hitsKnob (processor, ModKnob::kNoDst),
      stepsKnob (processor, ModKnob::kNoDst),
      lfoView (processor, 0),
      lfoTile (slg4::srcLfo1)
{
    // Each LFO gets one RawValue for sync and one for shape, so refresh can read the shown LFO's
    // values without a look-up after select.
    for (int n = 1; n <= slg4::pid::kNumLfos; ++n)
    {
        syncValues[(size_t) (n - 1)] = RawValue (&processor->apvts, slg4::pid::lfo (n).sync);
        shapeValues[(size_t) (n - 1)] = RawValue (&processor->apvts, slg4::pid::lfo (n).shape);
    }

    juce::StringArray numbers;
    for (int i = 0; i < slg4::pid::kNumLfos; ++i)
        numbers.add (juce::String (i + 1));
    // The buttons are captioned 1 to kNumLfos, and each calls select with its zero-based index.
    selectbuttons::add (*this, lfoButtons, numbers, kRadioGroup, "lfoSelect", [this] (int i) { select (i); });

    addAndMakeVisible (shapeBox);
    shapeBox.addItemList (slg4::lfoShapeNames(), 1);
    addAndMakeVisible (beatsBox);
    beatsBox.addItemList (slg4::beatNames(), 1);

    addAndMakeVisible (syncButton);
    syncButton.setButtonText (sv ("Synk"));
    addAndMakeVisible (retrigButton);
    retrigButton.setButtonText (sv ("Omstart"));

    for (auto* k : { &rateKnob, &smoothKnob, &hitsKnob, &stepsKnob })
        addAndMakeVisible (k);
    addAndMakeVisible (lfoView);
    addAndMakeVisible (lfoTile);

    // Binds the first LFO at the start, so every attachment exists before the first refresh.
    select (0);
}

LfoPanel::~LfoPanel() = default;

void LfoPanel::select (int i)
{
    // The index is clamped, so an index past either end shows the nearest LFO, the first or the
    // last.
    lfoIndex = std::clamp (i, 0, slg4::pid::kNumLfos - 1);
    selectbuttons::show (lfoButtons, lfoIndex);

    // Every old binding goes before a new one is made, so showing the new LFO's values
    // writes nothing into the LFO shown before.
    shapeAttachment.reset();
    beatsAttachment.reset();
    syncAttachment.reset();
    retrigAttachment.reset();

    auto& apvts = processor->apvts;
    const auto& ids = slg4::pid::lfo (lfoIndex + 1);
    // A new attachment sets its widget from the parameter at once, so the boxes and toggles show
    // the new LFO's values as soon as they are created.
    shapeAttachment = std::make_unique<ComboBoxAttachment> (apvts, ids.shape, shapeBox);
    beatsAttachment = std::make_unique<ComboBoxAttachment> (apvts, ids.beats, beatsBox);
    syncAttachment = std::make_unique<ButtonAttachment> (apvts, ids.sync, syncButton);
    retrigAttachment = std::make_unique<ButtonAttachment> (apvts, ids.retrig, retrigButton);

    rateKnob.attach (apvts, ids.rate, sv ("Fart"));
    smoothKnob.attach (apvts, ids.smooth, sv ("Mjukhet"));
    hitsKnob.attach (apvts, ids.euHits, sv ("Slag"));
    stepsKnob.attach (apvts, ids.euSteps, sv ("Steg"));
    hitsKnob.slider.setColour (juce::Slider::rotarySliderFillColourId, SlgColours::rytm);
    stepsKnob.slider.setColour (juce::Slider::rotarySliderFillColourId, SlgColours::rytm);

    lfoView.index = lfoIndex;
    // The LFO source numbers run consecutively from srcLfo1, so the tile follows the shown LFO.
    lfoTile.index = slg4::srcLfo1 + lfoIndex;
    lfoTile.repaint();
    // true redraws the preview even when the values match, because it now shows a different LFO.
    lfoView.update (true);
}

void LfoPanel::resized()
{
    placeDice();
    selectbuttons::place (lfoButtons, kSelectX, kSelectStep, kSelectY, kSelectW, kSelectH);
    lfoTile.setBounds (kTileX, kTileY, kTileW, kTileH);

    // Leaves kBottomFree units unused below the work area.
    auto area = workArea (kAreaTop, kBottomFree);
    lfoView.setBounds (takeLeft (area, kViewW));
    takeLeft (area, kViewGap);

    auto column = takeLeft (area, kColumnW);
    shapeBox.setBounds (takeTop (column, kBoxH));
    takeTop (column, kBoxGap);
    beatsBox.setBounds (takeTop (column, kBoxH));
    takeTop (column, kBoxGap);
    syncButton.setBounds (takeTop (column, kToggleH));
    retrigButton.setBounds (takeTop (column, kToggleH));

    takeLeft (area, kKnobGap);
    const int kw = area.getWidth() / kKnobCount;
    // The dial height is at most 88 and shrinks to fit the area, then the dials are centred
    // vertically; a 100-unit area puts them 6 units down.
    const int kh = std::min (kKnobH, area.getHeight());
    const int ky = area.getY() + (area.getHeight() - kh) / 2;
    for (auto* k : { &rateKnob, &smoothKnob, &hitsKnob, &stepsKnob })
    {
        const auto cell = takeLeft (area, kw);
        k->setBounds (cell.getX() + (cell.getWidth() - kw) / 2, ky, std::min (kw, cell.getWidth()), kh);
    }
}

void LfoPanel::refresh()
{
    // The LFO's number is clamped as the identifiers clamp it.
    const auto shown = (size_t) juce::jlimit (0, slg4::pid::kNumLfos - 1, lfoIndex);
    // Sync counts as on above 0.5.
    const bool synced = syncValues[shown].load() > kSynced;
    beatsBox.setEnabled (synced); // acts only on a change
    // While synced, the rate dial is dimmed and its slider disabled, and the beat box above is
    // enabled in its place.
    setAlphaIfOther (rateKnob, synced ? kDimmed : 1.0f);
    rateKnob.slider.setEnabled (! synced);

    // Truncates the stored shape choice and compares it with the Euclidean shape's index.
    const bool euclid = static_cast<int> (shapeValues[shown].load()) == slg4::shapeEuclid;
    setAlphaIfOther (hitsKnob, euclid ? 1.0f : kDimmed);
    setAlphaIfOther (stepsKnob, euclid ? 1.0f : kDimmed);

    // Without true, the preview follows changes made elsewhere; select forces a redraw instead.
    lfoView.update();
}
