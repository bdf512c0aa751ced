// Converting between parameter values and the engine's patch, and setting parameters.
#include <map>

#include "PatchBinding.h"
#include "ProcessorFixture.h"

using namespace slg4test;

namespace
{
// Parameter values by identifier; anything not stored reads as 0. Records every request.
struct FakeParameters
{
    // Ids not present here read as 0.
    std::map<juce::String, float> values;
    // Every requested id, in request order, with repeats kept, so a test can compare it against
    // tree order.
    std::vector<juce::String> asked;

    float operator() (const juce::String& id)
    {
        asked.push_back (id);
        const auto it = values.find (id);
        return it != values.end() ? it->second : 0.0f;
    }
};

// A sink for writePatch: calls keeps order and repeats, while values keeps the last value written
// for each id.
struct Written
{
    std::vector<std::pair<juce::String, float>> calls;
    std::map<juce::String, float> values;
    void operator() (const juce::String& id, float v)
    {
        calls.emplace_back (id, v);
        values[id] = v;
    }
};

slg4::Patch readFrom (FakeParameters& f)
{
    slg4::Patch p;
    p.mods.reserve (20);
    slg4::readPatch (p, f);
    return p;
}

// writePatch and readPatch touch every parameter except bpm, in this order, so this list is their
// expected sequence.
std::vector<juce::String> treeIdsWithoutBpm()
{
    std::vector<juce::String> ids;
    for (auto* param : sharedProcessor().getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (param); r->paramID != pid::bpm)
            ids.push_back (r->paramID);
    return ids;
}
} // namespace

TEST (PatchBinding, WritesEachIdentifierOnceInTreeOrder)
{
    Written w;
    // Even an empty patch writes each id exactly once, including all 16 mod slots.
    slg4::writePatch (slg4::Patch {}, w);
    std::vector<juce::String> ids;
    for (const auto& c : w.calls)
        ids.push_back (c.first);
    EXPECT_EQ (ids, treeIdsWithoutBpm());
}

TEST (PatchBinding, ReadsInTreeOrderAskingSlotDetailsOnlyForSlotsWithASource)
{
    FakeParameters all;
    // With every source nonzero, each slot's destination and amount are also asked for, so the
    // request list equals the full tree list.
    for (int n = 1; n <= 16; ++n)
        all.values[pid::mod (n).src] = 1.0f;
    readFrom (all);
    EXPECT_EQ (all.asked, treeIdsWithoutBpm());

    FakeParameters one;
    // Only slot 2 has a source; slot 1's destination of 7 must never be read, because its source
    // is 0.
    one.values = {
        { pid::mod (2).src, 5.0f }, { pid::mod (2).dst, 3.0f }, { pid::mod (2).amt, -0.4f }, { pid::mod (1).dst, 7.0f }
    };
    const auto p = readFrom (one);
    // The 161 ids without bpm, minus the 48 mod ids, plus the 16 sources, give 129; slot 2's
    // destination and amount add 2.
    EXPECT_EQ (one.asked.size(), 129u + 2u);
    EXPECT_EQ (std::count (one.asked.begin(), one.asked.end(), pid::mod (1).dst), 0);
    ASSERT_EQ (p.mods.size(), 1u);
    // The stored source is one less than the parameter value: 5 gives 4, and writing back adds 1
    // again.
    EXPECT_EQ (p.mods[0].src, 4);
    EXPECT_EQ (p.mods[0].dst, 3);
    EXPECT_EQ (p.mods[0].amt, -0.4f);

    // Written back, the slot moves to the first place and slot 2 is cleared.
    Written w;
    slg4::writePatch (p, w);
    // Written back, the single entry fills slot 1, and slot 2 is cleared to source 0, destination
    // dstCutoff and amount 0.
    EXPECT_EQ (w.values[pid::mod (1).src], 5.0f);
    EXPECT_EQ (w.values[pid::mod (1).dst], 3.0f);
    EXPECT_EQ (w.values[pid::mod (1).amt], -0.4f);
    EXPECT_EQ (w.values[pid::mod (2).src], 0.0f);
    EXPECT_EQ (w.values[pid::mod (2).dst], (float) slg4::dstCutoff);
    EXPECT_EQ (w.values[pid::mod (2).amt], 0.0f);
}

