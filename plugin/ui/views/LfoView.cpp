/*
 * Draws a preview of one LFO. lfopreview::values samples two cycles of the chosen shape and runs
 * them through a one-pole smoother, and LfoView scales them into a path inside its frame.
 * Sample-and-hold and glide values come from a hash of the step number with fixed salts, so the
 * same settings always draw the same curve. The view reads its LFO's shape, hits, steps and smooth
 * parameters and repaints only when they or its index differ from what it last showed.
 */
#include "views/LfoView.h"

#include <algorithm>
#include <cmath>

#include "Hash.h"
#include "Palette.h"
#include "ParamIds.h"
#include "ParamValue.h"
#include "Patch.h"
#include "PluginProcessor.h"
#include "views/ViewFrame.h"

namespace
{
// Plot area inside the view, and the curve's look.
constexpr float kSideInset = 6.0f, kTopInset = 8.0f;
constexpr float kSwing = 0.45f; // +1 is drawn this share of the plot height above the centre
constexpr float kCorner = 4.0f, kStroke = 2.0f;
constexpr float kCycles = 2.0f;
constexpr float kSmoothReach = 0.93f;

// The preview's constants, as fixed numbers so every paint draws the same curve.
constexpr float kTwoPi = 6.2832f, kPi = 3.1416f;
constexpr uint32_t kHoldSalt = 0x53929f28u, kGlideSalt = 0x5f6a3416u;
constexpr int kHeldPerCycle = 4;
constexpr float kBounceFirst = 0.5f, kBounceShrink = 0.6f, kBounceHeight = 2.0f;
constexpr float kSpikeDecay = 4.0f;

float bounce (float p) noexcept
{
    // Each bounce is 0.6 times as long and as high as the one before: 0.5 long and 2 high, then
    // 0.3 and 1.2, with the walk stopped after 64. At p = 0.25 the curve is at the first bounce's
    // top, 1; p = 0.6 is 0.1 into the second, about 0.04.
    float q = p, len = kBounceFirst, height = kBounceHeight;
    for (int j = 0; j < 64 && q > len; ++j)
    {
        q -= len;
        len *= kBounceShrink;
        height *= kBounceShrink;
    }
    return height * std::sin (kPi * q / len) - 1.0f;
}

float euclid (float t, int hits, int steps) noexcept
{
    if (hits < 1)
        return -1.0f;
    const int n = std::max (steps, 1);
    const int k = std::min (n, hits);
    // t spans two cycles, so u runs 0..n and the preview shows the n steps once. A hit step jumps
    // to +1 and decays toward -1, about -0.73 halfway through the step.
    const float u = t * static_cast<float> (n) * 0.5f;
    const int s = static_cast<int> (u);
    const int m = ((s % n) + n) % n;
    // The same spreading rule as the rhythm lanes: with 8 steps and 3 hits, steps 0, 3 and 6 fire.
    if ((static_cast<int64_t> (m) * k) % n < k)
        return 2.0f * std::exp (-kSpikeDecay * (u - static_cast<float> (s))) - 1.0f;
    return -1.0f;
}
} // namespace

