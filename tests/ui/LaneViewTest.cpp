#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "EditorTestKit.h"
#include "ParamIds.h"
#include "PatchBinding.h"
#include "PluginProcessor.h"
#include "Rytm.h"
#include "Synth.h"
#include "views/LaneView.h"

// The rhythm lane: its pattern per bar (with the bar's variation), the playhead, the
// colours of its cells, and its agreement with the engine's rhythm generators.
namespace
{
using kit::raw;

// Colours of the design.
const juce::Colour kHitColour { 0xffe0c14f };    // a hit of a lane that is on
const juce::Colour kOffHitColour { 0xff8b8e91 }; // a hit of a lane that is off
const juce::Colour kEmptyColour { 0xff2c2f32 };  // a cell without a hit
const juce::Colour kCurrentHit { 0xffffffff };
const juce::Colour kCurrentEmpty { 0xff6e7073 };
const juce::Colour kGround { 0xff121314 };

struct LaneSettings
{
    int steps, hits, rot, rate;
    bool on = true;
};

void setLane (SlingrevProcessor& p, int lane, const LaneSettings& s)
{
    const auto& ids = slg4::pid::eu (lane + 1);
    p.setParam (ids.steps, (float) s.steps);
    p.setParam (ids.hits, (float) s.hits);
    p.setParam (ids.rot, (float) s.rot);
    p.setParam (ids.rate, (float) s.rate);
    p.setParam (ids.on, s.on ? 1.0f : 0.0f);
}

void setClock (SlingrevProcessor& p, bool host, bool internal, double beat)
{
    p.hostPlaying = host;
    p.clockRunning = internal;
    p.currentBeat = beat;
}

std::vector<int> hitCells (const lanes::Pattern& pattern)
{
    std::vector<int> cells;
    for (int i = 0; i < pattern.steps; ++i)
        if (lanes::isHit (pattern, i))
            cells.push_back (i);
    return cells;
}

juce::Colour cellColour (const juce::Image& image, int cell, int steps)
{
    const auto c = LaneView::cellBounds (cell, steps, (float) image.getWidth(), (float) image.getHeight()).getCentre();
    return image.getPixelAt ((int) c.x, (int) c.y);
}

// Paints a view of `lane` with the playhead in the middle of every step of the first
// `bars` bars and expects the playhead's cell to show a hit exactly where
// heard (step, beat) says one was played. Counts in `variedBars` the bars whose hits or
// rotation the bar's variation moved away from `settings`.
template <typename Heard>
void expectTheLaneShowsWhatIsHeard (SlingrevProcessor& p, int lane, const LaneSettings& settings, int bars,
                                    Heard&& heard, int& variedBars)
{
    LaneView view (&p, lane);
    view.setSize (200, 26);
    const double mult = slg4::kEuRate[settings.rate];
    const int barSteps = (int) (4.0 * mult);
    variedBars = 0;
    for (int bar = 0; bar < bars; ++bar)
    {
        int steps = 0, hits = 0, rot = 0;
        laneHits (p, lane, bar, steps, hits, rot);
        variedBars += (hits != settings.hits || rot != settings.rot) ? 1 : 0;
        for (int s = 0; s < barSteps; ++s)
        {
            const int64_t step = (int64_t) bar * barSteps + s;
            const double beat = ((double) step + 0.5) / mult;
            const bool played = heard (step, beat);

            setClock (p, false, true, beat);
            const auto state = view.currentState();
            ASSERT_EQ (state.current, (int) (step % steps));
            ASSERT_EQ (state.pattern.steps, steps);
            const auto shown = cellColour (kit::paint (view), state.current, state.pattern.steps);
            ASSERT_TRUE (shown == kCurrentHit || shown == kCurrentEmpty);
            EXPECT_EQ (shown == kCurrentHit, played) << "lane " << lane << ", bar " << bar << ", step " << s;
        }
    }
}
} // namespace

