#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "FactoryList.h"
#include "Measure.h"
#include "ProcessorFixture.h"

// A generated sound plays about as loud as the factory sounds of its category.
namespace
{
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}
} // namespace

// Every factory sound of a category against as many sounds of the whole-sound die, one
// held note each. The median of a smaller sample of generated sounds strays: with 25, by
// about 1 dB (one standard deviation) from the median of all such sounds.
TEST (RandomSoundLevel, MedianLoudnessMatchesTheFactorySoundsOfItsCategory)
{
    constexpr int kGenerated = slg4::kSoundsPerCategory;
    auto processor = slg4test::freshProcessor();
    processor->diceRandom.setSeed (1);

    // Per category its factory sounds, then the generated ones, each as the processor
    // reads it from its parameters.
    std::vector<slg4::Patch> played;
    for (int c = 0; c < slg4::kFactoryCategories; ++c)
    {
        for (int k = 0; k < slg4::kSoundsPerCategory; ++k)
        {
            processor->applyFactory (c * slg4::kSoundsPerCategory + k);
            played.push_back (Access::stagingPatch (*processor));
        }
        for (int k = 0; k < kGenerated; ++k)
        {
            processor->applyRandomSound();
            played.push_back (Access::stagingPatch (*processor));
        }
    }
    const auto measured = trims::measureAll ((int) played.size(), [&played] (int i) { return played[(size_t) i]; },
                                             processor->tables, 4, trims::heldNote());

    for (int c = 0; c < slg4::kFactoryCategories; ++c)
    {
        const auto first = measured.begin() + c * (slg4::kSoundsPerCategory + kGenerated);
        std::vector<double> factory, generated;
        for (auto m = first; m != first + slg4::kSoundsPerCategory; ++m)
            factory.push_back (m->loudness);
        for (auto m = first + slg4::kSoundsPerCategory; m != first + slg4::kSoundsPerCategory + kGenerated; ++m)
            generated.push_back (m->loudness);

        const double difference = median (generated) - median (factory);
        std::printf ("%-8s factory median %6.1f LUFS, generated %6.1f LUFS: %+5.1f dB\n", slg4::kCategoryNames[c],
                     median (factory), median (generated), difference);
        EXPECT_LT (std::fabs (difference), 2.0) << slg4::kCategoryNames[c];
    }
}
