// The parameter tree: identifiers, names, kinds, ranges, steps, skews, defaults and
// the unit code behind each float parameter's text, against a table written out here.
#include <cstring>

#include "Names.h"
#include "ProcessorFixture.h"
#include "ValueTexts.h"

using namespace slg4test;
using slg4::U;

namespace
{
// Selects which JUCE parameter class the switch in the test must find through dynamic_cast.
enum class Kind
{
    boolean,
    choice,
    real
};

// One row per parameter, in tree order. Rows that leave fields unset get a linear 0..1 range with
// no step, a default of 0 and the percent unit.
struct Expected
{
    juce::String id;
    Kind kind;
    juce::String name;
    float start = 0, end = 1, step = 0;
    uint32_t skewBits = 0; // 0: linear
    float defaultValue = 0;
    // Read only for real rows, where it is passed to formatValue to build the expected text.
    U unit = U::percent;
    // Set only by choice rows; the test compares the choice parameter's choices against the array
    // it points to.
    const juce::StringArray* items = nullptr;
};

// Names containing escaped non-ASCII bytes go through fromUTF8, so the bytes are read as UTF-8.
juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }

// Each skew is compared bit for bit through bitsOf, so these constants must match the layout's
// float exactly.
constexpr uint32_t kCutoffSkew = 0x3E6B0B03, kAttackSkew = 0x3E5C2D5E, kDecaySkew = 0x3E8BDE8A, kRateSkew = 0x3E829915,
                   kRytmDecaySkew = 0x3E96111B, kGlideSkew = 0x3EC1A812;

