/*
 * Works out and draws a rhythm lane. patternForBar turns raw steps, hits, rotation and the magi
 * variation into one bar's pattern, and isHit spreads the hits evenly over the cells. positionAt
 * and cellOf turn the clock's beat into a step, a bar and a highlighted cell. LaneView ties these
 * to its parameters and the processor's clock in currentState and paints every cell. Each update
 * compares the new state with the last one drawn, so a playhead move repaints just two cells.
 */
#include "views/LaneView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Palette.h"
#include "ParamIds.h"
#include "Patch.h"
#include "ParamValue.h"
#include "PluginProcessor.h"
#include "Rytm.h"

namespace
{
// Cell geometry, in units of the view.
constexpr float kEdge = 2.0f; // cells span x kEdge .. w - kEdge
constexpr float kTop = 3.0f;  // and y kTop .. h - kTop
constexpr float kWideGap = 1.0f, kNarrowGap = 0.5f, kWideCell = 6.0f;
constexpr float kCellCorner = 1.5f, kViewCorner = 3.0f;
constexpr int kBeatsPerBar = 4;
// The engine's rhythm generators give up on positions whose step number cannot be
// held; the lane stands there too.
constexpr double kMaxStep = 4.0e18;

int64_t floorDiv (int64_t a, int64_t b) noexcept
{
    const int64_t q = a / b;
    // Rounds down rather than toward zero: -1 / 4 gives -1, not 0, so steps before zero fall in
    // bar -1.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
} // namespace

namespace lanes
{
Pattern patternForBar (float rawSteps, float rawHits, float rawRot, float magi, int lane, int64_t bar) noexcept
{
    Pattern p;
    p.steps = std::max (uiparam::truncated (rawSteps), 1);
    p.hits = uiparam::truncated (rawHits);
    p.rot = uiparam::truncated (rawRot);
    // A negative bar leaves the parameters' pattern unvaried. The clamp comes afterwards, so it
    // also holds for any hits the variation sets.
    if (bar >= 0 && magi > 0.0f)
        slg4::applyBarVariation (lane, static_cast<uint32_t> (bar), magi, p.rot, p.hits);
    p.hits = std::clamp (p.hits, 0, p.steps);
    return p;
}

bool isHit (const Pattern& p, int64_t cell) noexcept
{
    const int64_t n = std::max (p.steps, 1);
    const int64_t k = std::clamp<int64_t> (p.hits, 0, n);
    if (k <= 0)
        return false;
    // With 8 steps, 3 hits and rotation 0, t x 3 mod 8 is below 3 for t = 0, 3 and 6, so those
    // cells hit; rotation 1 moves them to 1, 4 and 7. The double modulo keeps t in 0..7 when cell
    // minus rotation is negative.
    const int64_t t = ((cell - p.rot) % n + n) % n;
    return (t * k) % n < k;
}

Position positionAt (double beat, double stepsPerBeat, bool clockMoves) noexcept
{
    Position pos;
    const double x = beat * stepsPerBeat;
    // The negated comparison also turns away NaN and infinities, leaving the position standing.
    if (! clockMoves || ! (std::abs (x) < kMaxStep))
        return pos;
    pos.running = true;
    pos.step = static_cast<int64_t> (std::floor (x));
    // The same integer bar as the engine's generators (a bar holds 4 x mult steps).
    pos.bar = floorDiv (pos.step, std::max<int64_t> (static_cast<int64_t> (stepsPerBeat * kBeatsPerBar), 1));
    return pos;
}

int cellOf (int64_t step, int steps) noexcept
{
    const int64_t n = std::max (steps, 1);
    // Step -1 in 8 cells is cell 7.
    return static_cast<int> ((step % n + n) % n);
}
} // namespace lanes

void laneHits (SlingrevProcessor& processor, int lane, int64_t bar, int& steps, int& hits, int& rot)
{
    const auto& ids = slg4::pid::eu (lane + 1);
    const auto value = [&processor] (const juce::String& id) { return uiparam::value (&processor, id); };
    const auto p =
        lanes::patternForBar (value (ids.steps), value (ids.hits), value (ids.rot), value (slg4::pid::magi), lane, bar);
    steps = p.steps;
    hits = p.hits;
    rot = p.rot;
}

LaneView::LaneView (SlingrevProcessor* p, int i)
    : processor (p),
      index (i)
{
    auto* apvts = p != nullptr ? &p->apvts : nullptr;
    for (int n = 1; n <= slg4::pid::kNumRytms; ++n)
    {
        const auto& ids = slg4::pid::eu (n);
        laneValues[(size_t) (n - 1)] = { RawValue (apvts, ids.on), RawValue (apvts, ids.rate),
                                         RawValue (apvts, ids.steps), RawValue (apvts, ids.hits),
                                         RawValue (apvts, ids.rot) };
    }
    magiValue = RawValue (apvts, slg4::pid::magi);
    setInterceptsMouseClicks (false, false);
}

LaneView::~LaneView() = default;

LaneView::State LaneView::currentState() const
{
    State s;
    s.width = getWidth();
    s.height = getHeight();
    if (processor == nullptr)
        return s;

    // The lane's number is clamped as the identifiers clamp it.
    const auto& v = laneValues[(size_t) std::clamp (index, 0, slg4::pid::kNumRytms - 1)];
    s.on = v.on.load() > 0.5f;
    // The rate choice is held to 0..4 before it indexes kEuRate.
    const int rate = std::clamp (uiparam::truncated (v.rate.load()), 0, 4);
    const double mult = slg4::kEuRate[rate];

    // The host's transport wins; the internal clock counts only while the host stands.
    const bool hostPlaying = processor->hostPlaying.load();
    const bool clockRunning = ! hostPlaying && processor->clockRunning.load();
    const double beat = processor->currentBeat.load();
    const auto pos = lanes::positionAt (beat, mult, hostPlaying || clockRunning);

    s.pattern = lanes::patternForBar (v.steps.load(), v.hits.load(), v.rot.load(), magiValue.load(), index,
                                      pos.running ? pos.bar : 0);
    s.current = pos.running ? lanes::cellOf (pos.step, s.pattern.steps) : -1;
    return s;
}

juce::Rectangle<float> LaneView::cellBounds (int i, int steps, float w, float h) noexcept
{
    // Example: width 100 with 16 steps gives cells 6 wide, not above 6, so the 0.5 gap leaves 5
    // drawn; with 8 steps cells are 12 wide, with 1-unit gaps and 10 drawn.
    const float cw = (w - 2.0f * kEdge) / static_cast<float> (std::max (steps, 1));
    const float gap = cw > kWideCell ? kWideGap : kNarrowGap;
    return { static_cast<float> (i) * cw + kEdge + gap, kTop, std::max (0.0f, cw - 2.0f * gap),
             std::max (0.0f, h - 2.0f * kTop) };
}

void LaneView::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    g.setColour (SlgColours::ground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, kViewCorner);

