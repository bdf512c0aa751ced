#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The strict reader of a state block, before anything in the processor changes.
//
// A block is JUCE's binary XML frame: the magic "VC2!", the text's length as four
// little-endian bytes, the text, a zero byte. It is taken only when the frame is whole,
// the text is valid UTF-8 and well-formed XML 1.0 (read by expat, with document type
// declarations and so every entity beyond the five predefined ones refused), and its
// root element is named exactly as asked. Nothing else is judged here: the values are
// handed on as texts, for the processor's own rules.
namespace slg4
{
struct StateBlockText
{
    // Attributes of the root that a block carries; absent ones stay empty.
    std::string name;
    std::string index;
    std::string uiScale;
    // Each direct child of the root named "PARAM" that has an "id" attribute, in block
    // order: its id and its "value" text (empty when it has none).
    std::vector<std::pair<std::string, std::string>> params;
};

// Larger texts are refused: a real block is a few kilobytes.
inline constexpr size_t kMaxStateText = 4u << 20;

std::optional<StateBlockText> readStateBlock (const void* data, size_t size, const char* rootName);

// True when the bytes are UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing beyond U+10FFFF, no cut sequence.
bool isValidUtf8 (const unsigned char* bytes, size_t size) noexcept;
} // namespace slg4