// Builds the table in the same order the processor's tree lists its parameters. The test pairs
// rows with parameters by position, so a new parameter needs a row at the same position and a new
// total in place of 162.
std::vector<Expected> expectedTree()
{
    std::vector<Expected> t;
    // The trailing skew defaults to 0, which means a linear range.
    auto real = [&t] (juce::String id, juce::String name, float s, float e, float step, float def, U u,
                      uint32_t skew = 0) {
        t.push_back ({ id, Kind::real, name, s, e, step, skew, def, u, nullptr });
    };
    auto choice = [&t] (juce::String id, juce::String name, const juce::StringArray& items, int def) {
        // A choice spans 0..count-1 with step 1, and its default is an index. For example, four
        // items give a range of 0..3. The unit is only a placeholder here.
        t.push_back ({ id, Kind::choice, name, 0, (float) items.size() - 1, 1, 0, (float) def, U::percent, &items });
    };
    auto boolean = [&t] (juce::String id, juce::String name, bool def) {
        // A boolean spans 0..1 with step 1, and its default is stored as 1 or 0.
        t.push_back ({ id, Kind::boolean, name, 0, 1, 1, 0, def ? 1.0f : 0.0f, U::percent, nullptr });
    };

    // Both oscillators share ids after the "a"/"b" prefix and share ranges; only the Level default
    // differs (0.8 for a, 0 for b).
    for (juce::String x : { "a", "b" })
    {
        const juce::String o = x == "a" ? "Osc A " : "Osc B ";
        boolean (x + "On", o + utf8 ("p\xc3\xa5"), true);
        choice (x + "Table", o + "tabell", slg4::tableNames(), 0);
        real (x + "Pos", o + "position", 0, 1, 0, 0, U::percent);
        choice (x + "Warp", o + "varp", slg4::warpNames(), 0);
        real (x + "WarpAmt", o + utf8 ("varp-m\xc3\xa4ngd"), 0, 1, 0, 0, U::percent);
        real (x + "Oct", o + "oktav", -3, 3, 1, 0, U::signedInt);
        real (x + "Semi", o + "halvton", -24, 24, 1, 0, U::semitones);
        real (x + "Fine", o + "fin", -100, 100, 0, 0, U::cents);
        real (x + "Level", o + utf8 ("niv\xc3\xa5"), 0, 1, 0, x == "a" ? 0.8f : 0.0f, U::percent);
        real (x + "Uni", o + "unison", 1, 8, 1, 1, U::integer);
        real (x + "Detune", o + "detune", 0, 1, 0, 0.2f, U::percent);
        real (x + "Blend", o + "blend", 0, 1, 0, 0.6f, U::percent);
        real (x + "Width", o + "bredd", 0, 1, 0, 0.6f, U::percent);
    }
    real ("sub", "Sub", 0, 1, 0, 0, U::percent);
    real ("noise", "Brus", 0, 1, 0, 0, U::percent);
    boolean ("filterOn", utf8 ("Filter p\xc3\xa5"), true);
    choice ("filter", "Filtertyp", slg4::filterNames(), 0);
    real ("cutoff", "Cutoff", 20, 16000, 0, 3000, U::hertz, kCutoffSkew);
    real ("res", "Resonans", 0, 0.98f, 0, 0.2f, U::percent);
    real ("drive", "Drive", 0, 1, 0, 0.1f, U::percent);
    real ("keytrack", utf8 ("Key-f\xc3\xb6lj"), 0, 1, 0, 0.4f, U::percent);
    real ("fenvAmt", "Filter-env", -1, 1, 0, 0, U::signedPercent);
    real ("warmth", utf8 ("V\xc3\xa4rme"), 0, 1, 0, 0.35f, U::percent);
    const char* envNames[] = { "Volym-env ", "Env 2 ", "Env 3 " };
    // The three envelopes share ranges and skews; only env1's sustain defaults to 0.7.
    for (int n = 1; n <= 3; ++n)
    {
        const juce::String e = "env" + juce::String (n), name = envNames[n - 1];
        real (e + "A", name + "attack", 1, 5000, 0, 3, U::millis, kAttackSkew);
        real (e + "D", name + "decay", 5, 5000, 0, 300, U::millis, kDecaySkew);
        real (e + "S", name + "sustain", 0, 1, 0, n == 1 ? 0.7f : 0.0f, U::percent);
        real (e + "R", name + "release", 5, 5000, 0, 200, U::millis, kDecaySkew);
    }
    for (int n = 1; n <= 4; ++n)
    {
        const juce::String l = "lfo" + juce::String (n), name = "LFO " + juce::String (n) + " ";
        choice (l + "Shape", name + "form", slg4::lfoShapeNames(), 0);
        boolean (l + "Sync", name + "synk", true);
        choice (l + "Beats", name + "takt", slg4::beatNames(), 4);
        real (l + "Rate", name + "fart", 0.02f, 30, 0, 2, U::hertz, kRateSkew);
        boolean (l + "Retrig", name + "omstart", true);
        real (l + "Smooth", name + "mjukhet", 0, 1, 0, 0, U::percent);
        real (l + "EuHits", name + "slag", 1, 16, 1, 3, U::integer);
        real (l + "EuSteps", name + "steg", 1, 16, 1, 8, U::integer);
    }
    for (int n = 1; n <= 3; ++n)
    {
        const juce::String e = "eu" + juce::String (n), name = "Rytm " + juce::String (n) + " ";
        boolean (e + "On", name + utf8 ("p\xc3\xa5"), true);
        real (e + "Steps", name + "steg", 1, 32, 1, 16, U::integer);
        real (e + "Hits", name + "slag", 0, 32, 1, 4, U::integer);
        real (e + "Rot", name + "rotation", 0, 31, 1, 0, U::integer);
        choice (e + "Rate", name + "takt", slg4::euRateNames(), 0);
        real (e + "Decay", name + "decay", 10, 1500, 0, 150, U::millis, kRytmDecaySkew);
    }
    real ("magi", "Magi", 0, 1, 0, 0, U::percent);
    for (int n = 1; n <= 16; ++n)
    {
        const juce::String m = "m" + juce::String (n), name = "Mod " + juce::String (n) + " ";
        choice (m + "Src", name + utf8 ("k\xc3\xa4lla"), slg4::srcNames(), 0);
        choice (m + "Dst", name + utf8 ("m\xc3\xa5l"), slg4::dstNames(), 10);
        real (m + "Amt", name + utf8 ("m\xc3\xa4ngd"), -1, 1, 0, 0, U::signedPercent);
    }
    for (int n = 1; n <= 4; ++n)
        real ("mac" + juce::String (n), "Makro " + juce::String (n), 0, 1, 0, 0, U::percent);
    boolean ("mono", "Mono", false);
    real ("glide", "Glid", 0, 500, 0, 0, U::millis, kGlideSkew);
    real ("level", "Volym", 0, 1.5f, 0, 0.7f, U::percent);
    real ("dist", "Distorsion", 0, 1, 0, 0, U::percent);
    real ("chorus", "Chorus", 0, 1, 0, 0, U::percent);
    real ("delayMix", "Eko", 0, 0.6f, 0, 0, U::percent);
    real ("delayFb", utf8 ("Eko-\xc3\xa5terkoppling"), 0, 0.65f, 0, 0.4f, U::percent);
    choice ("delayTime", "Eko-tid", slg4::delayNames(), 2);
    real ("revMix", "Rum", 0, 0.6f, 0, 0, U::percent);
    real ("revSize", "Rum-storlek", 0, 1, 0, 0.6f, U::percent);
    // bpm is the only parameter with a fractional step, and it uses the decimal unit.
    real ("bpm", "Internt tempo", 60, 180, 0.1f, 126, U::decimal);
    return t;
}

