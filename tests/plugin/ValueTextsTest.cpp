// Value texts and typed-text parsing of the float parameters.
#include "ProcessorFixture.h"
#include "ValueTexts.h"

using namespace slg4test;
using slg4::U;

// Hertz switches to kHz with one decimal at 1000; 999.6 rounds to "1000 Hz" and stays in Hz.
// Values below 10 Hz get two decimals, so 9.999 shows "10.00 Hz". Milliseconds switch to seconds
// with two decimals, as 1500 shows "1.50 s".
TEST (ValueTexts, FormatsEveryUnitAsDocumented)
{
    // For signed units, a positive value keeps its "+" even when it rounds to zero ("+0 c", "+0
    // %"), while a negative value that rounds to zero shows no sign ("0 c", "0").
    const struct
    {
        U unit;
        float value;
        const char* text;
    } cases[] = {
        { U::percent, 0.35f, "35 %" },        { U::percent, 0.025f, "2 %" },
        { U::percent, 0.035f, "4 %" },        { U::hertz, 3000.0f, "3.0 kHz" },
        { U::hertz, 1250.0f, "1.2 kHz" },     { U::hertz, 1350.0f, "1.4 kHz" },
        { U::hertz, 999.6f, "1000 Hz" },      { U::hertz, 440.0f, "440 Hz" },
        { U::hertz, 10.0f, "10 Hz" },         { U::hertz, 9.999f, "10.00 Hz" },
        { U::hertz, 0.02f, "0.02 Hz" },       { U::millis, 3.0f, "3 ms" },
        { U::millis, 999.5f, "1000 ms" },     { U::millis, 1500.0f, "1.50 s" },
        { U::millis, 5000.0f, "5.00 s" },     { U::semitones, 12.0f, "+12 st" },
        { U::semitones, -24.0f, "-24 st" },   { U::semitones, 0.0f, "0 st" },
        { U::cents, 7.0f, "+7 c" },           { U::cents, 0.3f, "+0 c" },
        { U::cents, -0.3f, "0 c" },           { U::integer, 8.0f, "8" },
        { U::signedInt, 2.0f, "+2" },         { U::signedInt, -3.0f, "-3" },
        { U::decimal, 126.0f, "126.00" },     { U::signedPercent, -1.0f, "-100 %" },
        { U::signedPercent, 0.5f, "+50 %" },  { U::signedPercent, 0.0f, "0 %" },
        { U::signedPercent, 0.004f, "+0 %" }, { U::signedInt, -0.4f, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slg4::formatValue (c.unit, c.value), c.text) << "unit " << (int) c.unit << " value " << c.value;
}

// Only the first number is read: a second dot or minus ends it, so 1.5.3 gives 1.5 and 5-3 gives
// 5. Text with no digits, or only a minus sign, gives 0.
TEST (ValueTexts, ParsesTheFirstNumberWithoutUnits)
{
    const struct
    {
        const char* text;
        float value;
    } cases[] = {
        { "50 %", 50.0f }, { "3.0 kHz", 3.0f }, { "-12 st", -12.0f }, { "+7 c", 7.0f }, { "1.5.3", 1.5f },
        { "5-3", 5.0f },   { "1e3", 13.0f },    { "abc", 0.0f },      { "", 0.0f },     { "-", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slg4::parseValue (c.text), c.value) << '"' << c.text << '"';
}

// A typed number is taken in the plain unit, and its suffix does not scale it. "3.0 kHz" is read
// as 3 and raised to cutoff's 20, "nonsense" is read as 0 and also gives 20, and "35 %" is read as
// 35 and clamped to 1.5 for level and 1.0 for warmth.
TEST (ValueTexts, TypedTextIsTakenInThePlainUnitThenLimited)
{
    auto& p = sharedProcessor();
    const struct
    {
        juce::String id;
        const char* text;
        // bpm "99.94" comes back as 99.9, which is further from the typed value than the 1e-3
        // tolerance, so the range snaps it.
        float plain;
    } cases[] = {
        { pid::level, "35 %", 1.5f }, // 35 read as is, limited to the range
        { pid::warmth, "35 %", 1.0f },      { pid::cutoff, "3.0 kHz", 20.0f },       { pid::env (1).A, "1.50 s", 1.5f },
        { pid::env (1).D, "1.50 s", 5.0f }, { pid::osc (0).semi, "-12 st", -12.0f }, { pid::bpm, "99.94", 99.9f },
        { pid::cutoff, "nonsense", 20.0f },
    };
    for (const auto& c : cases)
    {
        auto* param = p.apvts.getParameter (c.id);
        ASSERT_NE (param, nullptr);
        // getValueForText returns a normalised value, and convertFrom0to1 turns it back into the
        // plain value for the comparison.
        EXPECT_NEAR (param->convertFrom0to1 (param->getValueForText (c.text)), c.plain, 1.0e-3f)
            << c.id << " " << c.text;
    }
}

TEST (ValueTexts, ParametersShowTheirEndsAndDefaultsInFull)
{
    auto& p = sharedProcessor();
    const struct
    {
        juce::String id;
        float normalised;
        const char* text;
    } cases[] = {
        { pid::cutoff, 0.0f, "20 Hz" },       { pid::cutoff, 1.0f, "16.0 kHz" }, { pid::lfo (1).rate, 0.0f, "0.02 Hz" },
        { pid::lfo (1).rate, 1.0f, "30 Hz" }, { pid::env (1).A, 0.0f, "1 ms" },  { pid::env (1).A, 1.0f, "5.00 s" },
        { pid::fenvAmt, 0.0f, "-100 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.apvts.getParameter (c.id)->getText (c.normalised, 1), c.text) << c.id;

    auto* bpm = p.apvts.getParameter (pid::bpm);
    // The default bpm shows as "126.00" at the decimal unit, the same value the state block writes
    // as 126.0.
    EXPECT_EQ (bpm->getText (bpm->getDefaultValue(), 3), "126.00");
}
