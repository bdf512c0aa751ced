#include "panels/RytmPanel.h"

#include <algorithm>

#include "Design.h"
#include "FontOptions.h"
#include "Language.h"
#include "Names.h"
#include "Palette.h"
#include "ParamIds.h"
#include "ParamValue.h"
#include "Patch.h"
#include "PluginProcessor.h"

// The three lanes edit "eu1..." to "eu3..." (lane i is generator i + 1, source tile
// slg4::srcRytm1 + i); the magi knob edits "magi". The lanes' views are views/LaneView.
namespace
{
using design::sv;
using design::takeLeft;
using design::takeRight;
using design::takeTop;

// Every position of the panel, in design units relative to the panel.
constexpr int kAreaTop = 34;
constexpr int kMagiW = 90, kMagiH = 84, kMagiDiceStrip = 30, kMagiDiceSize = 26;
constexpr int kRowH = 40, kRowGap = 2, kWidgetH = 26;
constexpr int kTileW = 62, kTileGap = 4;
constexpr int kSwitchW = 24, kSwitchGap = 2;
constexpr int kLaneW = 200, kLaneGap = 8;
constexpr int kBarCell = 56, kRateCell = 66, kDecayCell = 76;
constexpr int kCellInsetX = 2, kBarInsetY = 2, kBoxInsetY = 1;
constexpr int kHeadingY = 18, kHeadingH = 12;
constexpr float kHeadingFont = 9.5f;

// Magi die: magi lands in kMagiLow .. below kMagiLow + kMagiSpan.
constexpr float kMagiLow = 0.25f, kMagiSpan = 0.65f;
} // namespace

RytmPanel::RytmPanel (SlingrevProcessor& p)
    : Panel (p, "FILTERRYTM", slg4::Section::rhythm),
      magiKnob (processor, ModKnob::kNoDst),
      magiDice (sprak::tr (sv ("Ny magi: slumpar magi och rotation")), {})
{
    subtitle = {};
    auto& apvts = processor->apvts;
    for (int i = 0; i < slg4::pid::kNumRytms; ++i)
    {
        const auto& ids = slg4::pid::eu (i + 1);

        addAndMakeVisible (tiles.add (new SourceTile (slg4::srcRytm1 + i)));

        auto* on = onButtons.add (new juce::ToggleButton());
        addAndMakeVisible (on);
        onAttachments.add (new ButtonAttachment (apvts, ids.on, *on));

        addAndMakeVisible (laneViews.add (new LaneView (processor, i)));

        auto addBar = [this, &apvts] (juce::OwnedArray<BarField>& bars, const juce::String& id)
        {
            auto* bar = bars.add (new BarField());
            addAndMakeVisible (bar);
            bar->attach (apvts, id, {});
        };
        addBar (stepsBars, ids.steps);
        addBar (hitsBars, ids.hits);
        addBar (rotBars, ids.rot);
        addBar (decayBars, ids.decay);

        auto* box = rateBoxes.add (new juce::ComboBox());
        box->addItemList (slg4::euRateNames(), 1);
        addAndMakeVisible (box);
        rateAttachments.add (new ComboBoxAttachment (apvts, ids.rate, *box));
    }

    addAndMakeVisible (magiKnob);
    magiKnob.attach (apvts, slg4::pid::magi, "MAGI");
    magiKnob.slider.setColour (juce::Slider::rotarySliderFillColourId, SlgColours::rytm);
    magiKnob.slider.setTooltip (sprak::tr (sv ("Magi: m\xc3\xb6nstret roterar och byter slag olika i varje takt")));

    addAndMakeVisible (magiDice);
    magiDice.onClick = [this] { rollMagi(); };
}

RytmPanel::~RytmPanel() = default;