// memcpy copies the float's bits into an integer without breaking aliasing rules, so two skews
// compare equal only if they are the same bits.
uint32_t bitsOf (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}
} // namespace

TEST (ParameterLayout, EveryParameterInTreeOrder)
{
    auto& p = sharedProcessor();
    const auto expected = expectedTree();
    const auto& params = p.getParameters();
    // Both sizes are checked first so that expected[i] below stays in range.
    ASSERT_EQ (params.size(), 162);
    ASSERT_EQ (expected.size(), 162u);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expected[(size_t) i];
        SCOPED_TRACE (e.id);
        // A failed ASSERT here returns from the whole test body, so later parameters go unchecked.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, e.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // A maximum length of 1000 keeps getName from shortening any expected name.
        EXPECT_EQ (ranged->getName (1000), e.name);
        EXPECT_TRUE (ranged->getLabel().isEmpty());
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);

        // The range fields are compared exactly, so the float literals in the table must be the
        // same values the layout uses.
        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (range.start, e.start);
        EXPECT_EQ (range.end, e.end);
        EXPECT_EQ (range.interval, e.step);
        EXPECT_FALSE (range.symmetricSkew);
        // Unskewed ranges must keep a skew of exactly 1.
        if (e.skewBits != 0)
            EXPECT_EQ (bitsOf (range.skew), e.skewBits);
        else
            EXPECT_EQ (range.skew, 1.0f);

        // The default is stored normalised, so it is mapped back to real units. The tolerance is
        // relative with a floor: a default of 3000 allows 0.03, and a default of 0 allows 1e-5.
        const float defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        EXPECT_NEAR (defaultValue, e.defaultValue, 1.0e-5f * std::max (1.0f, std::abs (e.defaultValue)));

        switch (e.kind)
        {
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (c, nullptr);
                EXPECT_EQ (c->choices, *e.items);
                break;
            }
            case Kind::real:
            {
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                // The text follows the parameter's own unit code; a host's length limit is ignored.
                for (float probe : { 0.0f, 0.37f, 1.0f })
                {
                    const float v = ranged->convertFrom0to1 (probe);
                    EXPECT_EQ (ranged->getText (probe, 2), slg4::formatValue (e.unit, v));
                }
                // Text after the number is ignored, and the expected value goes through the same
                // convertTo0to1 as the parsed 12.5.
                EXPECT_EQ (ranged->getValueForText ("12.5 x"), ranged->convertTo0to1 (12.5f));
                break;
            }
        }
    }
}

TEST (ParameterLayout, SkewedRangesPutTheirCentreAtHalfTravel)
{
    auto& p = sharedProcessor();
    const std::pair<const char*, float> centres[] = { { "cutoff", 800.0f }, { "env1A", 200.0f },
                                                      { "env2D", 400.0f },  { "env3R", 400.0f },
                                                      { "lfo4Rate", 2.0f }, { "eu2Decay", 150.0f },
                                                      { "glide", 80.0f } };
    for (const auto& [id, centre] : centres)
    {
        auto* param = p.apvts.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_NEAR (param->convertFrom0to1 (0.5f), centre, centre * 1.0e-5f) << id;
    }
}

// This test changes values, so it takes freshProcessor rather than the shared processor other
// tests read.
TEST (ParameterLayout, StepsSnapAndContinuousRangesDoNot)
{
    auto p = freshProcessor();
    const struct
    {
        const char* id;
        float in;
        float out;
    } cases[] = {
        { "bpm", 126.04f, 126.0f },  { "bpm", 126.06f, 126.1f }, { "aSemi", 2.4f, 2.0f },
        { "aOct", -1.6f, -2.0f },    { "bUni", 7.7f, 8.0f },     { "eu1Steps", 0.0f, 1.0f },
        { "eu1Hits", 0.0f, 0.0f },   { "eu3Rot", 40.0f, 31.0f }, { "lfo2EuHits", 0.0f, 1.0f },
        { "aFine", 12.34f, 12.34f }, { "res", 1.0f, 0.98f },     { "delayFb", 0.9f, 0.65f },
    };
    // Outputs show snapping and clamping: bpm 126.04 snaps to 126.0 and 126.06 to 126.1 on its 0.1
    // grid, aOct -1.6 goes to -2, eu3Rot 40 clamps to 31, res 1.0 clamps to 0.98, and aFine 12.34
    // stays as it is because the range has no step.
    for (const auto& c : cases)
    {
        p->setParam (c.id, c.in);
        EXPECT_NEAR (rawValue (*p, c.id), c.out, 1.0e-4f) << c.id << " " << c.in;
    }
}
