/*
 * Checks the factory sound list from slg4::factoryList: its size, its category and seed layout, a
 * sample of full entries and names, the words the names are built from, how the tone trims fall on
 * the steps of slg4::kToneStep, the level factors per category and overall, and what
 * slg4::applyTrims does to a patch. The helpers in the anonymous namespace all read through
 * list(), so every test looks at the same vector. toneStepOf maps an entry back to its step
 * number, and category collects one category's entries in list order.
 */
#include <gtest/gtest.h>

#include "FactoryList.h"
#include "Generator.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace
{
// Every helper reads the entries through this reference. The thread test checks that all callers
// get this same vector.
const std::vector<slg4::FactoryEntry>& list() { return slg4::factoryList(); }

// The index must lie in 0..999 because operator[] does no bounds check. The name is converted from
// UTF-8, so length() counts letters rather than bytes.
juce::String nameOf (int index) { return juce::String::fromUTF8 (list()[(size_t) index].name); }

// Returns the first step whose warmthAdd and cutoffMul both equal the entry's exactly, compared as
// floats with ==. It returns -1 when no step matches, and the tests treat -1 as an entry outside
// the steps.
int toneStepOf (const slg4::FactoryEntry& e)
{
    for (int s = 0; s < slg4::kToneSteps; ++s)
        if (e.warmthAdd == slg4::kToneStep[s].warmthAdd && e.cutoffMul == slg4::kToneStep[s].cutoffMul)
            return s;
    return -1;
}

// levelMul in ten-thousandths.
long tenThousandths (float v) { return std::lround (static_cast<double> (v) * 10000.0); }

// The pointers point into the list's own storage and keep its order, so they stay valid as long as
// the list does.
std::vector<const slg4::FactoryEntry*> category (int c)
{
    std::vector<const slg4::FactoryEntry*> out;
    for (const auto& e : list())
        if (e.category == c)
            out.push_back (&e);
    return out;
}
} // namespace

// The seed depends only on the position inside the category: 7 + 31 × (i % 125). For i = 999, 999
// % 125 = 124 and 7 + 31 × 124 = 3851. For i = 125 the position is 0, so the seed starts again at
// 7.
TEST (FactoryList, OrderCategoriesAndSeeds)
{
    // ASSERT rather than EXPECT, so a list of the wrong size stops the test before the loop
    // indexes past its end.
    ASSERT_EQ (list().size(), 1000u);
    for (int i = 0; i < 1000; ++i)
    {
        const auto& e = list()[(size_t) i];
        EXPECT_EQ (e.category, i / 125) << i;
        EXPECT_EQ (e.seed, 7u + 31u * static_cast<uint32_t> (i % 125)) << i;
    }
    EXPECT_EQ (list()[125].seed, 7u);
    EXPECT_EQ (list()[999].seed, 3851u);
}

TEST (FactoryList, OneListForEveryCallerAndThread)
{
    // The slots start as nullptr, so a thread that never wrote its slot would fail the comparison
    // instead of passing by chance.
    const std::vector<slg4::FactoryEntry>* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back ([&s] { s = &slg4::factoryList(); });
    for (auto& t : threads)
        t.join();
    for (auto* s : seen)
        EXPECT_EQ (s, &slg4::factoryList());
}

TEST (FactoryList, EntriesShownInFull)
{
    struct Row
    {
        int index, category;
        uint32_t seed;
        const char* name;
        float levelMul;
        int step;
    };
    // Names are written as UTF-8 byte escapes. A literal is split after an escape when the next
    // letter is a hex digit: without the split, "\xA4der" would read d and e as part of the
    // escape.
    const Row rows[] = {
        { 0, 0, 7, "Sotig Container", 1.8314f, 0 },
        { 1, 0, 38, "L\xC3\xB6s Radar", 1.2175f, 0 },
        { 2, 0, 69, "Krossad Lampa", 1.5374f, 0 },
        { 45, 0, 1402, "Blank Signal", 2.1429f, 3 },
        { 107, 0, 3324, "Vaken Valv", 2.1429f, 1 },
        { 125, 1, 7, "Sur Press", 2.4959f, 0 },
        { 128, 1, 100, "Studsande \xC3\x85nga", 3.0f, 2 },
        { 250, 2, 7, "Tyst Schakt", 1.3132f, 0 },
        { 375, 3, 7, "Vriden Bult", 1.6729f, 2 },
        { 376, 3, 38, "Brusande Hamn", 3.75f, 2 },
        { 500, 4, 7, "L\xC3\xB6s Golv", 1.6384f, 0 },
        { 625, 5, 7, "Skev Tarvik", 3.3333f, 3 },
        { 750, 6, 7,
          "Andande Fj\xC3\xA4"
          "der",
          0.7568f, 0 },
        { 875, 7, 7,
          "L\xC3\xA4"
          "ckande Spole",
          2.7273f, 0 },
        { 999, 7, 3851, "Rund Str\xC3\xB6m", 1.9789f, 3 },
    };
    for (const auto& r : rows)
    {
        const auto& e = list()[(size_t) r.index];
        SCOPED_TRACE (r.index);
        EXPECT_EQ (e.category, r.category);
        EXPECT_EQ (e.seed, r.seed);
        EXPECT_STREQ (e.name, r.name);
        // This is exact float equality. The literal and the stored factor must be the same float,
        // not just close to each other.
        EXPECT_EQ (e.levelMul, r.levelMul);
        // This is the index of the matching kToneStep row; -1 would mean the entry's trims match
        // no step.
        EXPECT_EQ (toneStepOf (e), r.step);
    }
    // A few more names, from the middle and the ends of the category lists.
    EXPECT_EQ (nameOf (62), juce::String::fromUTF8 ("Skev Press"));
    EXPECT_EQ (nameOf (139), juce::String::fromUTF8 ("Hal Generator"));
    EXPECT_EQ (nameOf (312), juce::String::fromUTF8 ("L\xC3\xB6s Fl\xC3\xA4kt"));
    EXPECT_EQ (nameOf (431), juce::String::fromUTF8 ("Mullrande Str\xC3\xB6m"));
    EXPECT_EQ (nameOf (624), juce::String::fromUTF8 ("Sotig Lampa"));
    EXPECT_EQ (nameOf (874), juce::String::fromUTF8 ("Vriden St\xC3\xA5l"));
}

