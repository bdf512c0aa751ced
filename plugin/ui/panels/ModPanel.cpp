/*
 * Builds the modulation-matrix panel: one draggable tile per source, then one row per slot with a
 * source box, a destination box and an amount bar, each bound to that slot's parameters through an
 * attachment. resized() puts the tiles in rows of nine and the slots in two columns of eight.
 * refresh() reads each slot's source through a RawValue found in the constructor and compares it
 * with shownSource, so only a row whose source changed gets recoloured and re-dimmed. clearAll()
 * leaves the clearing to the processor and then repaints the whole content.
 */
#include "panels/ModPanel.h"

#include <algorithm>

#include "Design.h"
#include "Language.h"
#include "Names.h"
#include "Palette.h"
#include "ParamIds.h"
#include "ParamValue.h"
#include "Patch.h"
#include "PluginProcessor.h"

// Slot n (1..16) is row n: "m<n>Src" (0 none, 1..18 the sources of slg4::srcNames),
// "m<n>Dst" (slg4::ModDst) and "m<n>Amt" (-1..1).
namespace
{
using design::sv;
using design::takeLeft;
using design::takeTop;

// Every position of the panel, in design units relative to the panel.
constexpr int kClearFromRight = 96, kClearY = 7, kClearW = 56, kClearH = 22;
constexpr int kMargin = 12, kAreaTop = 34;
constexpr int kTilesPerRow = 9, kTileGap = 4, kTileH = 18, kTileRowGap = 3, kSlotsGap = 1;
constexpr int kSlotsPerColumn = 8, kColumnGap = 12, kSlotPitch = 19;
constexpr int kNumberW = 18, kSrcW = 90, kDstW = 100, kAmountGap = 4;
constexpr int kBoxH = 18, kAmountH = 16;
} // namespace

ModPanel::ModPanel (SlingrevProcessor& p)
    : Panel (p, "MOD-MATRIS", slg4::Section::mod),
      clearButton (sv ("Rensa"))
{
    // An empty subtitle makes captions() and paint() show the title alone.
    subtitle = {};
    auto& apvts = processor->apvts;
    // No source value equals INT_MIN, so the first refresh() finds every slot changed and styles
    // every row once.
    shownSource.fill (INT_MIN);
    for (int i = 0; i < slg4::kNumSources; ++i)
        addAndMakeVisible (tiles.add (new SourceTile (i)));

    const auto& srcNames = slg4::srcNames();
    // The names are copied into a StringArray so addItemList can take them.
    juce::StringArray dstNames;
    for (int d = 0; d < slg4::kNumDestinations; ++d)
        dstNames.add (slg4::dstNames()[d]);

    for (int n = 1; n <= slg4::pid::kNumModSlots; ++n)
    {
        const auto& ids = slg4::pid::mod (n);
        // The slot's source is looked up once here, so refresh() reads it each tick without
        // searching by id.
        srcValues[(size_t) (n - 1)] = RawValue (&apvts, ids.src);

        auto* src = srcBoxes.add (new juce::ComboBox());
        // Item ids start at 1 because a ComboBox id of 0 means no selection; the attachment then
        // selects the item by index.
        src->addItemList (srcNames, 1);
        addAndMakeVisible (src);
        // The attachment is made after the items exist, so the box can show the parameter's
        // current choice from the start.
        srcAttachments.add (new ComboBoxAttachment (apvts, ids.src, *src));

        auto* dst = dstBoxes.add (new juce::ComboBox());
        dst->addItemList (dstNames, 1);
        addAndMakeVisible (dst);
        dstAttachments.add (new ComboBoxAttachment (apvts, ids.dst, *dst));

        auto* amount = amountBars.add (new juce::Slider (juce::Slider::LinearBar, juce::Slider::NoTextBox));
        amount->setColour (juce::Slider::backgroundColourId, SlgColours::raised);
        amount->setColour (juce::Slider::textBoxOutlineColourId, SlgColours::line2);
        amount->setColour (juce::Slider::textBoxTextColourId, SlgColours::text);
        addAndMakeVisible (amount);
        amountAttachments.add (new SliderAttachment (apvts, ids.amt, *amount));
        // A double-click returns the amount to 0, the middle of -1..1, where the slot moves
        // nothing.
        amount->setDoubleClickReturnValue (true, 0.0);
    }

    addAndMakeVisible (clearButton);
    clearButton.setTooltip (sprak::tr (sv ("Tar bort all modulation")));
    clearButton.onClick = [this] { clearAll(); };
}

