#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include <juce_core/juce_core.h>

#include "Names.h"
#include "Patch.h"

// The binding between the parameters (plain units: ms, choice indexes, 0/1 switches)
// and the engine's patch (seconds, beats, ints, bools, the list of used mod slots).
// readPatch and writePatch visit the identifiers in the parameters' tree order,
// without "bpm", which is not part of the patch.
namespace slg4
{
namespace binding
{
// Toward zero. Only values a parameter cannot hold (NaN, beyond the int range) are
// pinned, so that no conversion is ever undefined.
inline int32_t truncated (float v) noexcept
{
    if (! (v == v))
        return 0;
    if (v >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (v < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return (int32_t) v;
}

// Nearest, halves away from zero.
inline int32_t nearest (float v) noexcept { return truncated (std::round (v)); }

inline int32_t atLeastOne (float v) noexcept
{
    const auto t = truncated (v);
    return t < 1 ? 1 : t;
}

inline bool isOn (float v) noexcept { return v > 0.5f; }
inline float fromSwitch (bool b) noexcept { return b ? 1.0f : 0.0f; }

// The table value at the truncated choice, the choice limited to the table.
template <typename Table>
float fromChoice (const Table& table, float v) noexcept
{
    const auto last = (int32_t) table.size() - 1;
    const auto i = truncated (v);
    return table[(size_t) (i < 0 ? 0 : (i > last ? last : i))];
}

// Index of the table value nearest to x; ties keep the lower index.
template <typename Table>
float nearestChoice (const Table& table, float x) noexcept
{
    float best = std::fmin (std::fabs (table[0] - x), 1.0e9f);
    int index = 0;
    for (size_t i = 1; i < table.size(); ++i)
    {
        const float d = std::fabs (table[i] - x);
        if (d < best)
        {
            best = d;
            index = (int) i;
        }
    }
    return (float) index;
}

inline juce::String id (const char* prefix, int number, const char* suffix)
{
    return juce::String (prefix) + juce::String (number) + suffix;
}

inline const char* const oscPrefix[2] = { "a", "b" };
} // namespace binding

// Fills every bound field of p from get(identifier) -> plain value. A slot's
// destination and amount are asked for only when the slot has a source.
template <typename Get>
void readPatch (Patch& p, Get&& get)
{
    using namespace binding;
    for (int i = 0; i < 2; ++i)
    {
        const juce::String x (oscPrefix[i]);
        auto& o = p.osc[i];
        o.on = isOn (get (x + "On"));
        o.table = truncated (get (x + "Table"));
        o.pos = get (x + "Pos");
        o.warp = truncated (get (x + "Warp"));
        o.warpAmt = get (x + "WarpAmt");
        o.oct = nearest (get (x + "Oct"));
        o.semi = get (x + "Semi");
        o.fine = get (x + "Fine");
        o.level = get (x + "Level");
        o.uni = nearest (get (x + "Uni"));
        o.detune = get (x + "Detune");
        o.blend = get (x + "Blend");
        o.width = get (x + "Width");
    }
    p.sub = get ("sub");
    p.noise = get ("noise");
    p.filterOn = isOn (get ("filterOn"));
    p.filter = truncated (get ("filter"));
    p.cutoff = get ("cutoff");
    p.res = get ("res");
    p.drive = get ("drive");
    p.keytrack = get ("keytrack");
    p.fenvAmt = get ("fenvAmt");
    p.warmth = get ("warmth");
    for (int n = 1; n <= 3; ++n)
    {
        auto& e = p.env[n - 1];
        e.A = get (id ("env", n, "A")) / 1000.0f;
        e.D = get (id ("env", n, "D")) / 1000.0f;
        e.S = get (id ("env", n, "S"));
        e.R = get (id ("env", n, "R")) / 1000.0f;
    }
    for (int n = 1; n <= 4; ++n)
    {
        auto& l = p.lfo[n - 1];
        l.shape = truncated (get (id ("lfo", n, "Shape")));
        l.sync = isOn (get (id ("lfo", n, "Sync")));
        l.beats = fromChoice (beatValues(), get (id ("lfo", n, "Beats")));
        l.rate = get (id ("lfo", n, "Rate"));
        l.retrig = isOn (get (id ("lfo", n, "Retrig")));
        l.smooth = get (id ("lfo", n, "Smooth"));
        l.euHits = truncated (get (id ("lfo", n, "EuHits")));
        l.euSteps = atLeastOne (get (id ("lfo", n, "EuSteps")));
    }
    for (int n = 1; n <= 3; ++n)
    {
        auto& e = p.eu[n - 1];
        e.on = isOn (get (id ("eu", n, "On")));
        e.steps = atLeastOne (get (id ("eu", n, "Steps")));
        e.hits = truncated (get (id ("eu", n, "Hits")));
        e.rot = truncated (get (id ("eu", n, "Rot")));
        e.rate = truncated (get (id ("eu", n, "Rate")));
        e.decay = get (id ("eu", n, "Decay")) / 1000.0f;
    }
    p.magi = get ("magi");

    p.mods.clear(); // keeps its storage
    for (int n = 1; n <= kMaxModSlots; ++n)
    {
        const auto source = truncated (get (id ("m", n, "Src")));
        if (source <= 0)
            continue;
        const float d = get (id ("m", n, "Dst"));
        const float a = get (id ("m", n, "Amt"));
        p.mods.push_back ({ source - 1, truncated (d), a });
    }

    for (int n = 1; n <= 4; ++n)
        p.mac[n - 1] = get (id ("mac", n, ""));
    p.mono = isOn (get ("mono"));
    p.glide = get ("glide") / 1000.0f;
    p.level = get ("level");
    p.dist = get ("dist");
    p.chorus = get ("chorus");
    p.delayMix = get ("delayMix");
    p.delayFb = get ("delayFb");
    p.delayTime = fromChoice (delayValues(), get ("delayTime"));
    p.revMix = get ("revMix");
    p.revSize = get ("revSize");
}

// Hands every bound field, in the parameter's units, to set(identifier, value):
// exactly once per identifier. Mod list entry k always goes to slot k + 1; an entry
// without a valid destination leaves its slot cleared.
template <typename Set>
void writePatch (const Patch& p, Set&& set)
{
    using namespace binding;
    for (int i = 0; i < 2; ++i)
    {
        const juce::String x (oscPrefix[i]);
        const auto& o = p.osc[i];
        set (x + "On", fromSwitch (o.on));
        set (x + "Table", (float) o.table);
        set (x + "Pos", o.pos);
        set (x + "Warp", (float) o.warp);
        set (x + "WarpAmt", o.warpAmt);
        set (x + "Oct", (float) o.oct);
        set (x + "Semi", o.semi);
        set (x + "Fine", o.fine);
        set (x + "Level", o.level);
        set (x + "Uni", (float) o.uni);
        set (x + "Detune", o.detune);
        set (x + "Blend", o.blend);
        set (x + "Width", o.width);
    }
    set ("sub", p.sub);
    set ("noise", p.noise);
    set ("filterOn", fromSwitch (p.filterOn));
    set ("filter", (float) p.filter);
    set ("cutoff", p.cutoff);
    set ("res", p.res);
    set ("drive", p.drive);
    set ("keytrack", p.keytrack);
    set ("fenvAmt", p.fenvAmt);
    set ("warmth", p.warmth);
    for (int n = 1; n <= 3; ++n)
    {
        const auto& e = p.env[n - 1];
        set (id ("env", n, "A"), e.A * 1000.0f);
        set (id ("env", n, "D"), e.D * 1000.0f);
        set (id ("env", n, "S"), e.S);
        set (id ("env", n, "R"), e.R * 1000.0f);
    }
    for (int n = 1; n <= 4; ++n)
    {
        const auto& l = p.lfo[n - 1];
        set (id ("lfo", n, "Shape"), (float) l.shape);
        set (id ("lfo", n, "Sync"), fromSwitch (l.sync));
        set (id ("lfo", n, "Beats"), nearestChoice (beatValues(), l.beats));
        set (id ("lfo", n, "Rate"), l.rate);
        set (id ("lfo", n, "Retrig"), fromSwitch (l.retrig));
        set (id ("lfo", n, "Smooth"), l.smooth);
        set (id ("lfo", n, "EuHits"), (float) l.euHits);
        set (id ("lfo", n, "EuSteps"), (float) l.euSteps);
    }
    for (int n = 1; n <= 3; ++n)
    {
        const auto& e = p.eu[n - 1];
        set (id ("eu", n, "On"), fromSwitch (e.on));
        set (id ("eu", n, "Steps"), (float) e.steps);
        set (id ("eu", n, "Hits"), (float) e.hits);
        set (id ("eu", n, "Rot"), (float) e.rot);
        set (id ("eu", n, "Rate"), (float) e.rate);
        set (id ("eu", n, "Decay"), e.decay * 1000.0f);
    }
    set ("magi", p.magi);

    for (int k = 0; k < kMaxModSlots; ++k)
    {
        const bool inUse = k < (int) p.mods.size() && p.mods[(size_t) k].dst < kNumDestinations;
        const int n = k + 1;
        if (inUse)
        {
            const auto& m = p.mods[(size_t) k];
            set (id ("m", n, "Src"), (float) m.src + 1.0f);
            set (id ("m", n, "Dst"), (float) m.dst);
            set (id ("m", n, "Amt"), m.amt);
        }
        else
        {
            set (id ("m", n, "Src"), 0.0f);
            set (id ("m", n, "Dst"), 10.0f);
            set (id ("m", n, "Amt"), 0.0f);
        }
    }

    for (int n = 1; n <= 4; ++n)
        set (id ("mac", n, ""), p.mac[n - 1]);
    set ("mono", fromSwitch (p.mono));
    set ("glide", p.glide * 1000.0f);
    set ("level", p.level);
    set ("dist", p.dist);
    set ("chorus", p.chorus);
    set ("delayMix", p.delayMix);
    set ("delayFb", p.delayFb);
    set ("delayTime", nearestChoice (delayValues(), p.delayTime));
    set ("revMix", p.revMix);
    set ("revSize", p.revSize);
}
} // namespace slg4