void RytmPanel::rollMagi()
{
    auto& random = juce::Random::getSystemRandom();
    magiDice.face = random.nextInt (6) + 1;
    processor->setParam (slg4::pid::magi, kMagiLow + kMagiSpan * random.nextFloat());
    for (int n = 1; n <= slg4::pid::kNumRytms; ++n)
    {
        const auto& ids = slg4::pid::eu (n);
        const float steps = uiparam::value (processor, ids.steps);
        const int s = steps >= 1.0f ? static_cast<int> (std::min (steps, 1.0e6f)) : 0;
        processor->setParam (ids.rot, s > 0 ? static_cast<float> (random.nextInt (s)) : 0.0f);
    }
    magiDice.repaint();
}

void RytmPanel::resized()
{
    placeDice();

    auto area = workArea (kAreaTop);

    // The magi column at the right: the knob, its die centred in the strip below.
    auto magiColumn = takeRight (area, kMagiW);
    magiKnob.setBounds (takeTop (magiColumn, kMagiH));
    const auto strip = takeTop (magiColumn, kMagiDiceStrip);
    const int dieW = std::min (kMagiDiceSize, strip.getWidth()), dieH = std::min (kMagiDiceSize, strip.getHeight());
    magiDice.setBounds (strip.getX() + (strip.getWidth() - dieW) / 2, strip.getY() + (strip.getHeight() - dieH) / 2,
                        dieW, dieH);

    // The lanes, one row each, from the top of what is left.
    for (int i = 0; i < tiles.size(); ++i)
    {
        auto row = takeTop (area, kRowH);
        takeTop (area, kRowGap);

        // Widgets stand vertically centred in the row; a row lower than a widget
        // squeezes it rather than letting it reach into the next row.
        const int wh = std::min (kWidgetH, row.getHeight());
        row = { row.getX(), row.getY() + (row.getHeight() - wh) / 2, row.getWidth(), wh };

        tiles[i]->setBounds (takeLeft (row, kTileW));
        takeLeft (row, kTileGap);
        onButtons[i]->setBounds (takeLeft (row, kSwitchW));
        takeLeft (row, kSwitchGap);
        laneViews[i]->setBounds (takeLeft (row, kLaneW));
        takeLeft (row, kLaneGap);
        for (auto* bars : { &stepsBars, &hitsBars, &rotBars })
            (*bars)[i]->setBounds (takeLeft (row, kBarCell).reduced (kCellInsetX, kBarInsetY));
        rateBoxes[i]->setBounds (takeLeft (row, kRateCell).reduced (kCellInsetX, kBoxInsetY));
        decayBars[i]->setBounds (takeLeft (row, kDecayCell).reduced (kCellInsetX, kBarInsetY));
    }
}

std::vector<Caption> RytmPanel::headingCaptions()
{
    if (laneViews.isEmpty())
        return {};
    const std::pair<juce::Component*, const char*> headings[] = {
        { laneViews[0], "slag i m\xc3\xb6nstret" },
        { stepsBars[0], "Steg" },
        { hitsBars[0], "Slag" },
        { rotBars[0], "Rotation" },
        { rateBoxes[0], "Takt" },
        { decayBars[0], "Decay" },
    };
    std::vector<Caption> shown;
    for (const auto& [widget, text] : headings)
        shown.push_back (
            Caption::fitted (sprak::tr (sv (text)), juce::FontOptions (kHeadingFont, juce::Font::plain),
                             juce::Rectangle<int> (widget->getX(), kHeadingY, widget->getWidth(), kHeadingH).toFloat(),
                             juce::Justification::centred));
    return shown;
}

std::vector<Caption> RytmPanel::captions()
{
    auto shown = Panel::captions();
    for (auto& heading : headingCaptions())
        shown.push_back (std::move (heading));
    return shown;
}

void RytmPanel::paintOverChildren (juce::Graphics& g)
{
    g.setColour (SlgColours::muted);
    for (const auto& heading : headingCaptions())
        heading.draw (g);
}

void RytmPanel::refresh()
{
    // Each lane repaints only what moved: its playhead's old and new cell, or the whole
    // lane when its pattern changed.
    for (auto* lane : laneViews)
        lane->update();
}
