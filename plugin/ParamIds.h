#pragma once

#include <array>

#include <juce_core/juce_core.h>

#include "Patch.h"
#include "StateNames.h"

// The one spelling of every parameter identifier. The layout, the binding, the
// state block, the factory code, the editor and the tests all ask here.
//
// Grouped identifiers are a prefix ("a"/"b", "env", "lfo", "eu", "m", "mac"),
// for numbered groups the 1-based number, then a field. Each group's strings are
// made once per process, so the timer's read of every parameter builds none.
namespace slg4::pid
{
struct OscIds
{
    juce::String on, table, pos, warp, warpAmt, oct, semi, fine, level, uni, detune, blend, width;
};

struct EnvIds
{
    juce::String A, D, S, R;
};

struct LfoIds
{
    juce::String shape, sync, beats, rate, retrig, smooth, euHits, euSteps;
};

struct EuIds
{
    juce::String on, steps, hits, rot, rate, decay;
};

struct ModIds
{
    juce::String src, dst, amt;
};
inline constexpr int kModSlotFields = 3; // a slot's source, destination and amount

// The numbered groups count as the engine counts them.
using slg4::kNumEnvelopes;
using slg4::kNumLfos;
using slg4::kNumMacros;
using slg4::kNumModSlots;
using slg4::kNumOscillators;
using slg4::kNumRytms;

namespace detail
{
inline juce::String numbered (const char* prefix, int number, const char* field)
{
    return juce::String (prefix) + juce::String (number) + field;
}

template <typename Ids, int count, typename Make>
const Ids& pick (int number, Make&& make)
{
    static const auto all = [&make]
    {
        std::array<Ids, static_cast<size_t> (count)> a;
        for (int n = 1; n <= count; ++n)
            a[(size_t) (n - 1)] = make (n);
        return a;
    }();
    return all[(size_t) (juce::jlimit (1, count, number) - 1)];
}
} // namespace detail

// Oscillator A is index 0, B index 1.
inline const OscIds& osc (int index)
{
    return detail::pick<OscIds, kNumOscillators> (
        index + 1,
        [] (int n)
        {
            const juce::String x = n == 1 ? "a" : "b";
            return OscIds { x + "On",   x + "Table", x + "Pos", x + "Warp",   x + "WarpAmt", x + "Oct",  x + "Semi",
                            x + "Fine", x + "Level", x + "Uni", x + "Detune", x + "Blend",   x + "Width" };
        });
}

// Numbered groups take the number that stands in the identifier: env (1..3),
// lfo (1..4), eu (1..3), mod (1..16), mac (1..4). A number out of range is clamped.
inline const EnvIds& env (int number)
{
    return detail::pick<EnvIds, kNumEnvelopes> (number,
                                                [] (int n)
                                                {
                                                    using detail::numbered;
                                                    return EnvIds { numbered ("env", n, "A"), numbered ("env", n, "D"),
                                                                    numbered ("env", n, "S"),
                                                                    numbered ("env", n, "R") };
                                                });
}

inline const LfoIds& lfo (int number)
{
    return detail::pick<LfoIds, kNumLfos> (
        number,
        [] (int n)
        {
            using detail::numbered;
            return LfoIds { numbered ("lfo", n, "Shape"),  numbered ("lfo", n, "Sync"),   numbered ("lfo", n, "Beats"),
                            numbered ("lfo", n, "Rate"),   numbered ("lfo", n, "Retrig"), numbered ("lfo", n, "Smooth"),
                            numbered ("lfo", n, "EuHits"), numbered ("lfo", n, "EuSteps") };
        });
}

inline const EuIds& eu (int number)
{
    return detail::pick<EuIds, kNumRytms> (number,
                                           [] (int n)
                                           {
                                               using detail::numbered;
                                               return EuIds { numbered ("eu", n, "On"),   numbered ("eu", n, "Steps"),
                                                              numbered ("eu", n, "Hits"), numbered ("eu", n, "Rot"),
                                                              numbered ("eu", n, "Rate"), numbered ("eu", n, "Decay") };
                                           });
}

inline const ModIds& mod (int number)
{
    return detail::pick<ModIds, kNumModSlots> (
        number,
        [] (int n)
        {
            using detail::numbered;
            return ModIds { numbered ("m", n, "Src"), numbered ("m", n, "Dst"), numbered ("m", n, "Amt") };
        });
}

inline const juce::String& mac (int number)
{
    return detail::pick<juce::String, kNumMacros> (number, [] (int n) { return detail::numbered ("mac", n, ""); });
}

// Single parameters.
inline constexpr char sub[] = "sub";
inline constexpr char noise[] = "noise";
inline constexpr char filterOn[] = "filterOn";
inline constexpr char filter[] = "filter";
inline constexpr char cutoff[] = "cutoff";
inline constexpr char res[] = "res";
inline constexpr char drive[] = "drive";
inline constexpr char keytrack[] = "keytrack";
inline constexpr char fenvAmt[] = "fenvAmt";
inline constexpr char warmth[] = "warmth";
inline constexpr char magi[] = "magi";
inline constexpr char mono[] = "mono";
inline constexpr char glide[] = "glide";
inline constexpr char level[] = "level";
inline constexpr char dist[] = "dist";
inline constexpr char chorus[] = "chorus";
inline constexpr char delayMix[] = "delayMix";
inline constexpr char delayFb[] = "delayFb";
inline constexpr char delayTime[] = "delayTime";
inline constexpr char revMix[] = "revMix";
inline constexpr char revSize[] = "revSize";
inline constexpr char bpm[] = "bpm";
} // namespace slg4::pid
