/*
 * Turns per-sound measurements into tone steps and level factors for the 1000 entries, 125 per
 * category, and checks them against the figures. Tone steps go out in one pass per category by
 * brightness rank. Level factors pass through four stages. planCategory sorts each category's free
 * entries loudest first and anchors the smallest, median and largest factors. placeUnity chooses
 * which entries go under 1 and adds a knot at 1. assignLevelFactors rounds each slot's
 * interpolated value into its bounds, and settleDistinct merges or splits values until the
 * distinct count is met.
 */
#include "Assign.h"

#include "Figures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>

namespace trims
{
namespace
{
constexpr int kCategories = 8;
constexpr int kPerCategory = 125;
constexpr int kSize = kCategories * kPerCategory;
// The 63rd of 125 sorted values, with 62 on each side.
constexpr int kMedianRank = kPerCategory / 2; // 0-based rank of the median

// Returns 0 for an entry with no fixed factor; every factor in kFixedEntries is nonzero, so 0
// marks the entry as free.
int fixedFactor (int index)
{
    for (const auto& f : kFixedEntries)
        if (f.index == index)
            return f.levelMul;
    return 0;
}

// Returns -1 both for unlisted entries and for listed ones with step -1, such as entry 390, which
// then get a step from the measurement.
int fixedStep (int index)
{
    for (const auto& f : kFixedEntries)
        if (f.index == index)
            return f.step;
    return -1;
}

// One free entry of a category on its way to a factor: its measured gain (how far it
// is under the loudest, in dB), its place between two anchors, and the anchors' bounds.
struct Slot
{
    int index = 0;
    double gain = 0.0;     // -loudness
    bool anchor = false;   // carries an anchor value exactly
    int value = 0;         // ten-thousandths
    // Natural log of the factor as a plain number, so 0 stands for a factor of 1 and log 1.5 for
    // 15000.
    double logValue = 0.0; // before rounding
    // With lo 10000 and hi 15042 the rounded factor may take 10001 to 15041.
    int lo = 0, hi = 0;    // exclusive bounds of the factor when not an anchor
};

struct Knot
{
    double gain;
    double logValue;
    int value;
};

// Linear in gain on the log of the factor, so each dB quieter multiplies the factor by the same
// ratio. With a at gain 0 and factor 1 and b at gain 10 and factor 2, a slot at gain 5 gets log
// 1.414, which rounds to 14142. Gains outside the stretch clamp to its ends, and a stretch with no
// gain span takes the mean of the two logs.
double interpolate (const Knot& a, const Knot& b, double gain)
{
    if (b.gain <= a.gain)
        return 0.5 * (a.logValue + b.logValue);
    const double t = std::clamp ((gain - a.gain) / (b.gain - a.gain), 0.0, 1.0);
    return a.logValue + t * (b.logValue - a.logValue);
}

int toTenThousandths (double logValue) { return (int) std::lround (std::exp (logValue) * 10000.0); }

// Free entries of one category, loudest first, with the anchors placed by rank.
struct CategoryPlan
{
    std::vector<Slot> slots;
    std::vector<std::pair<size_t, Knot>> knots; // slot position where a knot sits, and the knot

