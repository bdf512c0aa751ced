#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "LanguageTestSupport.h"
#include "Palette.h"
#include "ParamIds.h"
#include "PluginProcessor.h"
#include "views/WaveView.h"

#include <cmath>

// The wave view against its design: where the bold frame lands for a position (frames
// blended sample by sample), its colour for A, B and a switched-off oscillator, and
// what it records of the last paint. Expected points are computed here from the
// design's geometry and the processor's bank.
namespace
{
constexpr int kW = 420, kH = 82; // the view's size in a 444-wide oscillator panel

SlingrevProcessor& proc() { return kit::processor(); }

void set (const juce::String& id, float v) { proc().setParam (id, v); }

void setOsc (int osc, int table, float pos, bool on)
{
    const auto& ids = slg4::pid::osc (osc);
    set (ids.table, (float) table);
    set (ids.pos, pos);
    set (ids.on, on ? 1.0f : 0.0f);
}

// The design's geometry of a view kW x kH.
struct Geometry
{
    float aw = kW - 16.0f, ah = kH - 12.0f;
    float dxMax = 0.18f * aw, dyMax = 0.38f * ah;
    float fw = aw - dxMax, fh = ah - dyMax;
};

float sampleAt (int table, float q, int j)
{
    const auto& t = proc().tables[(size_t) table].samples;
    const float x = 31.0f * q;
    const int f = (int) x;
    const float frac = x - (float) f;
    const int i = (8 * j) & 1016;
    const float a = t[(size_t) f * 1024 + (size_t) i], b = t[(size_t) (std::min (f, 30) + 1) * 1024 + (size_t) i];
    return a + (b - a) * frac;
}

juce::Point<float> framePoint (int table, float q, int j)
{
    const Geometry gm;
    const float dx = (1.0f - q) * gm.dxMax, dy = q * gm.dyMax;
    return { 8.0f + dx + (float) j * gm.fw / 128.0f,
             6.0f + dy + gm.fh / 2.0f - 0.45f * gm.fh * sampleAt (table, q, j) };
}

// A point of the frame where the curve is nearly flat (so a 2-unit stroke covers the
// pixel), clear of the label in the top right corner.
int flatPoint (int table, float q)
{
    int best = 1;
    float bestSlope = 1.0e9f;
    for (int j = 2; j < 127; ++j)
    {
        const auto p = framePoint (table, q, j);
        if (p.x > kW * 0.55f && p.y < 20.0f)
            continue;
        const float slope = std::abs (framePoint (table, q, j + 1).y - framePoint (table, q, j - 1).y)
                            + std::abs (framePoint (table, q, j + 2).y - framePoint (table, q, j - 2).y);
        if (slope < bestSlope)
        {
            bestSlope = slope;
            best = j;
        }
    }
    return best;
}

juce::Colour pixelAt (const juce::Image& img, juce::Point<float> p)
{
    return img.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}
} // namespace

TEST (WaveView, BoldFrameLandsAtItsPositionInTheOscillatorsColour)
{
    struct Case
    {
        int osc, table;
        float pos;
        bool on;
        juce::Colour colour;
    };
    const Case cases[] = {
        { 0, 0, 0.0f, true, SlgColours::sodium }, // frame 0, top right of the stack
        { 0, 3, 1.0f, true, SlgColours::sodium }, // frame 31 itself, bottom left
        { 1, 1, 0.5f, true, SlgColours::cold },   // frames 15 and 16 blended half and half
        { 1, 5, 0.3f, true, SlgColours::cold },
        { 0, 2, 0.7f, false, SlgColours::muted }, // off: muted at full opacity, same place
        { 1, 11, 0.25f, false, SlgColours::muted },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("osc ") + juce::String (c.osc) + " table " + juce::String (c.table) + " pos "
                      + juce::String (c.pos));
        setOsc (c.osc, c.table, c.pos, c.on);
        WaveView v (&proc(), c.osc);
        v.setSize (kW, kH);
        const auto img = kit::paint (v);
        const int j = flatPoint (c.table, c.pos);
        const auto at = pixelAt (img, framePoint (c.table, c.pos, j));
        EXPECT_TRUE (kit::near (at, c.colour)) << at.toDisplayString (true).toStdString() << " at j " << j;
        // Off, the frame must not be drawn lit either.
        if (! c.on)
            EXPECT_FALSE (kit::near (at, c.osc == 0 ? SlgColours::sodium : SlgColours::cold));
    }
}

