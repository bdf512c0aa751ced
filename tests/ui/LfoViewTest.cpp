#include <gtest/gtest.h>

#include <cmath>

#include "EditorTestKit.h"
#include "ParamIds.h"
#include "Patch.h"
#include "PluginProcessor.h"
#include "views/LfoView.h"

// The LFO preview: 161 points over two cycles (or one Euclid pattern), smoothed, drawn
// in the main accent on the view's ground.
namespace
{
using kit::raw;

const juce::Colour kCurve { 0xffff8a1f };
const juce::Colour kGround { 0xff121314 };
const juce::Colour kFrame { 0xff2c2f32 };

// Whether the curve's colour is drawn at or right beside (x, y) (edges are antialiased).
bool curveNear (const juce::Image& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (kit::near (image.getPixelAt (x + dx, y + dy), kCurve))
                return true;
    return false;
}

std::array<float, 161> preview (int shape, int hits = 3, int steps = 8, float smooth = 0.0f)
{
    return lfopreview::values ((float) shape, (float) hits, (float) steps, smooth);
}
} // namespace

TEST (LfoPreview, SineStartsAndEndsOnTheCentreLine)
{
    const auto v = preview (slg4::shapeSine);
    EXPECT_NEAR (v[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR (v[20], 1.0f, 1.0e-4f);  // a quarter cycle
    EXPECT_NEAR (v[60], -1.0f, 1.0e-4f); // three quarters
    EXPECT_NEAR (v[80], 0.0f, 1.0e-4f);  // the second cycle begins
    EXPECT_NEAR (v[160], 0.0f, 1.0e-4f);
}

// The last point (t = 2) opens a third cycle.
TEST (LfoPreview, ShapesAtTheirMarks)
{
    struct Case
    {
        int shape;
        int point;
        float value;
    };
    const Case cases[] = {
        { slg4::shapeSaw, 0, 1.0f },
        { slg4::shapeSaw, 40, 0.0f },
        { slg4::shapeSaw, 160, 1.0f },
        { slg4::shapeSquare, 0, 1.0f },
        { slg4::shapeSquare, 39, 1.0f },
        { slg4::shapeSquare, 40, -1.0f },
        { slg4::shapeSquare, 80, 1.0f },
        { slg4::shapeSquare, 120, -1.0f },
        { slg4::shapeSquare, 160, 1.0f },
        { slg4::shapeTriangle, 0, -1.0f },
        { slg4::shapeTriangle, 40, 1.0f },
        { slg4::shapeTriangle, 160, -1.0f },
        { slg4::shapeSampleHold, 0, 5559.0f / 32767.5f - 1.0f },
        { slg4::shapeSoft, 0, 47378.0f / 32767.5f - 1.0f },
        { slg4::shapeBounce, 0, -1.0f },
        { slg4::shapeBounce, 20, 1.0f }, // the first arc peaks at +1
        { slg4::shapeBounce, 52, 0.2f }, // the second at +0.2 (p 0.65)
    };
    for (const auto& c : cases)
        EXPECT_NEAR (preview (c.shape)[(size_t) c.point], c.value, 2.0e-4f)
            << "shape " << c.shape << ", point " << c.point;
}

TEST (LfoPreview, BounceArcsShrinkWithinOneCycle)
{
    EXPECT_NEAR (lfopreview::shapeValue (slg4::shapeBounce, 0.25f, 0, 1), 1.0f, 1.0e-4f);
    EXPECT_NEAR (lfopreview::shapeValue (slg4::shapeBounce, 0.65f, 0, 1), 0.2f, 1.0e-4f);
    EXPECT_NEAR (lfopreview::shapeValue (slg4::shapeBounce, 0.89f, 0, 1), -0.28f, 1.0e-4f);
    EXPECT_NEAR (lfopreview::shapeValue (slg4::shapeBounce, 1.25f, 0, 1), 1.0f, 1.0e-4f); // the next cycle starts over
}

TEST (LfoPreview, SampleAndHoldHoldsEightValuesAQuarterCycleEach)
{
    const auto v = preview (slg4::shapeSampleHold);
    int changes = 0;
    for (int i = 1; i < 160; ++i)
        changes += std::abs (v[(size_t) i] - v[(size_t) i - 1]) > 1.0e-5f ? 1 : 0;
    EXPECT_EQ (changes, 7);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR (v[(size_t) i], v[0], 1.0e-5f);
    EXPECT_GT (std::abs (v[20] - v[0]), 1.0e-3f);
}

TEST (LfoPreview, EuclidSpikesOnItsHitSteps)
{
    struct Case
    {
        int hits, steps;
        std::vector<int> spikes;
    };
    const Case cases[] = {
        { 3, 8, { 0, 3, 6 } },
        { 5, 16, { 0, 4, 7, 10, 13 } },
        { 9, 4, { 0, 1, 2, 3 } }, // more hits than steps: every step
        { 0, 8, {} },             // no hits: -1 throughout
    };
    for (const auto& c : cases)
    {
        const auto v = preview (slg4::shapeEuclid, c.hits, c.steps);
        const int pointsPerStep = 160 / c.steps;
        std::vector<int> spikes;
        for (int s = 0; s < c.steps; ++s)
        {
            const float start = v[(size_t) (s * pointsPerStep)];
            if (start > 0.99f)
                spikes.push_back (s);
            else
                EXPECT_FLOAT_EQ (start, -1.0f) << c.hits << "/" << c.steps << " step " << s;
        }
        EXPECT_EQ (spikes, c.spikes) << c.hits << "/" << c.steps;
        EXPECT_FLOAT_EQ (v[160], c.hits >= 1 ? 1.0f : -1.0f); // the next pattern's step 0
    }
    // A spike decays through its step: 2 exp(-4 f) - 1 at fraction f of the step.
    const auto v = preview (slg4::shapeEuclid, 3, 8);
    EXPECT_NEAR (v[10], 2.0f * std::exp (-2.0f) - 1.0f, 1.0e-4f);
    // A shape beyond the list draws the Euclid pattern as well.
    EXPECT_EQ (preview (12, 3, 8), v);
}

TEST (LfoPreview, SmoothingOneKeepsTheSquareFromItsFloor)
{
    const auto v = preview (slg4::shapeSquare, 3, 8, 1.0f);
    EXPECT_FLOAT_EQ (v[0], 1.0f);
    const float lowest = *std::min_element (v.begin() + 40, v.begin() + 81);
    EXPECT_NEAR (lowest, -1.0f + 2.0f * std::pow (0.93f, 40.0f), 1.0e-3f); // about -0.89
    // Without smoothing each drop is one segment.
    const auto sharp = preview (slg4::shapeSquare);
    EXPECT_FLOAT_EQ (sharp[39], 1.0f);
    EXPECT_FLOAT_EQ (sharp[40], -1.0f);
}

TEST (LfoView, CurvePlacesPointsInThePlotArea)
{
    std::array<float, 161> v {};
    v[0] = 1.0f;
    v[160] = -1.0f;
    const auto path = LfoView::curve (v, 170.0f, 124.0f); // W 158, H 108, centre line 62
    const auto bounds = path.getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 6.0f);
    EXPECT_FLOAT_EQ (bounds.getRight(), 164.0f);
    EXPECT_NEAR (bounds.getY(), 62.0f - 0.45f * 108.0f, 1.0e-3f);
    EXPECT_NEAR (bounds.getBottom(), 62.0f + 0.45f * 108.0f, 1.0e-3f);

    // Too small a view collapses the plot onto x 6 or y 8 and still draws.
    EXPECT_FLOAT_EQ (LfoView::curve (v, 10.0f, 124.0f).getBounds().getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (LfoView::curve (v, 170.0f, 12.0f).getBounds().getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (LfoView::curve (v, 170.0f, 12.0f).getBounds().getY(), 8.0f);
}

TEST (LfoView, PaintsTheLfoItIsPointedAt)
{
    auto& p = kit::processor();
    p.setParam (slg4::pid::lfo (1).shape, (float) slg4::shapeSquare);
    p.setParam (slg4::pid::lfo (1).smooth, 0.0f);
    p.setParam (slg4::pid::lfo (3).shape, (float) slg4::shapeSaw);
    p.setParam (slg4::pid::lfo (3).smooth, 0.0f);

    LfoView view (&p, 0);
    view.setSize (170, 124);
    // Square: the top run lies at y 62 - 48.6 = 13.4 through the first half cycle.
    auto image = kit::paint (view);
    EXPECT_EQ (image.getPixelAt (40, 13), kCurve); // fully covered by the 2-unit line
    EXPECT_EQ (image.getPixelAt (40, 62), kGround);
    EXPECT_EQ (image.getPixelAt (85, 0), kFrame);

    // LFO 3's saw crosses the centre line a quarter of the way along (t 0.5).
    view.index = 2;
    image = kit::paint (view);
    EXPECT_TRUE (curveNear (image, 45, 62));
    EXPECT_EQ (image.getPixelAt (40, 13), kGround);

    p.setParam (slg4::pid::lfo (1).shape, 0.0f);
    p.setParam (slg4::pid::lfo (3).shape, 0.0f);
}

TEST (LfoView, UpdateRepaintsOnlyWhenWhatItShowsChanged)
{
    auto& p = kit::processor();
    juce::Component root;
    root.setSize (200, 140);
    LfoView view (&p, 1);
    root.addAndMakeVisible (view);
    view.setBounds (10, 10, 170, 124);
    kit::RepaintRecorder recorder (root);

    view.update();
    EXPECT_EQ (recorder.flush().getBounds(), view.getBounds());
    view.update();
    EXPECT_TRUE (recorder.flush().isEmpty());

    // Rate, sync and retrigger do not change the preview.
    p.setParam (slg4::pid::lfo (2).rate, 7.0f);
    p.setParam (slg4::pid::lfo (2).sync, 0.0f);
    view.update();
    EXPECT_TRUE (recorder.flush().isEmpty());

    for (const auto* id : { &slg4::pid::lfo (2).smooth, &slg4::pid::lfo (2).euHits, &slg4::pid::lfo (2).euSteps,
                            &slg4::pid::lfo (2).shape })
    {
        p.setParam (*id, raw (p, *id) > 1.5f ? 1.0f : 2.0f);
        view.update();
        EXPECT_EQ (recorder.flush().getBounds(), view.getBounds()) << *id;
    }
    view.index = 3;
    view.update();
    EXPECT_EQ (recorder.flush().getBounds(), view.getBounds());
}
