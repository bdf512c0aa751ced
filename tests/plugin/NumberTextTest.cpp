// Numbers in a state block: a decimal grammar with bounded work (no locale is consulted).
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "NumberText.h"

namespace
{
// Expected value for texts whose exponent overflows; EXPECT_EQ compares infinities exactly, since
// an infinity equals itself.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One table row: the text, whether readDecimal must accept it, and the exact double it must give;
// value is ignored for refused rows.
struct NumberCase
{
    const char* text;
    bool isNumber;
    double value;
};

// Accepted rows cover a sign, digits missing on one side of the point, surrounding whitespace and
// exponents with or without a sign. Each must give exactly the double the matching C++ literal
// denotes, so rounding must be correct. The long fraction with e51 shows that leading zeros are
// offset exactly by the exponent, giving 1.0. Refused rows cover hex, nan/inf words, commas,
// trailing letters and inner spaces.
const NumberCase kCases[] = {
    { "0", true, 0.0 },
    { "126.0", true, 126.0 },
    { "-2.5", true, -2.5 },
    { "+3", true, 3.0 },
    { ".5", true, 0.5 },
    { "5.", true, 5.0 },
    { "  0.25\t", true, 0.25 },
    { "1e3", true, 1000.0 },
    { "1E+3", true, 1000.0 },
    { "2.5e-3", true, 0.0025 },
    { "0.00001234567890123", true, 0.00001234567890123 },
    { "1.00000001490116119384765625", true, 1.00000001490116119384765625 },
    { "1e4294967297", true, kInf }, // beyond any double: an infinity, never a wrapped exponent
    { "-1e999", true, -kInf },
    { "123456789e-4294967297", true, 0.0 }, // below any double: zero
    { "0e99999999999999999999", true, 0.0 },
    { "0.000000000000000000000000000000000000000000000000001e51", true, 1.0 },
    { "", false, 0 },
    { "   ", false, 0 },
    { ".", false, 0 },
    { "-", false, 0 },
    { "e5", false, 0 },
    { "1e", false, 0 },
    { "1e+", false, 0 },
    { "1.2.3", false, 0 },
    { "0,5", false, 0 },
    { "1 2", false, 0 },
    { "--1", false, 0 },
    { "+-1", false, 0 },
    { "0x10", false, 0 },
    { "nan", false, 0 },
    { "inf", false, 0 },
    { "-infinity", false, 0 },
    { "0.5abc", false, 0 },
    { "1f", false, 0 },
};

} // namespace

TEST (NumberText, DecimalGrammarAndLimits)
{
    for (const auto& c : kCases)
    {
        // An empty optional means the text was refused.
        const auto v = slg4::readDecimal (c.text);
        // ASSERT, not EXPECT, so that *v below is never read after a mismatch; the text is printed
        // in quotes so whitespace-only inputs are visible.
        ASSERT_EQ (v.has_value(), c.isNumber) << '"' << c.text << '"';
        if (c.isNumber)
            EXPECT_EQ (*v, c.value) << '"' << c.text << '"';
    }
}

TEST (NumberText, TextsBeyondTheBoundAreRefused)
{
    // Exactly kMaxNumberText characters: the two characters "1." plus kMaxNumberText - 2 zeros,
    // which must still be read as 1.0.
    const std::string longest = "1." + std::string (slg4::kMaxNumberText - 2, '0');
    EXPECT_EQ (slg4::readDecimal (longest), 1.0);
    // One character more is refused even though the value is unchanged, so the bound is on text
    // length, not on value.
    EXPECT_FALSE (slg4::readDecimal (longest + "0").has_value());
    EXPECT_FALSE (slg4::readDecimal (std::string (100000, '9')).has_value());
    // Spaces around do not count towards the bound.
    EXPECT_EQ (slg4::readDecimal (std::string (300, ' ') + "2" + std::string (300, ' ')), 2.0);
}
