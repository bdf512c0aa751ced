// Which stored names a sound keeps as its own: the one rule the restore and the header share.
#include "PluginProcessor.h"

namespace
{
// Characters that show nothing of their own: the spaces of every width (Unicode's
// White_Space outside the controls) and the invisible format characters (Unicode's
// Default_Ignorable_Code_Point: zero-width spaces and joiners, direction marks, the byte
// order mark, variation selectors, fillers, tags).
struct Range
{
    juce::juce_wchar first, last;
};
constexpr Range kBlanks[] = {
    { 0x0020, 0x0020 },   { 0x00a0, 0x00a0 }, { 0x00ad, 0x00ad }, { 0x034f, 0x034f },   { 0x061c, 0x061c },
    { 0x115f, 0x1160 },   { 0x1680, 0x1680 }, { 0x17b4, 0x17b5 }, { 0x180b, 0x180f },   { 0x2000, 0x200f },
    { 0x2028, 0x202f },   { 0x205f, 0x206f }, { 0x3000, 0x3000 }, { 0x3164, 0x3164 },   { 0xfe00, 0xfe0f },
    { 0xfeff, 0xfeff },   { 0xffa0, 0xffa0 }, { 0xfff0, 0xfff8 }, { 0x1bca0, 0x1bca3 }, { 0x1d173, 0x1d17a },
    { 0xe0000, 0xe0fff },
};

bool isBlank (juce::juce_wchar c)
{
    for (const auto& r : kBlanks)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

bool isControl (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }
} // namespace

bool SlingrevProcessor::isShowableName (const juce::String& name)
{
    if (name.length() > kMaxSoundNameLength)
        return false;
    bool shows = false;
    for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c)
    {
        if (isControl (*c))
            return false;
        shows = shows || ! isBlank (*c);
    }
    return shows;
}