// Each name must be non-null, valid UTF-8, and contain exactly one space that is neither first nor
// last, so it is two non-empty words. The 1000 distinct names come from 45 adjectives and 60
// nouns, which allow 2700 pairs.
TEST (FactoryList, NamesAreDistinctTwoWordUtf8FromSmallWordLists)
{
    std::set<std::string> names, adjectives, nouns;
    for (const auto& e : list())
    {
        ASSERT_NE (e.name, nullptr);
        const std::string n (e.name);
        // The length is given in bytes, as std::string::size counts them.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (e.name, (int) n.size())) << n;
        const auto space = n.find (' ');
        ASSERT_NE (space, std::string::npos) << n;
        // A second search starting after the first space must find nothing, so the name has
        // exactly one space.
        EXPECT_EQ (n.find (' ', space + 1), std::string::npos) << n;
        EXPECT_GT (space, 0u) << n;
        EXPECT_LT (space + 1, n.size()) << n;
        names.insert (n);
        adjectives.insert (n.substr (0, space));
        nouns.insert (n.substr (space + 1));
    }
    EXPECT_EQ (names.size(), 1000u);
    EXPECT_EQ (adjectives.size(), 45u);
    EXPECT_EQ (nouns.size(), 60u);
    // Non-ASCII letters survive as letters, not as bytes.
    EXPECT_EQ (nameOf (128).length(), 14); // "Studsande Ånga"
}

// Each expected row sums to 125, the size of a category. For example, row 0 gives 123 + 1 + 0 + 1.
// The four column totals checked below sum to 1000.
TEST (FactoryList, ToneTrimsComeAsTheFourSteps)
{
    const int expected[8][4] = { { 123, 1, 0, 1 }, { 39, 12, 16, 58 }, { 32, 7, 8, 78 }, { 60, 13, 25, 27 },
                                 { 116, 3, 2, 4 }, { 31, 14, 15, 65 }, { 97, 13, 8, 7 }, { 63, 12, 20, 30 } };
    int total[4] = {};
    for (int c = 0; c < 8; ++c)
    {
        int counts[4] = {};
        for (const auto* e : category (c))
        {
            const int s = toneStepOf (*e);
            // ASSERT ends the test before a -1 step could be used as an index into counts.
            ASSERT_GE (s, 0) << "entry with warmth " << e->warmthAdd << " cutoff " << e->cutoffMul;
            ++counts[s];
            ++total[s];
        }
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ (counts[s], expected[c][s]) << "category " << c << " step " << s;
    }
    EXPECT_EQ (total[0], 561);
    EXPECT_EQ (total[1], 75);
    EXPECT_EQ (total[2], 94);
    EXPECT_EQ (total[3], 270);
}

// Each category's factors are sorted. v[62] is the median of 125 values, with 62 on either side.
// withLargest counts how many entries tie at the top value.
TEST (FactoryList, LevelFactorsPerCategory)
{
    struct Stats
    {
        float smallest, median, largest;
        int withLargest;
    };
    const Stats expected[8] = {
        { 0.9838f, 1.5042f, 2.1429f, 13 }, { 0.4994f, 2.2479f, 3.0f, 43 },    { 0.5415f, 2.5737f, 2.7273f, 59 },
        { 0.7476f, 1.6371f, 3.75f, 8 },    { 0.2615f, 0.4720f, 3.0f, 1 },     { 1.8115f, 3.3333f, 3.3333f, 83 },
        { 0.2659f, 0.6922f, 3.3333f, 1 },  { 1.1311f, 2.7273f, 2.7273f, 63 },
    };
    for (int c = 0; c < 8; ++c)
    {
        SCOPED_TRACE (c);
        std::vector<float> v;
        for (const auto* e : category (c))
            v.push_back (e->levelMul);
        std::sort (v.begin(), v.end());
        ASSERT_EQ (v.size(), 125u);
        EXPECT_EQ (v.front(), expected[c].smallest);
        EXPECT_EQ (v[62], expected[c].median);
        EXPECT_EQ (v.back(), expected[c].largest);
        EXPECT_EQ (std::count (v.begin(), v.end(), expected[c].largest), expected[c].withLargest);

        // The largest factor brings the category's fixed level to the end of the level
        // range, 1.5, up to the rounding of the factor to four decimals.
        const float level = slg4::generate (c, 7).level;
        // A factor rounded to four decimals is off by at most 0.00005, so the product can miss 1.5
        // by at most 0.00005 × level. Seed 7 is the seed of each category's first entry.
        EXPECT_NEAR (expected[c].largest * level, 1.5f, 0.00005f * level);
        for (float f : v)
            EXPECT_LE (f * level, 1.5f + 0.00005f * level) << f;
    }
}

