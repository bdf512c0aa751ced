#pragma once

#include <optional>
#include <string_view>

// Reads a decimal number as the state block stores it, whatever the user's locale:
// optional spaces, an optional sign, digits with at most one decimal point (at least
// one digit), an optional exponent (e or E, optional sign, digits), optional spaces.
// Anything else (words, "nan", "inf", hexadecimal, a second number) gives nothing.
// A number too large for a double gives an infinity of its sign, one too small a zero,
// so that callers limit it like any other. The work is bounded by kMaxNumberText.
namespace slg4
{
inline constexpr size_t kMaxNumberText = 128;

std::optional<double> readDecimal (std::string_view text) noexcept;
} // namespace slg4
