#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The strict XML reader for the state blocks the application takes from outside. A text
// is taken only when it is valid UTF-8 and well-formed XML 1.0 (read by expat, with
// document type declarations and so every entity beyond the five predefined ones
// refused), within the limits below, with its root named as asked.
namespace slg4
{
// Elements nested deeper than this are refused: no file of ours nests more than four,
// and JUCE's own reader recurses once per level.
inline constexpr int kMaxXmlDepth = 64;

struct StrictXmlRules
{
    const char* rootName = nullptr; // the root's exact name; nullptr takes any root
    size_t maxBytes = 0;
    int maxDepth = kMaxXmlDepth;
};

// Called for each element as the reader meets it: its depth (the root's is 0), its name
// and its attributes (name and value in turn, ending with nullptr). False refuses the text.
using StrictXmlElement = std::function<bool (int depth, const char* name, const char** attributes)>;

bool readStrictXml (const char* text, size_t size, const StrictXmlRules& rules, const StrictXmlElement& onElement = {});

// True when the bytes are UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing beyond U+10FFFF, no cut sequence.
bool isValidUtf8 (const unsigned char* bytes, size_t size) noexcept;
} // namespace slg4