TEST (PatchBinding, ReadingConversions)
{
    FakeParameters f;
    // Per case: on is true only above 0.5 (0.5 gives false, 0.51 true). table 2.9 gives 2, and oct
    // ±2.5 gives ±3. warp -0.7 gives 0. Beats choice 6 gives 16, and 9 gives 64, while -2 gives
    // the same 0.25 as choice 0. eu steps -3 gives 1, and 5.9 gives 5. Milliseconds become seconds
    // (3 becomes 0.003), and delayTime choice 2 gives 0.75.
    f.values = { { pid::osc (0).on, 0.5f },     { pid::osc (1).on, 0.51f },     { pid::osc (0).table, 2.9f },
                 { pid::osc (0).oct, 2.5f },    { pid::osc (1).oct, -2.5f },    { pid::osc (0).uni, 3.49f },
                 { pid::osc (1).warp, -0.7f },  { pid::lfo (2).beats, 6.0f },   { pid::lfo (3).beats, 9.0f },
                 { pid::lfo (4).beats, -2.0f }, { pid::lfo (1).euSteps, 0.7f }, { pid::eu (1).steps, -3.0f },
                 { pid::eu (2).steps, 5.9f },   { pid::eu (3).hits, 3.99f },    { pid::env (2).A, 3.0f },
                 { pid::env (3).R, 1500.0f },   { pid::eu (1).decay, 150.0f },  { pid::glide, 80.0f },
                 { pid::delayTime, 2.0f },      { pid::cutoff, 123.5f },        { pid::mono, 1.0f },
                 { pid::filterOn, 0.0f } };
    const auto p = readFrom (f);
    EXPECT_FALSE (p.osc[0].on);
    EXPECT_TRUE (p.osc[1].on);
    EXPECT_EQ (p.osc[0].table, 2);
    EXPECT_EQ (p.osc[0].oct, 3);
    EXPECT_EQ (p.osc[1].oct, -3);
    EXPECT_EQ (p.osc[0].uni, 3);
    EXPECT_EQ (p.osc[1].warp, 0);
    EXPECT_EQ (p.lfo[1].beats, 16.0f);
    EXPECT_EQ (p.lfo[2].beats, 64.0f);
    EXPECT_EQ (p.lfo[3].beats, 0.25f);
    EXPECT_EQ (p.lfo[0].beats, 0.25f); // choice 0
    EXPECT_EQ (p.lfo[0].euSteps, 1);
    EXPECT_EQ (p.eu[0].steps, 1);
    EXPECT_EQ (p.eu[1].steps, 5);
    EXPECT_EQ (p.eu[2].hits, 3);
    EXPECT_FLOAT_EQ (p.env[1].A, 0.003f);
    EXPECT_FLOAT_EQ (p.env[2].R, 1.5f);
    EXPECT_FLOAT_EQ (p.eu[0].decay, 0.15f);
    EXPECT_FLOAT_EQ (p.glide, 0.08f);
    EXPECT_EQ (p.delayTime, 0.75f);
    EXPECT_EQ (p.cutoff, 123.5f);
    EXPECT_TRUE (p.mono);
    EXPECT_FALSE (p.filterOn);
    EXPECT_TRUE (p.mods.empty());
}

// NaN becomes 0, and ±1e30 saturates to the int32 limits. A huge source still counts as a source,
// so one mod entry results.
TEST (PatchBinding, ReadingValuesNoParameterCanHoldIsStillDefined)
{
    FakeParameters f;
    f.values = { { pid::osc (0).oct, std::nanf ("") },
                 { pid::osc (0).uni, 1.0e30f },
                 { pid::osc (1).uni, -1.0e30f },
                 { pid::mod (1).src, 3.0e9f } };
    const auto p = readFrom (f);
    EXPECT_EQ (p.osc[0].oct, 0);
    EXPECT_EQ (p.osc[0].uni, std::numeric_limits<int32_t>::max());
    EXPECT_EQ (p.osc[1].uni, std::numeric_limits<int32_t>::min());
    ASSERT_EQ (p.mods.size(), 1u);
}

