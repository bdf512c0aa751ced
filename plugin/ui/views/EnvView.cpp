/*
 * Draws one envelope's shape from its live A, D, S and R parameters. points lays the stage corners
 * out inside the view and path joins them. EnvView reads its envelope's four values, repaints only
 * when they or its index change, and fills and strokes that path. The curve helpers take plain
 * numbers, so they run without a component or processor.
 */
#include "views/EnvView.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"
#include "ParamIds.h"
#include "ParamValue.h"
#include "PluginProcessor.h"
#include "views/ViewFrame.h"

namespace
{
constexpr float kInset = 8.0f;         // plot area inside the view
constexpr float kLongestMs = 5000.0f;  // a stage this long is one unit wide
constexpr float kSustainWidth = 0.25f; // the sustain stretch, in units, whatever the values
constexpr float kControlShare = 0.2f;  // decay and release bend a fifth of the way along
constexpr float kCorner = 4.0f, kStroke = 2.0f;
constexpr juce::uint8 kFillAlpha = 0x1f;

// Negative times count as zero, and the square root widens short stages: 1250 ms is half a unit
// and 50 ms a tenth.
float stageWidth (float ms) noexcept { return std::sqrt (std::max (0.0f, ms) / kLongestMs); }
} // namespace

namespace envcurve
{
Points points (float attackMs, float decayMs, float sustain, float releaseMs, float w, float h) noexcept
{
    const float plotW = std::max (0.0f, w - 2.0f * kInset);
    const float plotH = std::max (0.0f, h - 2.0f * kInset);
    const float a = stageWidth (attackMs), d = stageWidth (decayMs), r = stageWidth (releaseMs);
    // Example: A 1250, D 5000 and R 0 ms give 0.5 + 1 + 0.25 + 0 = 1.75 units; with a plot 140
    // wide a unit is 80, so the peak sits at x 48, the decay ends at 128 and the sustain at 148.
    const float unit = plotW / (a + d + kSustainWidth + r); // the divisor is at least the sustain's

    Points p {};
    p.x0 = kInset;
    p.x1 = p.x0 + a * unit;
    p.x2 = p.x1 + d * unit;
    p.x3 = p.x2 + kSustainWidth * unit;
    p.x4 = p.x3 + r * unit;
    p.yBase = kInset + plotH;
    p.yPeak = kInset;
    p.ySustain = p.yBase - sustain * plotH;
    // Each control point sits a fifth of the way along at the stage's target level, so the curve
    // drops steeply at first and flattens into its end.
    p.decayControlX = p.x1 + kControlShare * (p.x2 - p.x1);
    p.releaseControlX = p.x3 + kControlShare * (p.x4 - p.x3);
    return p;
}

juce::Path path (const Points& p)
{
    juce::Path path;
    path.startNewSubPath (p.x0, p.yBase);
    path.lineTo (p.x1, p.yPeak);
    path.quadraticTo (p.decayControlX, p.ySustain, p.x2, p.ySustain);
    path.lineTo (p.x3, p.ySustain);
    path.quadraticTo (p.releaseControlX, p.yBase, p.x4, p.yBase);
    return path;
}
} // namespace envcurve

EnvView::EnvView (SlingrevProcessor* p, int i)
    : processor (p),
      index (i)
{
    auto* apvts = p != nullptr ? &p->apvts : nullptr;
    // Every envelope's values are found here, so a later change of index needs no new lookup.
    for (int n = 1; n <= slg4::pid::kNumEnvelopes; ++n)
    {
        const auto& ids = slg4::pid::env (n);
        values[(size_t) (n - 1)] = { RawValue (apvts, ids.A), RawValue (apvts, ids.D), RawValue (apvts, ids.S),
                                     RawValue (apvts, ids.R) };
    }
    setInterceptsMouseClicks (false, false);
}

EnvView::~EnvView() = default;

EnvView::Inputs EnvView::read() const
{
    // The envelope's number is clamped as the identifiers clamp it.
    const auto& v = values[(size_t) juce::jlimit (0, slg4::pid::kNumEnvelopes - 1, index)];
    Inputs in;
    in.a = v[0].load();
    in.d = v[1].load();
    in.s = v[2].load();
    in.r = v[3].load();
    in.index = index;
    return in;
}

bool EnvView::isStale() const { return ! (read() == shown); }

void EnvView::update (bool force)
{
    if (viewframe::takeIfChanged (shown, read(), force))
        repaint();
}

void EnvView::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    viewframe::paint (g, w, h, kCorner);

    const Inputs in = read();
    const auto curve = envcurve::path (envcurve::points (in.a, in.d, in.s, in.r, w, h));
    const juce::Colour c = index == 0 ? SlgColours::concrete : SlgColours::cold;

    auto filled = curve;
    // Both ends of the curve lie on the baseline, so closing it shades the area under the curve.
    filled.closeSubPath();
    g.setColour (c.withAlpha (kFillAlpha));
    g.fillPath (filled);

    g.setColour (c);
    g.strokePath (curve, juce::PathStrokeType (kStroke));
}
