#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "ParamIds.h"
#include "PluginProcessor.h"
#include "views/EnvView.h"

// The envelope curve: stage widths from the square roots of the times, the sustain a
// fixed quarter unit, decay and release bent towards their end level.
namespace
{
const juce::Colour kConcrete { 0xffb9b6ae };
const juce::Colour kCold { 0xff4fd1e0 };
const juce::Colour kGround { 0xff121314 };

void setEnvelope (SlingrevProcessor& p, int index, float a, float d, float s, float r)
{
    const auto& ids = slg4::pid::env (index + 1);
    p.setParam (ids.A, a);
    p.setParam (ids.D, d);
    p.setParam (ids.S, s);
    p.setParam (ids.R, r);
}
} // namespace

TEST (EnvCurve, TheDesignExample)
{
    const auto p = envcurve::points (3.0f, 300.0f, 0.7f, 200.0f, 306.0f, 66.0f);
    EXPECT_FLOAT_EQ (p.x0, 8.0f);
    EXPECT_NEAR (p.x1, 17.87f, 0.01f);
    EXPECT_NEAR (p.x2, 116.61f, 0.01f);
    EXPECT_NEAR (p.x3, 217.38f, 0.01f);
    EXPECT_NEAR (p.x4, 298.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (p.yBase, 58.0f);
    EXPECT_FLOAT_EQ (p.yPeak, 8.0f);
    EXPECT_NEAR (p.ySustain, 23.0f, 1.0e-4f);
    EXPECT_NEAR (p.decayControlX, 37.62f, 0.01f);
    EXPECT_NEAR (p.releaseControlX, 233.51f, 0.01f);
}

TEST (EnvCurve, SustainEndsAndLongestTimes)
{
    EXPECT_FLOAT_EQ (envcurve::points (3, 300, 1.0f, 200, 306, 66).ySustain, 8.0f);  // on the peak line
    EXPECT_FLOAT_EQ (envcurve::points (3, 300, 0.0f, 200, 306, 66).ySustain, 58.0f); // on the base line

    // Every time at 5000 ms: 4/13 of W for each time stage, 1/13 for the sustain.
    const auto p = envcurve::points (5000, 5000, 0.5f, 5000, 306, 66);
    const float w = 290.0f;
    EXPECT_NEAR (p.x1 - p.x0, w * 4.0f / 13.0f, 1.0e-3f);
    EXPECT_NEAR (p.x2 - p.x1, w * 4.0f / 13.0f, 1.0e-3f);
    EXPECT_NEAR (p.x3 - p.x2, w * 1.0f / 13.0f, 1.0e-3f);
    EXPECT_NEAR (p.x4 - p.x3, w * 4.0f / 13.0f, 1.0e-3f);
}

TEST (EnvCurve, MissingValuesAndTinyViewsDrawWithoutDividingByZero)
{
    // All four read as 0: attack and decay a vertical stroke at x 8, the sustain the whole base.
    const auto zero = envcurve::points (0, 0, 0, 0, 306, 66);
    EXPECT_FLOAT_EQ (zero.x1, 8.0f);
    EXPECT_FLOAT_EQ (zero.x2, 8.0f);
    EXPECT_FLOAT_EQ (zero.x3, 298.0f);
    EXPECT_FLOAT_EQ (zero.x4, 298.0f);
    EXPECT_FLOAT_EQ (zero.ySustain, 58.0f);

    const auto narrow = envcurve::points (3, 300, 0.7f, 200, 12, 66);
    for (float x : { narrow.x0, narrow.x1, narrow.x2, narrow.x3, narrow.x4 })
        EXPECT_FLOAT_EQ (x, 8.0f);
    const auto low = envcurve::points (3, 300, 0.7f, 200, 306, 10);
    for (float y : { low.yBase, low.yPeak, low.ySustain })
        EXPECT_FLOAT_EQ (y, 8.0f);
    EXPECT_TRUE (envcurve::path (narrow).getBounds().toNearestInt().getWidth() == 0);
}

TEST (EnvView, ColourByEnvelopeAndTheFillUnderTheLine)
{
    auto& p = kit::processor();
    for (int index = 0; index < 3; ++index)
        setEnvelope (p, index, 3.0f, 300.0f, 0.7f, 200.0f);
    EnvView view (&p, 0);
    view.setSize (306, 66);

    const juce::Colour expected[3] = { kConcrete, kCold, kCold };
    for (int index = 0; index < 3; ++index)
    {
        view.index = index;
        const auto image = kit::paint (view);
        // The sustain line at y 23 between x 117 and 217, 2 units thick.
        EXPECT_EQ (image.getPixelAt (170, 22), expected[index]) << index;
        // Under it the fill: the colour at alpha 0x1f over the ground.
        const auto fill = kGround.overlaidWith (expected[index].withAlpha ((juce::uint8) 0x1f));
        EXPECT_TRUE (kit::near (image.getPixelAt (170, 45), fill)) << index;
        // Above the curve only the ground.
        EXPECT_EQ (image.getPixelAt (170, 14), kGround) << index;
    }
}

TEST (EnvView, ReadsTheEnvelopeItIsPointedAt)
{
    auto& p = kit::processor();
    setEnvelope (p, 0, 3.0f, 300.0f, 1.0f, 200.0f); // sustain on the peak line (y 8)
    setEnvelope (p, 2, 3.0f, 300.0f, 0.0f, 200.0f); // sustain on the base line (y 58)
    EnvView view (&p, 0);
    view.setSize (306, 66);
    auto image = kit::paint (view);
    EXPECT_EQ (image.getPixelAt (170, 8), kConcrete);
    view.index = 2;
    image = kit::paint (view);
    EXPECT_EQ (image.getPixelAt (170, 57), kCold);
    EXPECT_EQ (image.getPixelAt (170, 20), kGround);
}

TEST (EnvView, UpdateRepaintsOnlyWhenTheEnvelopeChanged)
{
    auto& p = kit::processor();
    setEnvelope (p, 1, 3.0f, 300.0f, 0.7f, 200.0f);
    juce::Component root;
    root.setSize (330, 100);
    EnvView view (&p, 1);
    root.addAndMakeVisible (view);
    view.setBounds (12, 10, 306, 66);
    kit::RepaintRecorder recorder (root);

    view.update();
    EXPECT_EQ (recorder.flush().getBounds(), view.getBounds());
    view.update();
    EXPECT_TRUE (recorder.flush().isEmpty());
    p.setParam (slg4::pid::env (1).A, 40.0f); // another envelope: nothing
    view.update();
    EXPECT_TRUE (recorder.flush().isEmpty());
    p.setParam (slg4::pid::env (2).R, 900.0f);
    view.update();
    EXPECT_EQ (recorder.flush().getBounds(), view.getBounds());
    view.update (true);
    EXPECT_EQ (recorder.flush().getBounds(), view.getBounds());
}
