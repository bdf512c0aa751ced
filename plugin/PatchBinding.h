#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include <juce_core/juce_core.h>

#include "Names.h"
#include "ParamIds.h"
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

} // namespace binding

// Fills every bound field of p from get(identifier) -> plain value. A slot's
// destination and amount are asked for only when the slot has a source.
template <typename Get>
void readPatch (Patch& p, Get&& get)
{
    using namespace binding;
    for (int i = 0; i < pid::kNumOscillators; ++i)
    {
        const auto& x = pid::osc (i);
        auto& o = p.osc[i];
        o.on = isOn (get (x.on));
        o.table = truncated (get (x.table));
        o.pos = get (x.pos);
        o.warp = truncated (get (x.warp));
        o.warpAmt = get (x.warpAmt);
        o.oct = nearest (get (x.oct));
        o.semi = get (x.semi);
        o.fine = get (x.fine);
        o.level = get (x.level);
        o.uni = nearest (get (x.uni));
        o.detune = get (x.detune);
        o.blend = get (x.blend);
        o.width = get (x.width);
    }
    p.sub = get (pid::sub);
    p.noise = get (pid::noise);
    p.filterOn = isOn (get (pid::filterOn));
    p.filter = truncated (get (pid::filter));
    p.cutoff = get (pid::cutoff);
    p.res = get (pid::res);
    p.drive = get (pid::drive);
    p.keytrack = get (pid::keytrack);
    p.fenvAmt = get (pid::fenvAmt);
    p.warmth = get (pid::warmth);
    for (int n = 1; n <= pid::kNumEnvelopes; ++n)
    {
        const auto& x = pid::env (n);
        auto& e = p.env[n - 1];
        e.A = get (x.A) / 1000.0f;
        e.D = get (x.D) / 1000.0f;
        e.S = get (x.S);
        e.R = get (x.R) / 1000.0f;
    }
    for (int n = 1; n <= pid::kNumLfos; ++n)
    {
        const auto& x = pid::lfo (n);
        auto& l = p.lfo[n - 1];
        l.shape = truncated (get (x.shape));
        l.sync = isOn (get (x.sync));
        l.beats = fromChoice (beatValues(), get (x.beats));
        l.rate = get (x.rate);
        l.retrig = isOn (get (x.retrig));
        l.smooth = get (x.smooth);
        l.euHits = truncated (get (x.euHits));
        l.euSteps = atLeastOne (get (x.euSteps));
    }
    for (int n = 1; n <= pid::kNumRytms; ++n)
    {
        const auto& x = pid::eu (n);
        auto& e = p.eu[n - 1];
        e.on = isOn (get (x.on));
        e.steps = atLeastOne (get (x.steps));
        e.hits = truncated (get (x.hits));
        e.rot = truncated (get (x.rot));
        e.rate = truncated (get (x.rate));
        e.decay = get (x.decay) / 1000.0f;
    }
    p.magi = get (pid::magi);

    p.mods.clear(); // keeps its storage
    for (int n = 1; n <= pid::kNumModSlots; ++n)
    {
        const auto& x = pid::mod (n);
        const auto source = truncated (get (x.src));
        if (source <= 0)
            continue;
        const float d = get (x.dst);
        const float a = get (x.amt);
        p.mods.push_back ({ source - 1, truncated (d), a });
    }

    for (int n = 1; n <= pid::kNumMacros; ++n)
        p.mac[n - 1] = get (pid::mac (n));
    p.mono = isOn (get (pid::mono));
    p.glide = get (pid::glide) / 1000.0f;
    p.level = get (pid::level);
    p.dist = get (pid::dist);
    p.chorus = get (pid::chorus);
    p.delayMix = get (pid::delayMix);
    p.delayFb = get (pid::delayFb);
    p.delayTime = fromChoice (delayValues(), get (pid::delayTime));
    p.revMix = get (pid::revMix);
    p.revSize = get (pid::revSize);
}

