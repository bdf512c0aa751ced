/*
 * Draws an oscillator's wavetable as a diagonal stack of frames, read straight from the
 * processor's table bank. readShown gets the table, position and on state from parameter values
 * found once in the constructor. paint records what it draws in the last* fields, and isStale
 * compares fresh readings against them, so an owner repaints only when something changed.
 * drawFrame turns one blended frame into a stroked path inside a Stack's geometry.
 */
#include "views/WaveView.h"

#include "FontOptions.h"
#include "Language.h"
#include "Palette.h"
#include "ParamValue.h"
#include "PluginProcessor.h"
#include "ParamIds.h"
#include "Names.h"

#include <cmath>

// Paints straight from the processor's bank; the bank never changes after the
// processor is built, so it is read without a guard.
namespace
{
constexpr float kCorner = 4.0f;
constexpr float kInsetX = 8.0f, kInsetY = 6.0f;   // the drawing area inside the frame
constexpr float kDepthX = 0.18f, kDepthY = 0.38f; // stack offsets as parts of the area
constexpr int kGhosts = 10;
constexpr juce::uint8 kGhostAlpha = 0x2e;
constexpr int kSegments = 128;  // 129 points, the last closing the cycle
constexpr float kSwing = 0.45f; // a sample of 1 rises this part of the box
constexpr float kLabelHeight = 10.0f;
constexpr float kPosTolerance = 0.002f;

struct Stack
{
    const float* level0; // frame 0 of level 0 of the table shown
    float ax, ay, fw, fh;
};

// One frame at position q, offset (dx, dy): two neighbouring frames blended sample by sample.
void drawFrame (juce::Graphics& g, const Stack& st, float q, float dx, float dy, float thickness)
{
    // A non-finite position draws frame 0. At q = 1, f equals kFrameSteps and b is clamped to that
    // same frame with frac 0, so no frame past the last is read.
    q = juce::jlimit (0.0f, 1.0f, std::isfinite (q) ? q : 0.0f);
    const float x = (float) slg4::kFrameSteps * q;
    const int f = (int) x;
    const float frac = x - (float) f;
    const float* a = st.level0 + (size_t) f * slg4::kFrameSize;
    const float* b = st.level0 + (size_t) (juce::jmin (f, slg4::kFrameSteps - 1) + 1) * slg4::kFrameSize;

    juce::Path path;
    path.preallocateSpace (3 * (kSegments + 1) + 4);
    const float x0 = st.ax + dx, mid = st.ay + dy + st.fh * 0.5f, step = st.fw / (float) kSegments;
    for (int j = 0; j <= kSegments; ++j)
    {
        // Reads every eighth sample. At j = 128, 8 * 128 = 1024 masks to 0, so the last point
        // repeats the first sample and closes the cycle.
        const int i = (8 * j) & 1016;
        const float s = a[i] + (b[i] - a[i]) * frac;
        // A sample of 1 rises 0.45 of the frame height above the centre line, and -1 falls as far
        // below it.
        const juce::Point<float> pt { x0 + (float) j * step, mid - kSwing * st.fh * s };
        if (j == 0)
            path.startNewSubPath (pt);
        else
            path.lineTo (pt);
    }
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

WaveView::WaveView (SlingrevProcessor* p, int osc)
    : processor (p),
      oscIndex (osc)
{
    // Every oscillator's values are found, not only oscIndex's, so readShown can follow a changed
    // oscIndex.
    auto* apvts = p != nullptr ? &p->apvts : nullptr;
    for (size_t k = 0; k < values.size(); ++k)
    {
        const auto& ids = slg4::pid::osc ((int) k);
        values[k] = { RawValue (apvts, ids.table), RawValue (apvts, ids.pos), RawValue (apvts, ids.on) };
    }
}

WaveView::Shown WaveView::readShown() const
{
    // The oscillator is clamped as the identifiers clamp it.
    const auto& v = values[(size_t) juce::jlimit (0, (int) values.size() - 1, oscIndex)];
    const int tableCount = processor != nullptr ? (int) processor->tables.size() : 0;
    // The table is clamped into the bank, so paint may index it directly. With no tables it is 0.
    const int table = juce::jlimit (0, juce::jmax (tableCount - 1, 0), uiparam::truncated (v.table.load()));
    return { table, v.pos.load(), v.on.load() > 0.5f ? 1 : 0 };
}

WaveView::~WaveView() = default;

juce::String WaveView::labelText (int table, float pos)
{
    const auto& names = slg4::tableNames();
    const auto name = juce::isPositiveAndBelow (table, names.size()) ? sprak::tr (names[table]) : juce::String();
    // For example, a position of 0.374 prints as "37 %" after the name.
    return name + "  " + juce::String (juce::roundToInt (pos * 100.0f)) + " %";
}

Caption WaveView::labelCaption (int table, float pos) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto room =
        juce::Rectangle<float> (kInsetX, 4.0f, juce::jmax (w - 2.0f * kInsetX, 0.0f), juce::jmax (h - 8.0f, 0.0f));
    return Caption::fitted (labelText (table, pos), juce::FontOptions (kLabelHeight), room,
                            juce::Justification::topRight);
}

std::vector<Caption> WaveView::captions()
{
    const auto shown = readShown();
    return { labelCaption (shown.table, shown.pos) };
}

bool WaveView::isStale() const
{
    const auto now = readShown();
    // Before the first paint lastTable is -1, and the table read is never below 0, so a new view
    // is always stale.
    return now.table != lastTable || std::abs (now.pos - lastPos) > kPosTolerance || now.on != lastOn;
}

void WaveView::paint (juce::Graphics& g)
{
    const auto shown = readShown();
    // What is drawn is recorded first, so isStale compares later readings against exactly this
    // paint.
    lastTable = shown.table;
    lastPos = shown.pos;
    lastOn = shown.on;

    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (SlgColours::ground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, kCorner);
    g.setColour (SlgColours::line);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), kCorner, 1.0f);

    const float aw = juce::jmax (w - 2.0f * kInsetX, 0.0f), ah = juce::jmax (h - 2.0f * kInsetY, 0.0f);
    // Each frame box is the area less these offsets. A frame at q shifts (1 - q) * dxMax right and
    // q * dyMax down, so q = 0 sits top right and q = 1 bottom left.
    const float dxMax = kDepthX * aw, dyMax = kDepthY * ah;

    if (processor != nullptr && ! processor->tables.empty())
    {
        const auto& table = processor->tables[(size_t) shown.table];
        // Only level 0 is drawn, so the table needs at least kLevelSize samples before any of its
        // frames are read.
        if (table.samples.size() >= (size_t) slg4::kLevelSize)
        {
            const Stack st { table.samples.data(), kInsetX, kInsetY, aw - dxMax, ah - dyMax };

            g.setColour (SlgColours::muted.withAlpha (kGhostAlpha));
            // The ghosts step from q = 1 down to q = 0 in ninths, each painted over the ones
            // before it.
            for (int k = kGhosts - 1; k >= 0; --k)
            {
                const float q = (float) k / (float) (kGhosts - 1);
                drawFrame (g, st, q, (1.0f - q) * dxMax, q * dyMax, 1.0f);
            }

            const auto lit = oscIndex == 0 ? SlgColours::sodium : SlgColours::cold;
            g.setColour (shown.on != 0 ? lit : SlgColours::muted);
            // The clamp keeps the bold frame's offsets inside the stack.
            const float pos = juce::jlimit (0.0f, 1.0f, shown.pos);
            drawFrame (g, st, pos, (1.0f - pos) * dxMax, pos * dyMax, 2.0f);
        }
    }

    g.setColour (SlgColours::muted);
    labelCaption (shown.table, shown.pos).draw (g);
}