TEST (PatchBinding, WritingConversions)
{
    const struct
    {
        float value;
        float beatsChoice;
    } beats[] = {
        { 0.375f, 0.0f }, { 48.0f, 7.0f }, { 100.0f, 8.0f }, { 1.0f, 2.0f }, { -5.0f, 0.0f }, { 3.0f, 3.0f },
    };
    // Lengths between or beyond the listed ones still map to a choice index: 0.375 gives 0, 100
    // gives 8 and -5 gives 0.
    for (const auto& c : beats)
    {
        slg4::Patch p;
        p.lfo[2].beats = c.value;
        Written w;
        slg4::writePatch (p, w);
        EXPECT_EQ (w.values[pid::lfo (3).beats], c.beatsChoice) << c.value;
    }
    const struct
    {
        float value;
        float choice;
    } echoes[] = { { 0.625f, 1.0f }, { 3.0f, 5.0f }, { 0.75f, 2.0f }, { 0.0f, 0.0f } };
    for (const auto& c : echoes)
    {
        slg4::Patch p;
        p.delayTime = c.value;
        Written w;
        slg4::writePatch (p, w);
        EXPECT_EQ (w.values[pid::delayTime], c.choice) << c.value;
    }

    slg4::Patch p;
    p.env[0].A = 0.003f;
    p.eu[1].decay = 0.5f;
    p.glide = 0.25f;
    p.osc[1].on = false;
    p.filter = 4;
    p.osc[0].oct = -2;
    Written w;
    slg4::writePatch (p, w);
    // Seconds are written as milliseconds (times 1000), booleans as 1 or 0, and the untouched osc
    // 0 keeps on = 1.
    EXPECT_FLOAT_EQ (w.values[pid::env (1).A], 3.0f);
    EXPECT_FLOAT_EQ (w.values[pid::eu (2).decay], 500.0f);
    EXPECT_FLOAT_EQ (w.values[pid::glide], 250.0f);
    EXPECT_EQ (w.values[pid::osc (1).on], 0.0f);
    EXPECT_EQ (w.values[pid::osc (0).on], 1.0f);
    EXPECT_EQ (w.values[pid::filter], 4.0f);
    EXPECT_EQ (w.values[pid::osc (0).oct], -2.0f);
    // With no mod entries, all 16 slots are written as cleared.
    for (int n = 1; n <= 16; ++n)
    {
        const auto& m = pid::mod (n);
        EXPECT_EQ (w.values[m.src], 0.0f);
        EXPECT_EQ (w.values[m.dst], (float) slg4::dstCutoff);
        EXPECT_EQ (w.values[m.amt], 0.0f);
    }
}

TEST (PatchBinding, ModEntriesKeepTheirSlotAndBadDestinationsLeaveItCleared)
{
    slg4::Patch p;
    for (int k = 0; k < 17; ++k)
        p.mods.push_back ({ k % 18, k == 1 ? 16 : k % 16, 0.01f * (float) k });
    Written w;
    slg4::writePatch (p, w);
    // Still 161 calls: entry k lands in slot k+1, so the 17th entry has no slot, and no id is
    // written twice.
    EXPECT_EQ (w.calls.size(), 161u);
    EXPECT_EQ (w.values[pid::mod (1).src], 1.0f);
    EXPECT_EQ (w.values[pid::mod (2).src], 0.0f);
    EXPECT_EQ (w.values[pid::mod (2).dst], (float) slg4::dstCutoff);
    EXPECT_EQ (w.values[pid::mod (3).src], 3.0f);
    EXPECT_EQ (w.values[pid::mod (3).dst], 2.0f);
    EXPECT_FLOAT_EQ (w.values[pid::mod (3).amt], 0.02f);
    EXPECT_EQ (w.values[pid::mod (16).src], 16.0f);
    EXPECT_EQ (w.values[pid::mod (16).dst], 15.0f);
}