// Hands every bound field, in the parameter's units, to set(identifier, value):
// exactly once per identifier. Mod list entry k always goes to slot k + 1; an entry
// without a valid destination leaves its slot cleared.
template <typename Set>
void writePatch (const Patch& p, Set&& set)
{
    using namespace binding;
    for (int i = 0; i < pid::kNumOscillators; ++i)
    {
        const auto& x = pid::osc (i);
        const auto& o = p.osc[i];
        set (x.on, fromSwitch (o.on));
        set (x.table, (float) o.table);
        set (x.pos, o.pos);
        set (x.warp, (float) o.warp);
        set (x.warpAmt, o.warpAmt);
        set (x.oct, (float) o.oct);
        set (x.semi, o.semi);
        set (x.fine, o.fine);
        set (x.level, o.level);
        set (x.uni, (float) o.uni);
        set (x.detune, o.detune);
        set (x.blend, o.blend);
        set (x.width, o.width);
    }
    set (pid::sub, p.sub);
    set (pid::noise, p.noise);
    set (pid::filterOn, fromSwitch (p.filterOn));
    set (pid::filter, (float) p.filter);
    set (pid::cutoff, p.cutoff);
    set (pid::res, p.res);
    set (pid::drive, p.drive);
    set (pid::keytrack, p.keytrack);
    set (pid::fenvAmt, p.fenvAmt);
    set (pid::warmth, p.warmth);
    for (int n = 1; n <= pid::kNumEnvelopes; ++n)
    {
        const auto& x = pid::env (n);
        const auto& e = p.env[n - 1];
        set (x.A, e.A * 1000.0f);
        set (x.D, e.D * 1000.0f);
        set (x.S, e.S);
        set (x.R, e.R * 1000.0f);
    }
    for (int n = 1; n <= pid::kNumLfos; ++n)
    {
        const auto& x = pid::lfo (n);
        const auto& l = p.lfo[n - 1];
        set (x.shape, (float) l.shape);
        set (x.sync, fromSwitch (l.sync));
        set (x.beats, nearestChoice (beatValues(), l.beats));
        set (x.rate, l.rate);
        set (x.retrig, fromSwitch (l.retrig));
        set (x.smooth, l.smooth);
        set (x.euHits, (float) l.euHits);
        set (x.euSteps, (float) l.euSteps);
    }
    for (int n = 1; n <= pid::kNumRytms; ++n)
    {
        const auto& x = pid::eu (n);
        const auto& e = p.eu[n - 1];
        set (x.on, fromSwitch (e.on));
        set (x.steps, (float) e.steps);
        set (x.hits, (float) e.hits);
        set (x.rot, (float) e.rot);
        set (x.rate, (float) e.rate);
        set (x.decay, e.decay * 1000.0f);
    }
    set (pid::magi, p.magi);

    for (int k = 0; k < pid::kNumModSlots; ++k)
    {
        const bool inUse = k < (int) p.mods.size() && p.mods[(size_t) k].dst < kNumDestinations;
        const auto& x = pid::mod (k + 1);
        if (inUse)
        {
            const auto& m = p.mods[(size_t) k];
            set (x.src, (float) m.src + 1.0f);
            set (x.dst, (float) m.dst);
            set (x.amt, m.amt);
        }
        else
        {
            set (x.src, 0.0f);
            set (x.dst, (float) dstCutoff);
            set (x.amt, 0.0f);
        }
    }

    for (int n = 1; n <= pid::kNumMacros; ++n)
        set (pid::mac (n), p.mac[n - 1]);
    set (pid::mono, fromSwitch (p.mono));
    set (pid::glide, p.glide * 1000.0f);
    set (pid::level, p.level);
    set (pid::dist, p.dist);
    set (pid::chorus, p.chorus);
    set (pid::delayMix, p.delayMix);
    set (pid::delayFb, p.delayFb);
    set (pid::delayTime, nearestChoice (delayValues(), p.delayTime));
    set (pid::revMix, p.revMix);
    set (pid::revSize, p.revSize);
}
} // namespace slg4
