#pragma once

#include <array>
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Patch.h"
#include "RawValue.h"

class SlingrevProcessor;

// A still preview of one LFO's curve from its shape, Euclid hits and steps and its
// smoothing ("lfo<n>Shape", "EuHits", "EuSteps", "Smooth"): two cycles, or one whole
// Euclid pattern. Rate, sync and retrigger do not change it. The random shapes use a
// fixed hash, not the voices' generators. LfoPanel owns it and points it at an LFO.
namespace lfopreview
{
inline constexpr int kPoints = 161;

// The preview's fixed pseudo-random value in -1..1 for index m and salt s.
float heldValue (uint32_t m, uint32_t salt) noexcept;

// The shape's raw value at t (0..2 cycles) before smoothing.
float shapeValue (int shape, float t, int hits, int steps) noexcept;

// The 161 plotted values (smoothing applied), from the raw parameter values.
std::array<float, kPoints> values (float rawShape, float rawHits, float rawSteps, float smooth) noexcept;
} // namespace lfopreview

class LfoView : public juce::Component
{
public:
    LfoView (SlingrevProcessor* processor, int index);
    ~LfoView() override;

    void paint (juce::Graphics& g) override;

    // Whether the four parameters the preview depends on (or the index) differ from
    // what the view last showed.
    bool isStale() const;
    // Called on every poll tick and on a selection: repaints only when stale (or always
    // when forced) and remembers what it asked to show.
    void update (bool force = false);

    // The curve as drawn into a view of width w and height h.
    static juce::Path curve (const std::array<float, lfopreview::kPoints>& v, float w, float h);

    SlingrevProcessor* processor; // not owned
    int index;                    // LFO 0..3

private:
    struct Inputs
    {
        float shape = -1.0f, hits = -1.0f, steps = -1.0f, smooth = -1.0f;
        int index = -1;
        bool operator== (const Inputs& o) const noexcept
        {
            return shape == o.shape && hits == o.hits && steps == o.steps && smooth == o.smooth && index == o.index;
        }
    };
    Inputs read() const;
    Inputs shown; // what the last update asked to show

    // Shape, Euclid hits, Euclid steps and smoothing of each LFO, found once.
    std::array<std::array<RawValue, 4>, slg4::kNumLfos> values;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoView)
};