ModPanel::~ModPanel() = default;

void ModPanel::clearAll()
{
    processor->rensa();
    // The whole content, so the rings on the modulation-target knobs go at once.
    if (auto* parent = getParentComponent())
        parent->repaint();
    else
        repaint();
}

void ModPanel::resized()
{
    const int w = getWidth();
    placeDice();
    // The button keeps a fixed offset from the right edge: on a panel 500 wide it sits at x 404.
    clearButton.setBounds (w - kClearFromRight, kClearY, kClearW, kClearH);

    auto area = workArea (kAreaTop);
    const int aw = area.getWidth();

    // Two rows of nine tiles.
    const int tw = (aw - (kTilesPerRow - 1) * kTileGap) / kTilesPerRow;
    // The row loop runs while tiles remain, and the inner test stops a short last row early; 18
    // tiles fill exactly two rows.
    for (int row = 0; row * kTilesPerRow < tiles.size(); ++row)
    {
        auto strip = takeTop (area, kTileH);
        for (int k = 0; k < kTilesPerRow && row * kTilesPerRow + k < tiles.size(); ++k)
        {
            if (k > 0)
                takeLeft (strip, kTileGap);
            // A narrow panel could make tw negative, so a tile gets at least zero width.
            tiles[row * kTilesPerRow + k]->setBounds (takeLeft (strip, std::max (tw, 0)));
        }
        takeTop (area, kTileRowGap);
    }
    takeTop (area, kSlotsGap);

    // Two columns of eight slots.
    const int y0 = area.getY();
    // Number, source and destination take their widths in that order and the amount bar gets what
    // is left: a 476-wide area gives cw 232 and an amount bar 232 - 18 - 90 - 100 - 4 = 20 wide.
    const int cw = (aw - kColumnGap) / 2;
    const int nw = std::min (cw, kNumberW);
    const int sw = std::min (cw - nw, kSrcW);
    const int dw = std::min (cw - nw - sw, kDstW);
    const int amountW = cw - nw - sw - dw - kAmountGap;
    for (int k = 0; k < srcBoxes.size(); ++k)
    {
        // Slots 0..7 fill column 0 and 8..15 column 1; slot index 10 lands in column 1, row 2.
        const int column = k / kSlotsPerColumn, row = k % kSlotsPerColumn;
        // The first nw units of each row hold no component.
        const int bx = kMargin + column * (cw + kColumnGap) + nw;
        const int y = y0 + kSlotPitch * row;
        // Each box is inset one unit on both sides so neighbouring boxes do not touch.
        srcBoxes[k]->setBounds (bx + 1, y, std::max (sw - 2, 0), kBoxH);
        dstBoxes[k]->setBounds (bx + sw + 1, y, std::max (dw - 2, 0), kBoxH);
        amountBars[k]->setBounds (bx + sw + dw + 2, y + 1, std::max (amountW, 0), kAmountH);
    }
}

void ModPanel::refresh()
{
    for (int k = 0; k < amountBars.size(); ++k)
    {
        const int s = uiparam::truncated (srcValues[(size_t) k].load());
        if (s == shownSource[(size_t) k])
            continue;
        shownSource[(size_t) k] = s;
        const auto track = SlgColours::sourceColour (s).withAlpha (kTrackAlpha);
        auto* amount = amountBars[k];
        // A colour or opacity already in place is left alone, so a quiet tick repaints nothing.
        if (! amount->isColourSpecified (juce::Slider::trackColourId)
            || amount->findColour (juce::Slider::trackColourId) != track)
            amount->setColour (juce::Slider::trackColourId, track);
        // Source 0 means none, so the row's destination and amount are dimmed.
        const float alpha = s != 0 ? 1.0f : kDimmedAlpha;
        if (dstBoxes[k]->getAlpha() != alpha)
            dstBoxes[k]->setAlpha (alpha);
        if (amount->getAlpha() != alpha)
            amount->setAlpha (alpha);
    }
}
