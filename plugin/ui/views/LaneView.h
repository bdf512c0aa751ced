#pragma once

#include <array>
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Patch.h"
#include "RawValue.h"

class SlingrevProcessor;

// One rhythm generator's bar as a row of cells: hit cells lit in the rhythm colour
// (muted while the lane is off), the current step highlighted while the host or the
// internal clock runs. It reads the lane's "eu<n>..." parameters, "magi" and the
// processor's clock atomics. The bar's variation comes from slg4::applyBarVariation,
// the very code the engine's generators play (engine/Rytm.h), so the lane shows
// the hits of the bar being heard. RytmPanel owns three of these.
namespace lanes
{
// One bar of a lane: its step count (at least 1), hit count (0..steps) and rotation
// (not reduced; it may exceed the steps).
struct Pattern
{
    int steps = 1;
    int hits = 0;
    int rot = 0;

    bool operator== (const Pattern& o) const noexcept { return steps == o.steps && hits == o.hits && rot == o.rot; }
    bool operator!= (const Pattern& o) const noexcept { return ! (*this == o); }
};

// The pattern of `lane` (0..2) in `bar` from the raw parameter values: counts truncated
// toward zero, steps at least 1, the bar's variation when bar >= 0 and magi > 0, then
// the hits limited to 0..steps.
Pattern patternForBar (float rawSteps, float rawHits, float rawRot, float magi, int lane, int64_t bar) noexcept;

// Whether cell i (0..steps-1) of the pattern carries a hit.
bool isHit (const Pattern& p, int64_t cell) noexcept;

// Where the clock stands for a lane of `stepsPerBeat` steps per beat: the step and the
// bar (four beats) of `beat`, or not running. A beat whose step number cannot be held
// (not finite, or beyond the engine's limit) counts as standing.
struct Position
{
    bool running = false;
    int64_t step = 0;
    int64_t bar = 0;
};
Position positionAt (double beat, double stepsPerBeat, bool clockMoves) noexcept;

// The cell of `step` in a lane of `steps` cells; negative steps count back from the end.
int cellOf (int64_t step, int steps) noexcept;
} // namespace lanes

// The lane's pattern for one bar, read from the processor's parameters.
void laneHits (SlingrevProcessor& processor, int lane, int64_t bar, int& steps, int& hits, int& rot);

class LaneView : public juce::Component
{
public:
    LaneView (SlingrevProcessor* processor, int index);
    ~LaneView() override;

    void paint (juce::Graphics& g) override;

    // Called on every poll tick: repaints only what moved (the old and the new current
    // cell when the playhead steps on) or the whole lane when its pattern or look changed.
    void update();

    // What the view shows now, read from the processor.
    struct State
    {
        lanes::Pattern pattern;
        int current = -1; // the highlighted cell, -1 while no clock runs
        bool on = false;
        int width = 0; // the view's width when the state was taken (cell geometry)
        int height = 0;

        bool sameLook (const State& o) const noexcept
        {
            return pattern == o.pattern && on == o.on && width == o.width && height == o.height;
        }
    };
    State currentState() const;

    // The rectangle of cell i in a view of the given size (cells span x 2 .. w - 2).
    static juce::Rectangle<float> cellBounds (int i, int steps, float w, float h) noexcept;

    SlingrevProcessor* processor; // not owned
    int index;                    // lane 0..2 (parameters "eu1..." to "eu3...")

private:
    State drawn; // what the last update asked to show
    bool hasDrawn = false;

    // Each lane's on, rate, steps, hits and rotation, and "magi", found once.
    struct LaneValues
    {
        RawValue on, rate, steps, hits, rot;
    };
    std::array<LaneValues, slg4::kNumRytms> laneValues;
    RawValue magiValue;

    void repaintCell (int cell, int steps);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaneView)
};
