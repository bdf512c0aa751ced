#pragma once

#include <juce_core/juce_core.h>

#include <string>

// A state block's frame as the processor writes it: "VC2!", the text's length in four
// bytes (least significant first), the UTF-8 text and a zero byte.
namespace slg4test
{
inline juce::MemoryBlock framedStateText (const std::string& utf8)
{
    juce::MemoryBlock block;
    const juce::uint32 length = (juce::uint32) utf8.size();
    block.append ("VC2!", 4);
    const juce::uint8 le[4] = { (juce::uint8) length, (juce::uint8) (length >> 8), (juce::uint8) (length >> 16),
                                (juce::uint8) (length >> 24) };
    block.append (le, 4);
    block.append (utf8.data(), utf8.size());
    block.append ("", 1);
    return block;
}

// The text inside a framed block.
inline juce::String stateTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}
} // namespace slg4test
