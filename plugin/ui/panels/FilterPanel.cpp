/*
 * Builds the voice filter panel: an on switch, a row of character buttons, a response curve
 * painted over the children, and six dials in two rows of three. The switch and the dials take
 * their values through APVTS attachments. The character buttons write "filter" through the
 * processor, and refresh lights them from its raw value. The paint reads five RawValues found once
 * in the constructor and records the switch and type it drew, so refresh can spot a change made
 * elsewhere and repaint only the curve's rectangle.
 */
#include "panels/FilterPanel.h"

#include "Design.h"
#include "Language.h"
#include "Names.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "PluginProcessor.h"
#include "views/FilterCurve.h"

// The voice filter: switch, a button per character, the response curve drawn over
// the children (formula in views/FilterCurve) and six dials.
namespace
{
using design::Box;
using design::sv;

// Every position of the panel, in design units relative to the panel.
constexpr Box kOnSwitch { 78, 7, 50, 22 };
constexpr int kAreaTop = 36;
// There is one button column per filter character, and each button is inset by kTypeInset on both
// sides of its cell.
constexpr int kTypeRowH = 24, kTypeColumns = slg4::kNumFilterTypes, kTypeInset = 2;
constexpr int kCurveGap = 6, kCurveH = 74;
constexpr int kKnobGap = 4, kKnobRow1H = 78, kKnobRow2H = 74, kKnobColumns = 3;

constexpr float kCurveCorner = 4.0f, kCurveStroke = 1.8f;
// The fill under the curve uses the stroke's own colour at this alpha, 31 of 255, so it stays
// faint over the ground colour.
constexpr juce::uint8 kCurveFillAlpha = 0x1f;

// Tooltips of the characters, in the order of filterNames().
constexpr const char* kTypeTips[] = {
    "Stege: rund och fet, som en klassisk ladder",
    "Diod: sur och gummiaktig",
    "Skrik: smutsigt och vasst, som en MS-20",
    "Svep: glider mellan lowpass, notch och highpass",
    "Kam: metalliska toner, f\xc3\xb6ljer tonh\xc3\xb6jden",
};
// Keeps the tooltip table and the number of characters in step, so a new character without a
// tooltip fails to compile.
static_assert (std::size (kTypeTips) == slg4::kNumFilterTypes, "a tooltip for every filter character");
} // namespace

FilterPanel::FilterPanel (SlingrevProcessor& p)
    : Panel (p, "FILTER", slg4::Section::filter),
      cutoffKnob (processor, slg4::dstCutoff),
      resKnob (processor, slg4::dstRes),
      driveKnob (processor, slg4::dstDrive),
      keytrackKnob (processor, ModKnob::kNoDst),
      fenvAmtKnob (processor, ModKnob::kNoDst),
      warmthKnob (processor, ModKnob::kNoDst)
{
    // Each RawValue looks its parameter up once here; paintOverChildren and refresh then read the
    // atomic directly, and an unknown id reads 0.
    typeValue = RawValue (&processor->apvts, slg4::pid::filter);
    onValue = RawValue (&processor->apvts, slg4::pid::filterOn);
    cutoffValue = RawValue (&processor->apvts, slg4::pid::cutoff);
    resValue = RawValue (&processor->apvts, slg4::pid::res);
    driveValue = RawValue (&processor->apvts, slg4::pid::drive);

    namespace pid = slg4::pid;
    auto& apvts = processor->apvts;

    addAndMakeVisible (onButton);
    onButton.setButtonText (sprak::tr (sv ("P\xc3\xa5")));
    onAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, pid::filterOn, onButton);
    // The attachment clicks the switch for changes from anywhere, so this follows them too.
    onButton.onClick = [this] { repaintCurve(); };

    const auto& names = slg4::filterNames();
    for (int i = 0; i < slg4::kNumFilterTypes; ++i)
    {
        // A button's name is the character's name, and its tooltip is the translated tip at the
        // same index.
        auto* b = typeButtons.add (new juce::TextButton (names[i], sprak::tr (sv (kTypeTips[i]))));
        b->setButtonText (names[i]);
        // The button never toggles itself; its lit state comes only from refresh, which makes the
        // row act as a radio group driven by "filter".
        b->setClickingTogglesState (false);
        b->onClick = [this, i]
        {
            // Writes the character's index as the parameter value, and refresh lights the button
            // at once instead of waiting for the next poll.
            processor->setParam (pid::filter, (float) i);
            refresh();
            repaint();
        };
        addAndMakeVisible (b);
    }

    struct Binding
    {
        ModKnob* knob;
        const char* id;
        juce::String caption;
        juce::Colour fill;
    };
    // Each row attaches one dial and sets its arc colour; only the first three dials were built
    // with modulation destinations.
    const Binding bindings[] = {
        { &cutoffKnob, pid::cutoff, "Cutoff", SlgColours::sodium },
        { &resKnob, pid::res, "Resonans", SlgColours::sodium },
        { &driveKnob, pid::drive, "Drive", SlgColours::sodium },
        { &keytrackKnob, pid::keytrack, sprak::tr (sv ("Key-f\xc3\xb6lj")), SlgColours::concrete },
        { &fenvAmtKnob, pid::fenvAmt, "Env 2", SlgColours::cold },
        { &warmthKnob, pid::warmth, sprak::tr (sv ("V\xc3\xa4rme")), SlgColours::concrete },
    };
    for (const auto& b : bindings)
    {
        addAndMakeVisible (*b.knob);
        b.knob->attach (apvts, b.id, b.caption);
        b.knob->slider.setColour (juce::Slider::rotarySliderFillColourId, b.fill);
    }

    // The curve shows cutoff, resonance and drive: their changes repaint it as well.
    for (auto* k : { &cutoffKnob, &resKnob, &driveKnob })
        k->slider.onValueChange = [this, k]
        {
            k->repaint();
            repaintCurve();
        };
}

