#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Patch.h"
#include "RawValue.h"

class SlingrevProcessor;

// The shape of one envelope ("env<n>A", "D", "S", "R"): attack line, decay and release
// curves, the sustain as a fixed quarter-unit stretch; each time stage is as wide as the
// square root of its share of the longest time (5000 ms). Concrete for the amplitude
// envelope, cold for the other two. EnvPanel owns it and points it at an envelope.
namespace envcurve
{
// The stage points of the curve in a view of width w and height h (design units).
struct Points
{
    float x0, x1, x2, x3, x4; // start, peak, end of decay, end of sustain, end
    float yBase, yPeak, ySustain;
    float decayControlX, releaseControlX;
};

// A, D, R in milliseconds, S 0..1.
Points points (float attackMs, float decayMs, float sustain, float releaseMs, float w, float h) noexcept;

// The open curve through those points.
juce::Path path (const Points& p);
} // namespace envcurve

class EnvView : public juce::Component
{
public:
    EnvView (SlingrevProcessor* processor, int index);
    ~EnvView() override;

    void paint (juce::Graphics& g) override;

    // Whether the envelope's parameters or the index differ from what the view last
    // showed.
    bool isStale() const;
    // Called on every poll tick and on a knob change: repaints only when stale (or
    // always when forced) and remembers what it asked to show.
    void update (bool force = false);

    SlingrevProcessor* processor; // not owned
    int index;                    // envelope 0..2

private:
    struct Inputs
    {
        float a = -1.0f, d = -1.0f, s = -1.0f, r = -1.0f;
        int index = -1;
        bool operator== (const Inputs& o) const noexcept
        {
            return a == o.a && d == o.d && s == o.s && r == o.r && index == o.index;
        }
    };
    Inputs read() const;
    Inputs shown; // what the last update asked to show

    // A, D, S, R of each envelope, found once.
    std::array<std::array<RawValue, 4>, slg4::kNumEnvelopes> values;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvView)
};