TEST (LaneHits, EuclideanCellsWithoutVariation)
{
    struct Case
    {
        int steps, hits, rot;
        std::vector<int> cells;
    };
    const Case cases[] = {
        { 8, 3, 0, { 0, 3, 6 } },
        { 8, 3, 1, { 1, 4, 7 } },
        { 16, 4, 0, { 0, 4, 8, 12 } },
        { 16, 5, 0, { 0, 4, 7, 10, 13 } },
        { 5, 5, 0, { 0, 1, 2, 3, 4 } },
        { 5, 9, 2, { 0, 1, 2, 3, 4 } }, // hits above the steps light every cell
        { 7, 0, 0, {} },
        { 16, 4, 35, { 3, 7, 11, 15 } }, // a rotation past the steps wraps: 35 mod 16 = 3
    };
    for (const auto& c : cases)
    {
        const auto p = lanes::patternForBar ((float) c.steps, (float) c.hits, (float) c.rot, 0.0f, 0, 5);
        EXPECT_EQ (hitCells (p), c.cells) << c.steps << " steps, " << c.hits << " hits, rotation " << c.rot;
    }
}

TEST (LaneHits, StepsBelowOneBecomeOneAndHitsAreLimited)
{
    const auto none = lanes::patternForBar (0.0f, 0.0f, 0.0f, 0.0f, 0, 0);
    EXPECT_EQ (none.steps, 1);
    EXPECT_EQ (none.hits, 0);
    const auto fractional = lanes::patternForBar (7.9f, 12.0f, 2.7f, 0.0f, 0, 0);
    EXPECT_EQ (fractional.steps, 7);
    EXPECT_EQ (fractional.hits, 7);
    EXPECT_EQ (fractional.rot, 2);
    const auto negative = lanes::patternForBar (8.0f, -3.0f, 0.0f, 0.0f, 0, 0);
    EXPECT_EQ (negative.hits, 0);
}

// Bar 0's draw is 26427 / 65535 (about 0.4033) for lane 0 and 20512 / 65535 for lane 1.
TEST (LaneHits, BarVariationOfTheDesignExamples)
{
    struct Case
    {
        int lane;
        float magi;
        int rotAdded, hitsAdded;
    };
    const Case cases[] = {
        { 0, 0.5f, 4, -1 },     { 0, 0.4f, 0, 0 }, { 0, 0.40320f, 0, 0 }, // just below the draw: no variation
        { 0, 0.40330f, 4, -1 },                                           // just above it
        { 1, 0.5f, 0, 0 },                                                // applies, and both additions are 0
        { 1, 0.0f, 0, 0 },
    };
    auto& p = kit::processor();
    for (const auto& c : cases)
    {
        setLane (p, c.lane, { 16, 6, 3, 0 });
        p.setParam (slg4::pid::magi, c.magi);
        int steps = 0, hits = 0, rot = 0;
        laneHits (p, c.lane, 0, steps, hits, rot);
        EXPECT_EQ (steps, 16);
        EXPECT_EQ (rot, 3 + c.rotAdded) << "lane " << c.lane << ", magi " << c.magi;
        EXPECT_EQ (hits, 6 + c.hitsAdded) << "lane " << c.lane << ", magi " << c.magi;
    }
    p.setParam (slg4::pid::magi, 0.0f);
}

TEST (LaneHits, NegativeBarsAndZeroMagiNeverVary)
{
    for (int64_t bar : { int64_t (-1), int64_t (-7), std::numeric_limits<int64_t>::min() })
        EXPECT_EQ (lanes::patternForBar (16, 6, 3, 1.0f, 0, bar), (lanes::Pattern { 16, 6, 3 })) << bar;
    for (int64_t bar = 0; bar < 64; ++bar)
        EXPECT_EQ (lanes::patternForBar (16, 6, 3, 0.0f, 2, bar), (lanes::Pattern { 16, 6, 3 })) << bar;
}