    // A stretch runs from its first knot's slot up to, but not including, the next knot's slot.
    // Anchors keep their values, and the other slots take the two knot values as bounds. Knots
    // must be in ascending slot order.
    void spaceBetweenKnots()
    {
        for (size_t k = 0; k + 1 < knots.size(); ++k)
        {
            const auto& [from, a] = knots[k];
            const auto& [to, b] = knots[k + 1];
            for (size_t s = from; s < to; ++s)
            {
                auto& slot = slots[s];
                if (slot.anchor)
                    continue;
                slot.logValue = interpolate (a, b, slot.gain);
                slot.lo = a.value;
                slot.hi = b.value;
            }
        }
    }
};

// In category 0, fixed entries 0, 1, 2, 45 and 107 leave 120 free slots. Two of them carry 21429,
// so 11 of the 13 largest remain and firstMax is 109. One fixed entry (12175) lies under the
// median 15042, so the median anchor sits at slot 61.
CategoryPlan planCategory (int c, const std::vector<double>& gain)
{
    const auto& fig = kCategoryFigures[c];
    CategoryPlan plan;
    int pinnedMin = -1, pinnedAtMax = 0, pinnedUnderMedian = 0;
    for (int i = c * kPerCategory; i < (c + 1) * kPerCategory; ++i)
    {
        const int f = fixedFactor (i);
        if (f == 0)
        {
            plan.slots.push_back (Slot { i, gain[(size_t) i] });
            continue;
        }
        if (f == fig.smallest)
            pinnedMin = i;
        pinnedAtMax += f == fig.largest;
        pinnedUnderMedian += f < fig.median;
    }
    auto& slots = plan.slots;
    // Gain is negated loudness, so ascending gain puts the loudest first. Equal gains fall back to
    // index, which keeps runs identical.
    std::sort (slots.begin(), slots.end(),
               [] (const Slot& a, const Slot& b) { return a.gain != b.gain ? a.gain < b.gain : a.index < b.index; });

    const size_t n = slots.size();
    const size_t firstMax = n - (size_t) (fig.withLargest - pinnedAtMax);
    auto anchorAt = [&] (size_t s, int value)
    {
        slots[s].anchor = true;
        slots[s].value = value;
        plan.knots.push_back ({ s, Knot { slots[s].gain, std::log (value / 10000.0), value } });
    };

    // The knot sits at slot 0 without anchoring it. Its gain is at least 1 dB under that slot's
    // gain, so the slot still interpolates to a factor above the smallest.
    if (pinnedMin >= 0)
    {
        // The smallest factor belongs to a fixed entry: start the scale just under the loudest free one.
        const double g = std::min (gain[(size_t) pinnedMin], slots[0].gain - 1.0);
        plan.knots.push_back ({ 0, Knot { g, std::log (fig.smallest / 10000.0), fig.smallest } });
    }
    else
    {
        anchorAt (0, fig.smallest);
    }
    // Categories 5 and 7 have a median equal to their largest, so they get no median knot.
    if (fig.median < fig.largest)
        anchorAt ((size_t) (kMedianRank - pinnedUnderMedian), fig.median);
    anchorAt (firstMax, fig.largest);
    // Only firstMax carries a knot. The slots after it are pinned here, because no stretch reaches
    // past the last knot.
    for (size_t s = firstMax; s < n; ++s)
    {
        slots[s].anchor = true;
        slots[s].value = fig.largest;
    }
    plan.spaceBetweenKnots();
    return plan;
}

// Puts exactly the required number of factors under 1: the sounds whose factors come
// out smallest go under, and each category's scale passes through 1 between them.
void placeUnity (std::vector<CategoryPlan>& plans)
{
    // Counts the entries that are certainly under 1: fixed ones, anchors under 1, and free slots
    // whose upper bound is at most 1. Free slots whose bounds straddle 1 become candidates, and
    // the rest stay over.
    int below = 0;
    for (const auto& f : kFixedEntries)
        below += f.levelMul < kUnity;

    struct Candidate
    {
        double logValue;
        int index;
        int category;
    };
    std::vector<Candidate> flexible;
    for (int c = 0; c < kCategories; ++c)
        for (const auto& s : plans[(size_t) c].slots)
        {
            if (s.anchor)
                below += s.value < kUnity;
            else if (s.hi <= kUnity)
                ++below;
            else if (s.lo < kUnity)
                flexible.push_back ({ s.logValue, s.index, c });
        }
    const int need = kFactorsBelowOne - below;
    // The figure cannot be met if the certain ones already exceed it or if too few candidates
    // remain.
    if (need < 0 || need > (int) flexible.size())
        throw std::runtime_error ("the factors under 1 cannot be placed");
    // Candidates are ranked across all categories at once: the smallest interpolated factors go
    // under, with ties settled by index.
    std::sort (flexible.begin(), flexible.end(),
               [] (const Candidate& a, const Candidate& b)
               { return a.logValue != b.logValue ? a.logValue < b.logValue : a.index < b.index; });
    std::set<int> goesUnder;
    for (int k = 0; k < need; ++k)
        goesUnder.insert (flexible[(size_t) k].index);

    for (auto& plan : plans)
    {
        auto& knots = plan.knots;
        for (size_t k = 0; k + 1 < knots.size(); ++k)
        {
            const auto& [from, a] = knots[k];
            const auto& [to, b] = knots[k + 1];
            if (! (a.value < kUnity && b.value > kUnity))
                continue;
            // The last sound of this stretch that goes under 1, and the first that stays over.
            double under = a.gain, over = b.gain;
            // The walk goes from loudest to quietest and stops at the first free slot that stays
            // over.
            for (size_t s = from; s < to; ++s)
            {
                if (plan.slots[s].anchor)
                    continue;
                if (goesUnder.count (plan.slots[s].index))
                    under = plan.slots[s].gain;
                else
                {
                    over = plan.slots[s].gain;
                    break;
                }
            }
            // The new knot's slot is the first one past the leading run of anchors and chosen
            // slots. Respacing then gives the slots before it a hi of 1 and the ones after it a lo
            // of 1, so rounding keeps each slot on its chosen side.
            size_t at = from;
            while (at < to && (plan.slots[at].anchor || goesUnder.count (plan.slots[at].index) > 0))
                ++at;
            // The knot's gain is the midpoint: with the last slot under at gain 3 and the first
            // over at gain 5, the knot sits at 4. A log value of 0 makes the factor exactly 1.
            knots.insert (knots.begin() + (long) k + 1, { at, Knot { 0.5 * (under + over), 0.0, kUnity } });
            break;
        }
        plan.spaceBetweenKnots();
    }
}

// Rounds to four decimals within each factor's bounds, then merges or splits the
// closest values until the table has the required number of distinct factors.
void settleDistinct (std::vector<int>& value, const std::vector<Slot*>& movable)
{
    // Fixed entries and anchors map to null and are never moved.
    std::vector<const Slot*> slotOf ((size_t) kSize, nullptr);
    for (auto* s : movable)
        slotOf[(size_t) s->index] = s;
    auto distinct = [&] { return (int) std::set<int> (value.begin(), value.end()).size(); };

    int d = distinct();
    while (d > kDistinctFactors)
    {
        // Rebuilt on every pass, because each merge changes the groups. The map is ascending, so a
        // group's neighbours are the next smaller and next larger values in use.
        std::map<int, std::vector<int>> at;
        for (int i = 0; i < kSize; ++i)
            at[value[(size_t) i]].push_back (i);
        int bestFrom = 0, bestTo = 0, bestCost = 1 << 30;
        for (auto it = at.begin(); it != at.end(); ++it)
        {
            const bool allMovable = std::all_of (it->second.begin(), it->second.end(),
                                                 [&] (int i) { return slotOf[(size_t) i] != nullptr; });
            if (! allMovable)
                continue;
            auto fits = [&] (int w)
            {
                return std::all_of (it->second.begin(), it->second.end(),
                                    [&] (int i) { return w > slotOf[(size_t) i]->lo && w < slotOf[(size_t) i]->hi; });
            };
            // Merging into an adjacent value keeps each category's order, since no value lies
            // between the two. The cheapest move wins, and on a tie the first one found is kept.
            // For example, 10502 with neighbours 10500 and 10510 joins 10500 at cost 2.
            for (auto nb : { it == at.begin() ? at.end() : std::prev (it), std::next (it) })
            {
                if (nb == at.end())
                    continue;
                const int cost = std::abs (nb->first - it->first);
                if (cost < bestCost && fits (nb->first))
                {
                    bestCost = cost;
                    bestFrom = it->first;
                    bestTo = nb->first;
                }
            }
        }
        if (bestCost == 1 << 30)
            throw std::runtime_error ("no factors left to merge");
        for (auto& v : value)
            if (v == bestFrom)
                v = bestTo;
        // Two values become one, so the count drops by exactly one.
        --d;
    }

    while (d < kDistinctFactors)
    {
        std::map<int, std::vector<int>> at;
        for (int i = 0; i < kSize; ++i)
            at[value[(size_t) i]].push_back (i);
        // A split moves one entry of a shared value onto an unused neighbour value. The old value
        // keeps its other entries, so the count rises by exactly one.
        bool split = false;
        for (const auto& [v, entries] : at)
        {
            if (entries.size() < 2)
                continue;
            for (int i : entries)
            {
                const Slot* s = slotOf[(size_t) i];
                if (s == nullptr)
                    continue;
                // Moving up keeps the order only for the quietest of its category at this value.
                bool quietest = true, loudest = true;
                // Only free entries of the same category count here. A larger gain means a quieter
                // sound, which must not end up below a louder one.
                for (int j : entries)
                    if (j != i && j / kPerCategory == i / kPerCategory && slotOf[(size_t) j] != nullptr)
                    {
                        quietest = quietest && s->gain >= slotOf[(size_t) j]->gain;
                        loudest = loudest && s->gain <= slotOf[(size_t) j]->gain;
                    }
                if (quietest && v + 1 < s->hi && at.count (v + 1) == 0)
                    value[(size_t) i] = v + 1;
                else if (loudest && v - 1 > s->lo && at.count (v - 1) == 0)
                    value[(size_t) i] = v - 1;
                else
                    continue;
                split = true;
                break;
            }
            if (split)
                break;
        }
        // The first split found ends the pass; a pass that finds none cannot reach the count.
        if (! split)
            throw std::runtime_error ("no factors left to split");
        ++d;
    }
}
} // namespace

// Fixed steps are written first and subtracted from the category's counts. The free entries then
// take the remaining steps, brightest first with ties by index: step 3 first, then 2, 1 and 0.
// free.at throws std::out_of_range when the counts ask for more entries than are free.
std::vector<int> assignToneSteps (const std::vector<double>& brightness)
{
    std::vector<int> steps ((size_t) kSize, -1);
    for (int c = 0; c < kCategories; ++c)
    {
        int remaining[4];
        std::copy (std::begin (kCategoryFigures[c].steps), std::end (kCategoryFigures[c].steps), remaining);
        std::vector<int> free;
        for (int i = c * kPerCategory; i < (c + 1) * kPerCategory; ++i)
        {
            const int s = fixedStep (i);
            steps[(size_t) i] = s;
            if (s >= 0)
                --remaining[s];
            else
                free.push_back (i);
        }
        std::sort (free.begin(), free.end(),
                   [&] (int a, int b) {
                       return brightness[(size_t) a] != brightness[(size_t) b]
                                  ? brightness[(size_t) a] > brightness[(size_t) b]
                                  : a < b;
                   });
        size_t k = 0;
        for (int s = 3; s >= 0; --s)
        {
            if (remaining[s] < 0)
                throw std::runtime_error ("fixed tone steps exceed a category's count");
            for (int m = 0; m < remaining[s]; ++m)
                steps[(size_t) free.at (k++)] = s;
        }
    }
    return steps;
}

std::vector<int> assignLevelFactors (const std::vector<double>& loudness)
{
    std::vector<double> gain ((size_t) kSize);
    for (size_t i = 0; i < gain.size(); ++i)
        gain[i] = -loudness[i];

    std::vector<CategoryPlan> plans;
    for (int c = 0; c < kCategories; ++c)
        plans.push_back (planCategory (c, gain));
    placeUnity (plans);

    std::vector<int> value ((size_t) kSize, 0);
    for (const auto& f : kFixedEntries)
        value[(size_t) f.index] = f.levelMul;
    // These pointers into the plans' slots hold, because neither plans nor any slots vector grows
    // after this point.
    std::vector<Slot*> movable;
    for (auto& plan : plans)
        for (auto& s : plan.slots)
        {
            if (! s.anchor)
            {
                // Rounding can land on a bound, and the clamp keeps the factor strictly inside it,
                // so a slot chosen to go under 1 never becomes 10000.
                s.value = std::clamp (toTenThousandths (s.logValue), s.lo + 1, s.hi - 1);
                movable.push_back (&s);
            }
            value[(size_t) s.index] = s.value;
        }
    settleDistinct (value, movable);
    return value;
}

// Records one named failure per missed figure instead of stopping at the first. The smallest and
// largest positions use the first index holding that value.
std::vector<std::string> checkFigures (const std::vector<int>& levelMul, const std::vector<int>& steps)
{
    std::vector<std::string> failures;
    auto expect = [&] (bool ok, const std::string& what)
    {
        if (! ok)
            failures.push_back (what);
    };
    for (int c = 0; c < kCategories; ++c)
    {
        const auto& fig = kCategoryFigures[c];
        std::vector<int> v (levelMul.begin() + c * kPerCategory, levelMul.begin() + (c + 1) * kPerCategory);
        std::sort (v.begin(), v.end());
        const std::string cat = "category " + std::to_string (c) + ": ";
        expect (v.front() == fig.smallest, cat + "smallest");
        expect (v[kMedianRank] == fig.median, cat + "median");
        expect (v.back() == fig.largest, cat + "largest");
        expect (std::count (v.begin(), v.end(), fig.largest) == fig.withLargest, cat + "count of largest");
        for (int s = 0; s < 4; ++s)
            expect (std::count (steps.begin() + c * kPerCategory, steps.begin() + (c + 1) * kPerCategory, s)
                        == fig.steps[s],
                    cat + "step " + std::to_string (s));
    }
    for (const auto& f : kFixedEntries)
    {
        expect (levelMul[(size_t) f.index] == f.levelMul, "entry " + std::to_string (f.index) + " factor");
        if (f.step >= 0)
            expect (steps[(size_t) f.index] == f.step, "entry " + std::to_string (f.index) + " step");
    }
    expect ((int) std::set<int> (levelMul.begin(), levelMul.end()).size() == kDistinctFactors, "distinct factors");
    expect (std::count_if (levelMul.begin(), levelMul.end(), [] (int v) { return v < kUnity; }) == kFactorsBelowOne,
            "factors under 1");
    expect (std::count_if (levelMul.begin(), levelMul.end(), [] (int v) { return v > kUnity; }) == kFactorsAboveOne,
            "factors over 1");
    expect (levelMul[kOnlyUnityEntry] == kUnity, "the entry at 1");
    expect (std::min_element (levelMul.begin(), levelMul.end()) - levelMul.begin() == kSmallestEntry,
            "where the smallest factor is");
    expect (std::max_element (levelMul.begin(), levelMul.end()) - levelMul.begin() == kLargestEntry,
            "where the largest factor is");
    return failures;
}
} // namespace trims