FilterPanel::~FilterPanel() = default;

void FilterPanel::repaintCurve()
{
    // Clipped to the panel, so an empty curve area, such as one before the first layout, asks for
    // no repaint.
    const auto r = curveArea.getIntersection (getLocalBounds());
    if (! r.isEmpty())
        repaint (r);
}

void FilterPanel::resized()
{
    placeDice();
    onButton.setBounds (kOnSwitch);

    auto area = workArea (kAreaTop);

    auto types = area.removeFromTop (kTypeRowH);
    const int cw = area.getWidth() / kTypeColumns;
    for (auto* b : typeButtons)
    {
        const auto cell = types.removeFromLeft (cw);
        // jmax keeps the width from going negative: a 3-unit cell less two 2-unit insets gives 0,
        // not -1.
        b->setBounds (cell.getX() + kTypeInset, cell.getY(), juce::jmax (cell.getWidth() - 2 * kTypeInset, 0),
                      cell.getHeight());
    }

    area.removeFromTop (kCurveGap);
    // The rectangle is only recorded here; paintOverChildren draws the curve into it, and no child
    // component occupies it.
    curveArea = area.removeFromTop (kCurveH);

    area.removeFromTop (kKnobGap);
    // Each row has three equal columns; in a 300-unit area each dial gets 100 units, and any
    // remainder stays unused at the right.
    const int kw = area.getWidth() / kKnobColumns;
    auto row1 = area.removeFromTop (kKnobRow1H);
    for (auto* k : { &cutoffKnob, &resKnob, &driveKnob })
        k->setBounds (row1.removeFromLeft (kw));
    auto row2 = area.removeFromTop (kKnobRow2H);
    for (auto* k : { &keytrackKnob, &fenvAmtKnob, &warmthKnob })
        k->setBounds (row2.removeFromLeft (kw));
}

void FilterPanel::refresh()
{
    // Truncates the stored choice: 2.0 lights the third button, and a value outside the buttons'
    // range lights none.
    const int type = (int) typeValue.load();
    for (int i = 0; i < typeButtons.size(); ++i)
        typeButtons[i]->setToggleState (i == type, juce::dontSendNotification);

    // A switch or a type set from elsewhere (a sound, a die) shows in the curve at once.
    const int on = onValue.load() > 0.5f ? 1 : 0;
    // lastOn stays -1 until the first paint, so nothing is repainted before then; after that, a
    // changed switch or type since the last paint repaints only the curve.
    if ((on != lastOn || type != lastType) && lastOn >= 0)
        repaintCurve();
}

void FilterPanel::paintOverChildren (juce::Graphics& g)
{
    filtercurve::Settings s;
    s.on = onValue.load() > 0.5f;
    s.type = (int) typeValue.load();
    s.cutoff = cutoffValue.load();
    s.res = resValue.load();
    s.drive = driveValue.load();
    // Recorded before the early return, so refresh compares against what the latest paint saw even
    // when the curve area is empty.
    lastOn = s.on ? 1 : 0;
    lastType = s.type;

    if (curveArea.isEmpty())
        return;

    const auto a = curveArea.toFloat();
    g.setColour (SlgColours::ground);
    g.fillRoundedRectangle (a, kCurveCorner);
    g.setColour (SlgColours::line);
    // The outline is inset by half a pixel so that its 1-pixel stroke falls on whole pixels, and
    // it is never given a negative size.
    g.drawRoundedRectangle (a.getX() + 0.5f, a.getY() + 0.5f, juce::jmax (a.getWidth() - 1.0f, 0.0f),
                            juce::jmax (a.getHeight() - 1.0f, 0.0f), kCurveCorner, 1.0f);

    const auto pts = filtercurve::points (s, a);
    // A switched-off filter still draws its curve, but in the muted grey instead of the accent
    // colour.
    const auto c = s.on ? SlgColours::sodium : SlgColours::muted;
    g.setColour (c.withAlpha (kCurveFillAlpha));
    g.fillPath (filtercurve::fillPath (pts, a));
    g.setColour (c);
    g.strokePath (filtercurve::curvePath (pts),
                  juce::PathStrokeType (kCurveStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