// Halfway between two frames the bold line follows their blend, not either frame. The
// bank is searched for a place where neighbouring frames differ clearly and the line is flat.
TEST (WaveView, InBetweenPositionsBlendNeighbouringFrames)
{
    const Geometry gm;
    struct Probe
    {
        int table = -1, frame = 0, j = 0;
        float gap = 0.0f;
    };
    Probe best;
    for (int table = 0; table < 12; ++table)
        for (int f = 0; f < 31; ++f)
        {
            const float pos = ((float) f + 0.5f) / 31.0f;
            for (int j = 2; j < 127; ++j)
            {
                const auto blend = framePoint (table, pos, j);
                const float slope = std::abs (framePoint (table, pos, j + 1).y - framePoint (table, pos, j - 1).y);
                if (slope > 1.0f || (blend.x > kW * 0.55f && blend.y < 20.0f))
                    continue;
                const float sf = proc().tables[(size_t) table].samples[(size_t) f * 1024 + (size_t) ((8 * j) & 1016)];
                const float yf = 6.0f + pos * gm.dyMax + gm.fh / 2.0f - 0.45f * gm.fh * sf;
                if (std::abs (yf - blend.y) > best.gap)
                    best = { table, f, j, std::abs (yf - blend.y) };
            }
        }
    ASSERT_GE (best.gap, 4.0f) << "no place where two neighbouring frames differ clearly";

    const float pos = ((float) best.frame + 0.5f) / 31.0f;
    setOsc (0, best.table, pos, true);
    WaveView v (&proc(), 0);
    v.setSize (kW, kH);
    const auto img = kit::paint (v);
    const auto blend = framePoint (best.table, pos, best.j);
    const float sf =
        proc().tables[(size_t) best.table].samples[(size_t) best.frame * 1024 + (size_t) ((8 * best.j) & 1016)];
    const float yf = 6.0f + pos * gm.dyMax + gm.fh / 2.0f - 0.45f * gm.fh * sf;
    EXPECT_TRUE (kit::near (pixelAt (img, blend), SlgColours::sodium));
    EXPECT_FALSE (kit::near (pixelAt (img, { blend.x, yf }), SlgColours::sodium));
}

TEST (WaveView, BackgroundAndOutline)
{
    setOsc (0, 0, 0.5f, true);
    WaveView v (&proc(), 0);
    v.setSize (kW, kH);
    const auto img = kit::paint (v);
    EXPECT_TRUE (kit::near (img.getPixelAt (3, kH / 2), SlgColours::ground));      // left of the drawing area
    EXPECT_TRUE (kit::near (img.getPixelAt (kW / 2, kH - 2), SlgColours::ground)); // below it
    EXPECT_TRUE (kit::near (img.getPixelAt (0, kH / 2), SlgColours::line));        // the outline
    EXPECT_TRUE (kit::near (img.getPixelAt (kW - 1, kH / 2), SlgColours::line));
}

TEST (WaveView, TooSmallForFramesStillDrawsItsFrame)
{
    setOsc (1, 4, 0.6f, true);
    WaveView v (&proc(), 1);
    v.setSize (12, 10);
    const auto img = kit::paint (v);
    EXPECT_TRUE (kit::near (img.getPixelAt (0, 5), SlgColours::line));
    EXPECT_EQ (v.lastTable, 4);
    EXPECT_NEAR (v.lastPos, 0.6f, 1.0e-6f);
    for (int x = 1; x < 11; ++x)
        for (int y = 1; y < 9; ++y)
            EXPECT_FALSE (kit::near (img.getPixelAt (x, y), SlgColours::cold));
}

TEST (WaveView, RecordsWhatItDrewAndKnowsWhenThatIsStale)
{
    const auto& ids = slg4::pid::osc (0);
    setOsc (0, 2, 0.40f, true);
    WaveView v (&proc(), 0);
    v.setSize (kW, kH);
    EXPECT_EQ (v.lastTable, -1);
    EXPECT_TRUE (v.isStale()); // before the first paint

    kit::paint (v);
    EXPECT_EQ (v.lastTable, 2);
    EXPECT_NEAR (v.lastPos, 0.40f, 1.0e-6f);
    EXPECT_EQ (v.lastOn, 1);
    EXPECT_FALSE (v.isStale());

    struct Step
    {
        const juce::String* id;
        float value;
        bool stale;
    };
    const Step steps[] = {
        { &ids.pos, 0.4015f, false }, // within 0.002 of what was drawn
        { &ids.pos, 0.4100f, true },  { &ids.table, 3.0f, true },
        { &ids.on, 0.0f, true },    // switched off: the bold frame must turn muted
        { &ids.warp, 2.0f, false }, // the warp mode is not drawn
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (*s.id + " = " + juce::String (s.value));
        setOsc (0, 2, 0.40f, true);
        kit::paint (v);
        set (*s.id, s.value);
        EXPECT_EQ (v.isStale(), s.stale);
        set (ids.warp, 0.0f);
    }
}

TEST (WaveView, LabelNamesTheTableInTheActiveLanguage)
{
    LanguageScope flags;
    struct Case
    {
        bool english;
        int table;
        float pos;
        const char* text;
    };
    const Case cases[] = {
        { false, 5, 0.456f, "Additiv  46 %" }, { true, 5, 0.456f, "Additive  46 %" },
        { true, 10, 0.0f, "Choir  0 %" },      { false, 10, 1.0f, "K\xc3\xb6r  100 %" },
        { true, 12, 0.5f, "  50 %" }, // no such table: no name
        { true, -1, 0.5f, "  50 %" },
    };
    for (const auto& c : cases)
    {
        if (c.english)
            flags.engelska();
        else
            flags.svenska();
        EXPECT_EQ (WaveView::labelText (c.table, c.pos), juce::String::fromUTF8 (c.text));
    }
}
