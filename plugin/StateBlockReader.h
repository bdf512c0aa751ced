#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "StrictXml.h"

// The strict reader of a state block, before anything in the processor changes.
//
// A block is JUCE's binary XML frame: the magic "VC2!", the text's length as four
// little-endian bytes, the text, a zero byte. It is taken only when the frame is whole
// and the strict XML reader takes the text with its root named exactly as asked. Nothing
// else is judged here: the values are handed on as texts, for the processor's own rules.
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
// The largest block taken, framed: eight bytes before its text, a zero byte after.
inline constexpr size_t kMaxStateBlockBytes = kMaxStateText + 9;

std::optional<StateBlockText> readStateBlock (const void* data, size_t size, const char* rootName);
} // namespace slg4