TEST (FactoryList, LevelFactorsOverall)
{
    std::set<long> distinct;
    int above = 0, below = 0, exactlyOne = -1;
    int smallest = 0, largest = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const float f = list()[(size_t) i].levelMul;
        char fourDecimals[32];
        // The factor is printed with four decimals and parsed back. Equality means the stored
        // float is the float nearest to some four-decimal number.
        std::snprintf (fourDecimals, sizeof fourDecimals, "%.4f", (double) f);
        EXPECT_EQ (std::strtof (fourDecimals, nullptr), f) << "not four decimals: entry " << i;
        // Counting in ten-thousandths turns float factors into exact integer keys for the set.
        distinct.insert (tenThousandths (f));
        // exactlyOne stays -1 when no factor equals 1.0, so expecting 390 also proves that such an
        // entry exists.
        if (f > 1.0f)
            ++above;
        else if (f < 1.0f)
            ++below;
        else
            exactlyOne = i;
        // The strict comparisons keep the first index among ties, for both the smallest and the
        // largest factor.
        if (f < list()[(size_t) smallest].levelMul)
            smallest = i;
        if (f > list()[(size_t) largest].levelMul)
            largest = i;
    }
    EXPECT_EQ (distinct.size(), 721u);
    EXPECT_EQ (above, 767);
    EXPECT_EQ (below, 232);
    EXPECT_EQ (exactlyOne, 390);
    EXPECT_EQ (smallest, 568);
    EXPECT_EQ (list()[568].levelMul, 0.2615f);
    EXPECT_EQ (largest, 376);
    // 3.75 is the top only of category 3, and every other category's top is lower. So these are
    // the same 8 entries counted there.
    EXPECT_EQ (std::count_if (list().begin(), list().end(), [] (const auto& e) { return e.levelMul == 3.75f; }), 8);
    // The table repeats each category's largest factor from LevelFactorsPerCategory. 271 is the
    // sum of those per-category tie counts: 13 + 43 + 59 + 8 + 1 + 83 + 1 + 63.
    const int carriers = (int) std::count_if (list().begin(), list().end(),
                                              [] (const slg4::FactoryEntry& e)
                                              {
                                                  const float tops[8] = { 2.1429f, 3.0f,    2.7273f, 3.75f,
                                                                          3.0f,    3.3333f, 3.3333f, 2.7273f };
                                                  return e.levelMul == tops[e.category];
                                              });
    EXPECT_EQ (carriers, 271);
}

// The trims as a sound is applied with them: the warmth raised but never past 0.95,
// the cutoff and the level scaled, nothing else touched.
TEST (FactoryList, TrimsLimitTheWarmthAndScaleCutoffAndLevel)
{
    // With a level factor of 1.5 and a cutoff factor of 0.5625, the expectations come to 0.5 × 1.5
    // = 0.75 and 2000 × 0.5625 = 1125 in every row.
    const struct
    {
        float warmth, warmthAdd, warmthAfter;
    } warmths[] = {
        { 0.6f, 0.45f, 0.95f }, // not 1.05
        { 0.6f, 0.0f, 0.6f },
        { 0.35f, 0.15f, 0.5f },
        { 0.97f, 0.0f, 0.95f }, // the limit holds whatever the step
    };
    for (const auto& c : warmths)
    {
        slg4::Patch p;
        p.warmth = c.warmth;
        p.cutoff = 2000.0f;
        p.level = 0.5f;
        p.res = 0.33f;
        // The single mod route and the resonance are there to show that applyTrims leaves the rest
        // of the patch untouched.
        p.mods.push_back ({ slg4::srcLfo1, slg4::dstCutoff, 0.5f });
        slg4::applyTrims (p, 1.5f, c.warmthAdd, 0.5625f);
        EXPECT_FLOAT_EQ (p.warmth, c.warmthAfter) << c.warmth << " + " << c.warmthAdd;
        EXPECT_EQ (p.cutoff, 1125.0f);
        EXPECT_EQ (p.level, 0.75f);
        EXPECT_EQ (p.res, 0.33f);
        EXPECT_EQ (p.mods.size(), 1u);
    }
}