TEST (LaneHits, MagiOneVariesBarsAndLanesDifferently)
{
    int variedBars = 0, lanesDiffer = 0;
    for (int64_t bar = 0; bar < 64; ++bar)
    {
        const auto a = lanes::patternForBar (16, 6, 3, 1.0f, 0, bar);
        const auto b = lanes::patternForBar (16, 6, 3, 1.0f, 1, bar);
        variedBars += a != lanes::Pattern { 16, 6, 3 } ? 1 : 0;
        lanesDiffer += a != b ? 1 : 0;
    }
    // Two of the nine rotation/hit changes leave a bar as it was; the rest vary.
    EXPECT_GT (variedBars, 32);
    EXPECT_GT (lanesDiffer, 16);
}

// A bar number above 32 bits is taken modulo 2^32, as the engine takes it.
TEST (LaneHits, BarBeyondThirtyTwoBitsWrapsLikeTheEngine)
{
    for (int64_t bar : { int64_t (3), int64_t (12345) })
        EXPECT_EQ (lanes::patternForBar (16, 6, 3, 0.8f, 0, bar + (int64_t (1) << 32)),
                   lanes::patternForBar (16, 6, 3, 0.8f, 0, bar));
}

TEST (LanePosition, StepsBarsAndTheGuards)
{
    struct Case
    {
        double beat, mult;
        bool moves;
        bool running;
        int64_t step, bar;
    };
    const Case cases[] = {
        { 0.0, 4.0, true, true, 0, 0 },
        { 3.99, 4.0, true, true, 15, 0 },
        { 4.0, 4.0, true, true, 16, 1 },
        { 9.0, 3.0, true, true, 27, 2 },   // 1/8T: 12 steps a bar
        { 9.0, 8.0, true, true, 72, 2 },   // 1/32: 32 steps a bar
        { -0.1, 4.0, true, true, -1, -1 }, // before the song's start
        { -4.0, 4.0, true, true, -16, -1 },
        { -4.01, 4.0, true, true, -17, -2 },
        { 5.0, 4.0, false, false, 0, 0 },    // no clock runs
        { 1.0e300, 4.0, true, false, 0, 0 }, // no step number holds this
        { -1.0e300, 4.0, true, false, 0, 0 },
        { std::numeric_limits<double>::infinity(), 4.0, true, false, 0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 4.0, true, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto pos = lanes::positionAt (c.beat, c.mult, c.moves);
        EXPECT_EQ (pos.running, c.running) << c.beat;
        if (c.running)
        {
            EXPECT_EQ (pos.step, c.step) << c.beat;
            EXPECT_EQ (pos.bar, c.bar) << c.beat;
        }
    }
    EXPECT_EQ (lanes::cellOf (-1, 16), 15);
    EXPECT_EQ (lanes::cellOf (-17, 16), 15);
    EXPECT_EQ (lanes::cellOf (35, 16), 3);
}

TEST (LaneView, CellGeometry)
{
    struct Case
    {
        float w;
        int steps;
        float pitch, gap;
    };
    const Case cases[] = {
        { 200.0f, 16, 12.25f, 1.0f },
        { 200.0f, 32, 6.125f, 1.0f },
        { 196.0f, 32, 6.0f, 0.5f },
        { 100.0f, 32, 3.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        const auto first = LaneView::cellBounds (0, c.steps, c.w, 26.0f);
        const auto second = LaneView::cellBounds (1, c.steps, c.w, 26.0f);
        const auto last = LaneView::cellBounds (c.steps - 1, c.steps, c.w, 26.0f);
        EXPECT_FLOAT_EQ (second.getX() - first.getX(), c.pitch) << c.w << " " << c.steps;
        EXPECT_FLOAT_EQ (first.getX(), 2.0f + c.gap);
        EXPECT_FLOAT_EQ (first.getWidth(), c.pitch - 2.0f * c.gap);
        EXPECT_FLOAT_EQ (first.getY(), 3.0f);
        EXPECT_FLOAT_EQ (first.getHeight(), 20.0f);
        EXPECT_NEAR (last.getRight(), c.w - 2.0f - c.gap, 1.0e-4f);
    }
}

TEST (LaneView, ColoursOfHitsEmptyCellsAndThePlayhead)
{
    auto& p = kit::processor();
    p.setParam (slg4::pid::magi, 0.0f);
    setLane (p, 0, { 8, 3, 0, 0, true });
    LaneView view (&p, 0);
    view.setSize (200, 26);

    setClock (p, false, false, 0.0);
    auto image = kit::paint (view);
    const bool hits[8] = { true, false, false, true, false, false, true, false };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (cellColour (image, i, 8), hits[i] ? kHitColour : kEmptyColour) << "cell " << i;
    EXPECT_EQ (image.getPixelAt (100, 1), kGround);

    // Clock running at step 3 (a hit) and at step 4 (no hit); 1/16: four steps a beat.
    setClock (p, false, true, 3.5 / 4.0);
    image = kit::paint (view);
    EXPECT_EQ (cellColour (image, 3, 8), kCurrentHit);
    EXPECT_EQ (cellColour (image, 0, 8), kHitColour);
    setClock (p, false, true, 4.5 / 4.0);
    image = kit::paint (view);
    EXPECT_EQ (cellColour (image, 4, 8), kCurrentEmpty);
    EXPECT_EQ (cellColour (image, 3, 8), kHitColour);

    // A lane that is off shows its hits muted; its playhead still runs.
    setLane (p, 0, { 8, 3, 0, 0, false });
    image = kit::paint (view);
    EXPECT_EQ (cellColour (image, 0, 8), kOffHitColour);
    EXPECT_EQ (cellColour (image, 4, 8), kCurrentEmpty);

    // The host's transport runs the playhead as well.
    setLane (p, 0, { 8, 8, 0, 0, true });
    setClock (p, true, false, 6.5 / 4.0);
    image = kit::paint (view);
    EXPECT_EQ (cellColour (image, 6, 8), kCurrentHit);
    EXPECT_EQ (cellColour (image, 5, 8), kHitColour);
    setClock (p, false, false, 0.0);
}

TEST (LaneView, NoClockShowsBarZeroWithoutPlayhead)
{
    auto& p = kit::processor();
    setLane (p, 0, { 16, 6, 3, 0, true });
    p.setParam (slg4::pid::magi, 0.5f); // bar 0 of lane 0 varies at this magi
    setClock (p, false, false, 9.0);    // a stale position of a clock that stopped
    LaneView view (&p, 0);
    view.setSize (200, 26);
    const auto state = view.currentState();
    EXPECT_EQ (state.current, -1);
    EXPECT_EQ (state.pattern, (lanes::Pattern { 16, 5, 7 }));
    const auto image = kit::paint (view);
    for (int i = 0; i < 16; ++i)
    {
        const auto c = cellColour (image, i, 16);
        EXPECT_TRUE (c == kHitColour || c == kEmptyColour) << "cell " << i;
    }
    p.setParam (slg4::pid::magi, 0.0f);
}

TEST (LaneView, PositionsOutOfRangeStand)
{
    auto& p = kit::processor();
    setLane (p, 1, { 16, 4, 0, 3, true });
    LaneView view (&p, 1);
    view.setSize (200, 26);
    for (double beat :
         { 1.0e300, -1.0e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        setClock (p, false, true, beat);
        EXPECT_EQ (view.currentState().current, -1) << beat;
        const auto image = kit::paint (view);
        EXPECT_EQ (cellColour (image, 0, 16), kHitColour);
    }
    setClock (p, false, false, 0.0);
}

TEST (LaneView, NegativeBeatCountsBackFromTheEndWithoutVariation)
{
    auto& p = kit::processor();
    setLane (p, 0, { 16, 6, 3, 0, true });
    p.setParam (slg4::pid::magi, 1.0f);
    setClock (p, true, false, -0.1);
    LaneView view (&p, 0);
    view.setSize (200, 26);
    const auto state = view.currentState();
    EXPECT_EQ (state.current, 15);
    EXPECT_EQ (state.pattern, (lanes::Pattern { 16, 6, 3 }));
    p.setParam (slg4::pid::magi, 0.0f);
    setClock (p, false, false, 0.0);
}

// The engine's generators play the patch the processor publishes; at the middle of each
// step a generator's value tells whether that step is a hit (the value half a step
// after a hit's start). The lane view, painted with the playhead on that step, must
// show the same: white for a hit, the brightened empty colour otherwise.
TEST (LaneView, ShowsTheHitsTheEngineGeneratorsPlayInEveryBar)
{
    auto& p = kit::processor();
    const LaneSettings settings[3] = { { 16, 5, 2, 0 }, { 12, 7, 0, 4 }, { 8, 3, 1, 1 } };
    for (int lane = 0; lane < 3; ++lane)
        setLane (p, lane, settings[lane]);
    p.setParam (slg4::pid::magi, 0.6f);

    slg4::Patch patch;
    slg4::readPatch (patch, [&p] (const juce::String& id) { return raw (p, id); });
    ASSERT_FLOAT_EQ (patch.magi, 0.6f);
    constexpr float kBpm = 120.0f;
    constexpr int kBars = 12;

    for (int lane = 0; lane < 3; ++lane)
    {
        const auto& e = patch.eu[lane];
        ASSERT_EQ (e.rate, settings[lane].rate);
        const double mult = slg4::kEuRate[e.rate];
        const double halfStepSeconds = 0.5 / mult * 60.0 / kBpm;
        const float valueAfterHit = (float) std::exp (-halfStepSeconds / std::max ((double) e.decay, 0.01));

        int variedBars = 0, engineHits = 0;
        expectTheLaneShowsWhatIsHeard (
            p, lane, settings[lane], kBars,
            [&] (int64_t, double beat)
            {
                const bool engineHit =
                    std::abs (slg4::euValue (e, lane, beat, kBpm, patch.magi) - valueAfterHit) < 1.0e-4f;
                engineHits += engineHit ? 1 : 0;
                return engineHit;
            },
            variedBars);
        if (HasFatalFailure())
            return;
        EXPECT_GT (variedBars, 0) << "lane " << lane << ": magi varied no bar, the test would prove little";
        EXPECT_GT (engineHits, kBars) << "lane " << lane;
    }
    p.setParam (slg4::pid::magi, 0.0f);
    setClock (p, false, false, 0.0);
}

// The synth plays a held note over twelve bars with magi on. The three rhythm sources
// modulate the voice's volume, pan and sub level, which the voice recomputes at every
// control tick; a step is a hit where that value jumps up (a generator's value only
// falls between hits). For every step of every bar, the lane view painted with the
// playhead on that step shows a hit exactly where the synth played one.
TEST (LaneView, TheSynthPlaysTheHitsTheLaneShowsInEveryBar)
{
    auto& p = kit::processor();
    const LaneSettings settings[3] = { { 16, 5, 2, 0 }, { 12, 7, 0, 4 }, { 8, 3, 1, 1 } };
    for (int lane = 0; lane < 3; ++lane)
    {
        setLane (p, lane, settings[lane]);
        p.setParam (slg4::pid::eu (lane + 1).decay, 20.0f); // short, so every hit is a clear jump
    }
    p.setParam (slg4::pid::magi, 0.7f);
    p.setParam (slg4::pid::env (1).S, 1.0f); // the held note keeps its voice running
    p.setParam (slg4::pid::sub, 0.0f);
    const int destinations[3] = { slg4::dstVolume, slg4::dstPan, slg4::dstSub };
    for (int n = 1; n <= 16; ++n)
        p.setParam (slg4::pid::mod (n).src, n <= 3 ? (float) (slg4::srcRytm1 + n) : 0.0f);
    for (int n = 1; n <= 3; ++n)
    {
        p.setParam (slg4::pid::mod (n).dst, (float) destinations[n - 1]);
        p.setParam (slg4::pid::mod (n).amt, 1.0f);
    }

    slg4::Patch patch;
    slg4::readPatch (patch, [&p] (const juce::String& id) { return raw (p, id); });
    ASSERT_EQ (patch.mods.size(), 3u);

    constexpr float kSampleRate = 48000.0f, kBpm = 120.0f;
    constexpr int kTick = 16, kBars = 12;
    slg4::Synth synth;
    synth.prepare (kSampleRate, &p.tables);
    synth.noteOn (patch, 60, 1.0f);
    auto& voice = *synth.voices[0];

    std::set<int64_t> played[3];
    float previous[3] = { 0.0f, 0.0f, 0.0f };
    float left[kTick], right[kTick];
    const int64_t ticks = (int64_t) (kBars * 4 * 60.0 / kBpm * kSampleRate) / kTick;
    for (int64_t t = 0; t < ticks; ++t)
    {
        const double beat = (double) (t * kTick) * kBpm / 60.0 / kSampleRate;
        synth.render (patch, kBpm, beat, left, right, kTick);
        const float value[3] = { voice.ctlVolume - 1.0f, voice.ctlPan, voice.ctlSub };
        for (int lane = 0; lane < 3; ++lane)
        {
            if (value[lane] > previous[lane] + 0.05f)
                played[lane].insert ((int64_t) std::floor (beat * slg4::kEuRate[settings[lane].rate]));
            previous[lane] = value[lane];
        }
    }

    for (int lane = 0; lane < 3; ++lane)
    {
        int variedBars = 0;
        expectTheLaneShowsWhatIsHeard (
            p, lane, settings[lane], kBars, [&] (int64_t step, double) { return played[lane].count (step) == 1; },
            variedBars);
        if (HasFatalFailure())
            return;
        EXPECT_GT (variedBars, 0) << "lane " << lane;
        EXPECT_GT (played[lane].size(), (size_t) kBars) << "lane " << lane;
    }
    for (int n = 1; n <= 3; ++n)
        p.setParam (slg4::pid::mod (n).src, 0.0f);
    p.setParam (slg4::pid::magi, 0.0f);
    setClock (p, false, false, 0.0);
}

TEST (LaneView, UpdateRepaintsOnlyThePlayheadCellsAndNothingWhileThePositionStands)
{
    auto& p = kit::processor();
    p.setParam (slg4::pid::magi, 0.0f);
    setLane (p, 2, { 16, 4, 0, 0, true });
    juce::Component root;
    root.setSize (300, 60);
    LaneView view (&p, 2);
    root.addAndMakeVisible (view);
    view.setBounds (50, 10, 200, 26);
    kit::RepaintRecorder recorder (root);

    setClock (p, false, true, 0.6 / 4.0);
    view.update();
    EXPECT_EQ (recorder.flush().getBounds(), view.getBounds()); // first update: whole lane

    view.update();
    EXPECT_TRUE (recorder.flush().isEmpty()); // nothing moved

    setClock (p, false, true, 0.9 / 4.0); // still step 0
    view.update();
    EXPECT_TRUE (recorder.flush().isEmpty());

    setClock (p, false, true, 1.2 / 4.0); // step 1: cells 0 and 1
    view.update();
    const auto moved = recorder.flush();
    const auto cell0 = LaneView::cellBounds (0, 16, 200.0f, 26.0f).getSmallestIntegerContainer() + view.getPosition();
    const auto cell1 = LaneView::cellBounds (1, 16, 200.0f, 26.0f).getSmallestIntegerContainer() + view.getPosition();
    EXPECT_TRUE (moved.containsRectangle (cell0));
    EXPECT_TRUE (moved.containsRectangle (cell1));
    ASSERT_FALSE (cell0.intersects (cell1));
    EXPECT_EQ (kit::RepaintRecorder::area (moved),
               cell0.getWidth() * cell0.getHeight() + cell1.getWidth() * cell1.getHeight());

    setClock (p, false, false, 0.0); // the clock stops: only the old playhead cell
    view.update();
    EXPECT_EQ (recorder.flush().getBounds(), cell1);

    p.setParam (slg4::pid::eu (3).hits, 5.0f); // a new pattern: the whole lane
    view.update();
    EXPECT_EQ (recorder.flush().getBounds(), view.getBounds());
}