TEST (PatchBinding, SetParamMovesValuesToLegalOnes)
{
    auto p = freshProcessor();
    const struct
    {
        juce::String id;
        float in;
        float out;
    } cases[] = {
        { pid::osc (0).semi, 2.5f, 3.0f },   { pid::osc (0).semi, -2.5f, -2.0f },
        { pid::osc (0).semi, 99.0f, 24.0f }, { pid::level, 7.0f, 1.5f },
        { pid::cutoff, 3.0f, 20.0f },        { pid::filter, 2.6f, 3.0f },
        { pid::filter, 9.0f, 4.0f },         { pid::osc (0).on, 0.2f, 0.0f },
        { pid::mono, 0.7f, 1.0f },           { pid::mod (5).src, -4.0f, 0.0f },
        { pid::env (1).A, 0.0f, 1.0f },      { pid::fenvAmt, -std::numeric_limits<float>::infinity(), -1.0f },
    };
    // Values are moved to legal ones: semi 2.5 goes to 3 and -2.5 to -2, level 7 clamps to 1.5,
    // filter 2.6 rounds to 3, env1A 0 clamps to 1, and -infinity clamps to -1.
    for (const auto& c : cases)
    {
        p->setParam (c.id, c.in);
        EXPECT_NEAR (rawValue (*p, c.id), c.out, 1.0e-4f) << c.id << " " << c.in;
    }

    // An unknown id and a NaN value both leave the stored value unchanged.
    const float before = rawValue (*p, pid::res);
    p->setParam ("noSuchParameter", 0.5f);
    p->setParam (pid::res, std::nanf (""));
    EXPECT_EQ (rawValue (*p, pid::res), before);
}

TEST (PatchBinding, SetParamNotifiesTheHost)
{
    struct HostListener : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> changes;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            changes.emplace_back (index, value);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;

    auto& p = sharedProcessor();
    // The listener is removed before the last call, which also returns glide to its default of 0
    // on the shared processor.
    p.addListener (&host);
    p.setParam (pid::glide, 80.0f);
    p.setParam ("noSuchParameter", 1.0f);
    p.removeListener (&host);
    p.setParam (pid::glide, 0.0f);

    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0].first, 152); // "glide" in tree order
    // 80 ms is glide's skew centre, so the host receives the normalised value 0.5.
    EXPECT_NEAR (host.changes[0].second, 0.5f, 1.0e-5f);
}

// The timer's reading sees a value the moment setParam returns.
TEST (PatchBinding, WriteAllThenPublishReturnsThePatchWithinParameterPrecision)
{
    // writeAll then timerCallback publishes the staged patch. Both patches are written through
    // writePatch and the value lists are compared pairwise, with a relative tolerance of 1e-4.
    auto p = freshProcessor();
    slg4::Patch in;
    in.osc[0] = { 5, 0.3f, 2, 0.7f, -2, 7.0f, -33.0f, 0.9f, 4, 0.4f, 0.2f, 0.8f, false };
    in.osc[1].table = 11;
    in.filter = 3;
    in.cutoff = 1234.5f;
    in.filterOn = false;
    in.env[2] = { 0.05f, 1.2f, 0.3f, 2.5f };
    in.lfo[3] = { 8, 7.5f, false, 16.0f, false, 0.3f, 5, 13 };
    in.eu[2] = { false, 24, 9, 7, 4, 0.9f };
    // A source of 0 is still a used slot here, because it is stored as the parameter value 1.
    in.mods = { { 0, 0, 0.5f }, { 17, 15, -1.0f }, { 9, 13, 0.25f } };
    in.mac[2] = 0.6f;
    in.mono = true;
    in.glide = 0.12f;
    in.level = 1.2f;
    in.delayTime = 1.5f;
    in.revSize = 0.9f;
    p->writeAll (in);
    p->timerCallback();

    const auto& out = Access::stagingPatch (*p);
    std::vector<float> a, b;
    slg4::writePatch (in, [&a] (const juce::String&, float v) { a.push_back (v); });
    slg4::writePatch (out, [&b] (const juce::String&, float v) { b.push_back (v); });
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR (a[i], b[i], 1.0e-4f * std::max (1.0f, std::abs (a[i]))) << i;
    // Integer and choice fields must survive the round trip exactly.
    EXPECT_EQ (out.osc[0].oct, -2);
    EXPECT_EQ (out.eu[2].steps, 24);
    EXPECT_EQ (out.lfo[3].beats, 16.0f);
    ASSERT_EQ (out.mods.size(), 3u);
    EXPECT_EQ (out.mods[1].src, 17);
    EXPECT_EQ (out.mods[1].dst, 15);
}
