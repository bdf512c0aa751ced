#include "NumberText.h"

#include <charconv>
#include <limits>
#include <string>

namespace slg4
{
namespace
{
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
} // namespace

std::optional<double> readDecimal (std::string_view text) noexcept
{
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    if (text.empty() || text.size() > kMaxNumberText)
        return std::nullopt;

    // The grammar is checked here; the conversion below only ever sees a plain decimal.
    size_t i = 0;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-')
        ++i;
    const size_t mantissaStart = i;

    // Decimal magnitude of the mantissa: how many places its first non-zero digit lies
    // left (positive) or right (zero or negative) of the decimal point.
    long magnitude = 0;
    bool nonZeroSeen = false;
    size_t digits = 0;
    while (i < text.size() && isDigit (text[i]))
    {
        nonZeroSeen = nonZeroSeen || text[i] != '0';
        if (nonZeroSeen)
            ++magnitude;
        ++digits;
        ++i;
    }
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        while (i < text.size() && isDigit (text[i]))
        {
            if (! nonZeroSeen)
            {
                if (text[i] == '0')
                    --magnitude;
                else
                    nonZeroSeen = true;
            }
            ++digits;
            ++i;
        }
    }
    if (digits == 0)
        return std::nullopt;

    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        const size_t exponentStart = i;
        while (i < text.size() && isDigit (text[i]))
        {
            // Saturates far beyond any double's range instead of overflowing.
            if (exponent < 1000000)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == exponentStart)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    if (! nonZeroSeen)
        return negative ? -0.0 : 0.0;

    // std::from_chars takes no '+' and is locale-independent.
    const char* first = text.data() + mantissaStart;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto result = std::from_chars (first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return negative ? -value : value;
}
} // namespace slg4