    const State s = currentState();
    const juce::Colour hitColour = s.on ? SlgColours::rytm : SlgColours::muted;
    for (int i = 0; i < s.pattern.steps; ++i)
    {
        const bool hit = lanes::isHit (s.pattern, i);
        juce::Colour c;
        // The current cell stands out even while the lane is off.
        if (i == s.current)
            c = hit ? SlgColours::currentHit : SlgColours::line2.brighter (0.4f);
        else
            c = hit ? hitColour : SlgColours::line;
        g.setColour (c);
        g.fillRoundedRectangle (cellBounds (i, s.pattern.steps, w, h), kCellCorner);
    }
}

void LaneView::repaintCell (int cell, int steps)
{
    if (cell < 0)
        return;
    const auto r = cellBounds (cell, steps, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    repaint (r.getSmallestIntegerContainer());
}

void LaneView::update()
{
    const State now = currentState();
    // The first update, a size change, a new pattern or a flip of the on switch repaints the whole
    // lane.
    if (! hasDrawn || ! now.sameLook (drawn))
    {
        repaint();
    }
    else if (now.current != drawn.current)
    {
        // Only the playhead moved: the cell it left and the cell it entered.
        repaintCell (drawn.current, drawn.pattern.steps);
        repaintCell (now.current, now.pattern.steps);
    }
    // Stored even when nothing was repainted, so the next tick compares against the latest state.
    drawn = now;
    hasDrawn = true;
}
