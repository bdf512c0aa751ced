/*
 * Builds the synth's display name lists, each a function-local static made once on its first call
 * from UTF-8 literals and returned by const reference. beatValues and delayValues give numbers
 * that line up by index with beatNames and delayNames. The static_asserts tie the warp and filter
 * lists to kNumWarps and kNumFilterTypes, so callers can index those lists by mode or type.
 */
#include "Names.h"

#include "WavetableSpectra.h"

namespace slg4
{
namespace
{
// For lists written inline at the call. Each item goes through fromUTF8 so that its multi-byte
// characters decode as UTF-8.
juce::StringArray fromUtf8 (std::initializer_list<const char*> items)
{
    juce::StringArray list;
    for (auto* item : items)
        list.add (juce::String::fromUTF8 (item));
    return list;
}

// One name per warp and per filter character, in the order of osc::Mode and filt::Type:
// a new one without its name (or its count) fails to build.
constexpr const char* kWarpNamesUtf8[] = { "Ingen", "B\xc3\xb6j", "Sync", "Spegel", "FM", "Vik", "Kross" };
constexpr const char* kFilterNamesUtf8[] = { "Stege", "Diod", "Skrik", "Svep", "Kam" };
static_assert (std::size (kWarpNamesUtf8) == kNumWarps, "a name for every warp");
static_assert (std::size (kFilterNamesUtf8) == kNumFilterTypes, "a name for every filter character");

// For the fixed arrays above. N is deduced from the array itself, so the list has exactly as many
// entries as the static_asserts checked.
template <size_t N>
juce::StringArray fromUtf8 (const char* const (&items)[N])
{
    juce::StringArray list;
    for (auto* item : items)
        list.add (juce::String::fromUTF8 (item));
    return list;
}
} // namespace

const juce::StringArray& tableNames()
{
    // The bank's own names, so that a table and its entry here always agree.
    static const juce::StringArray list = []
    {
        juce::StringArray names;
        for (auto* name : kTableNamesUtf8)
            names.add (juce::String::fromUTF8 (name));
        return names;
    }();
    return list;
}

const juce::StringArray& warpNames()
{
    static const juce::StringArray list = fromUtf8 (kWarpNamesUtf8);
    return list;
}

const juce::StringArray& filterNames()
{
    static const juce::StringArray list = fromUtf8 (kFilterNamesUtf8);
    return list;
}

const juce::StringArray& lfoShapeNames()
{
    static const juce::StringArray list =
        fromUtf8 ({ "Sinus", "Triangel", "S\xc3\xa5g", "Fyrkant", "S&H", "Mjuk", "Studs", "Kaos", "Euklid" });
    return list;
}

const juce::StringArray& beatNames()
{
    static const juce::StringArray list =
        fromUtf8 ({ "1/16", "1/8", "1/4", "1/2", "1 takt", "2 takter", "4 takter", "8 takter", "16 takter" });
    return list;
}

const juce::StringArray& euRateNames()
{
    static const juce::StringArray list = fromUtf8 ({ "1/16", "1/8", "1/16T", "1/32", "1/8T" });
    return list;
}

const juce::StringArray& srcNames()
{
    static const juce::StringArray list =
        fromUtf8 ({ "-", "LFO 1", "LFO 2", "LFO 3", "LFO 4", "Volym-env", "Env 2", "Env 3", "Velocity", "Ton",
                    "Modhjul", "Makro 1", "Makro 2", "Makro 3", "Makro 4", "Slump", "Rytm 1", "Rytm 2", "Rytm 3" });
    return list;
}

const juce::StringArray& dstNames()
{
    // Split at each "|" with no quote characters, giving 16 entries in the order written.
    static const juce::StringArray list = juce::StringArray::fromTokens (
        juce::String::fromUTF8 ("A position|A varp|A tonh\xc3\xb6jd|A niv\xc3\xa5|B position|B varp|B tonh\xc3\xb6jd|"
                                "B niv\xc3\xa5|Sub|Brus|Cutoff|Resonans|Drive|Volym|Panorering|Fin"),
        "|", "");
    return list;
}

const juce::StringArray& delayNames()
{
    static const juce::StringArray list = fromUtf8 ({ "1/16", "1/8", "3/16", "1/4", "3/8", "1/2" });
    return list;
}

const std::array<float, 9>& beatValues()
{
    // One value per beatNames entry, at the same index; each is double the one before, from 0.25
    // to 64.
    static constexpr std::array<float, 9> values { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f };
    return values;
}

const std::array<float, 6>& delayValues()
{
    // One value per delayNames entry, at the same index, rising from 0.25 to 2.
    static constexpr std::array<float, 6> values { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f };
    return values;
}
} // namespace slg4