namespace lfopreview
{
float heldValue (uint32_t m, uint32_t salt) noexcept
{
    const uint32_t x = slg4::hashMix ((m * 0x9e3779b1u) ^ salt);
    // The low 16 bits, 0..65535, map to -1..1.
    return static_cast<float> (x & 0xffffu) / 32767.5f - 1.0f;
}

float shapeValue (int shape, float t, int hits, int steps) noexcept
{
    const float p = t - std::floor (t);
    switch (shape)
    {
        case slg4::shapeSine: return std::sin (kTwoPi * p);
        case slg4::shapeTriangle: return 1.0f - 4.0f * std::abs (p - 0.5f);
        case slg4::shapeSaw: return 1.0f - 2.0f * p;
        case slg4::shapeSquare: return p < 0.5f ? 1.0f : -1.0f;
        case slg4::shapeSampleHold:
            // m counts quarters of t, not of the phase, so the second cycle holds different values
            // from the first.
            return heldValue (static_cast<uint32_t> (static_cast<int> (kHeldPerCycle * t)), kHoldSalt);
        case slg4::shapeSoft:
        {
            const int m = static_cast<int> (kHeldPerCycle * t);
            const float f = kHeldPerCycle * t - static_cast<float> (m);
            const float a = heldValue (static_cast<uint32_t> (m), kGlideSalt);
            const float b = heldValue (static_cast<uint32_t> (m + 1), kGlideSalt);
            // Cosine easing from a to b over each quarter, so every glide starts and ends flat.
            return a + (b - a) * (0.5f - 0.5f * std::cos (kPi * f));
        }
        case slg4::shapeBounce: return bounce (p);
        case slg4::shapeChaos:
            // Built on t, not the phase, so this curve does not repeat between the two cycles.
            return 0.6f * std::sin (9.1f * t) * std::sin (3.3f * t + 1.0f)
                   + 0.4f * std::sin (17.0f * t + std::sin (5.0f * t));
        default: return euclid (t, hits, steps); // Euklid, and any shape out of range
    }
}

std::array<float, kPoints> values (float rawShape, float rawHits, float rawSteps, float smooth) noexcept
{
    const int shape = uiparam::truncated (rawShape);
    const int hits = uiparam::truncated (rawHits);
    const int steps = std::max (uiparam::truncated (rawSteps), 1);
    // c is the smoother's step: smooth 0 gives 1, no smoothing, while smooth 1 gives 0.07, each
    // point moving 7 % toward the shape.
    const float c = 1.0f - kSmoothReach * std::clamp (smooth, 0.0f, 1.0f);

    std::array<float, kPoints> out {};
    float y = 0.0f;
    for (int i = 0; i < kPoints; ++i)
    {
        const float t = kCycles * static_cast<float> (i) / static_cast<float> (kPoints - 1);
        const float v = shapeValue (shape, t, hits, steps);
        // The first point starts on the shape itself, so the curve does not climb from zero.
        y = i == 0 ? v : y + (v - y) * c;
        out[(size_t) i] = y;
    }
    return out;
}
} // namespace lfopreview

LfoView::LfoView (SlingrevProcessor* p, int i)
    : processor (p),
      index (i)
{
    auto* apvts = p != nullptr ? &p->apvts : nullptr;
    for (int n = 1; n <= slg4::pid::kNumLfos; ++n)
    {
        const auto& ids = slg4::pid::lfo (n);
        values[(size_t) (n - 1)] = { RawValue (apvts, ids.shape), RawValue (apvts, ids.euHits),
                                     RawValue (apvts, ids.euSteps), RawValue (apvts, ids.smooth) };
    }
    setInterceptsMouseClicks (false, false);
}

LfoView::~LfoView() = default;

LfoView::Inputs LfoView::read() const
{
    // The LFO's number is clamped as the identifiers clamp it.
    const auto& v = values[(size_t) juce::jlimit (0, slg4::pid::kNumLfos - 1, index)];
    Inputs in;
    in.shape = v[0].load();
    in.hits = v[1].load();
    in.steps = v[2].load();
    in.smooth = v[3].load();
    in.index = index;
    return in;
}

bool LfoView::isStale() const { return ! (read() == shown); }

void LfoView::update (bool force)
{
    if (viewframe::takeIfChanged (shown, read(), force))
        repaint();
}

juce::Path LfoView::curve (const std::array<float, lfopreview::kPoints>& v, float w, float h)
{
    const float plotW = std::max (0.0f, w - 2.0f * kSideInset);
    const float plotH = std::max (0.0f, h - 2.0f * kTopInset);
    const float yc = kTopInset + plotH * 0.5f;
    juce::Path path;
    for (int i = 0; i < lfopreview::kPoints; ++i)
    {
        const float x = kSideInset + plotW * static_cast<float> (i) / static_cast<float> (lfopreview::kPoints - 1);
        // A value of +1 is drawn 0.45 of the plot height above the centre, leaving 5 % of the plot
        // between the curve and the plot's top.
        const float y = yc - kSwing * plotH * v[(size_t) i];
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void LfoView::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    viewframe::paint (g, w, h, kCorner);

    const Inputs in = read();
    g.setColour (SlgColours::sodium);
    g.strokePath (curve (lfopreview::values (in.shape, in.hits, in.steps, in.smooth), w, h),
                  juce::PathStrokeType (kStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
