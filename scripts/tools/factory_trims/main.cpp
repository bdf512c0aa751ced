// Measures every factory sound through the engine and writes the table of level
// factors and tone steps that evens out their loudness and tames the brightest, and
// the level factor of each category's newly generated sounds.
//
//   factory_trims <table path> <generated levels path> [threads]
//
// The table depends only on the engine and the generator, never on the thread count:
// running the tool again writes the same bytes.

#include "Assign.h"
#include "Figures.h"
#include "Measure.h"
#include "Played.h"

#include "Generator.h"
#include "Wavetable.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr int kSize = 1000;
constexpr int kPerCategory = 125;
constexpr int kCategories = kSize / kPerCategory;
// Sounds per category with seeds drawn as the editor's dice draw them, for the level of
// generated sounds: their median is known to a fraction of a dB.
constexpr int kFreshPerCategory = 1000;

std::string factorText (int tenThousandths)
{
    char text[32];
    std::snprintf (text, sizeof text, "%d.%04d", tenThousandths / 10000, tenThousandths % 10000);
    return text;
}

struct Spread
{
    double mean, deviation, p5, p95;
};

Spread spreadOf (std::vector<double> v)
{
    Spread s {};
    for (double x : v)
        s.mean += x;
    s.mean /= (double) v.size();
    for (double x : v)
        s.deviation += (x - s.mean) * (x - s.mean);
    s.deviation = std::sqrt (s.deviation / (double) v.size());
    std::sort (v.begin(), v.end());
    auto percentile = [&v] (double p)
    {
        const double at = p * (double) (v.size() - 1);
        const size_t i = (size_t) at;
        const double t = at - (double) i;
        return i + 1 < v.size() ? v[i] + t * (v[i + 1] - v[i]) : v[i];
    };
    s.p5 = percentile (0.05);
    s.p95 = percentile (0.95);
    return s;
}

void report (const char* title, const std::vector<trims::Measurement>& m)
{
    std::vector<double> loudness;
    for (const auto& x : m)
        loudness.push_back (x.loudness);
    const auto all = spreadOf (loudness);
    std::printf ("%-22s mean %6.2f LUFS, deviation %5.2f dB, 5th..95th percentile %6.2f..%6.2f (%5.2f dB)\n", title,
                 all.mean, all.deviation, all.p5, all.p95, all.p95 - all.p5);
    std::printf ("%-22s per category mean/deviation:", "");
    for (int c = 0; c < kCategories; ++c)
    {
        const auto s = spreadOf ({ loudness.begin() + c * kPerCategory, loudness.begin() + (c + 1) * kPerCategory });
        std::printf (" %.1f/%.1f", s.mean, s.deviation);
    }
    std::printf ("\n");
}

std::string tableText (const std::vector<int>& levelMul, const std::vector<int>& steps,
                       const std::vector<trims::Measurement>& untrimmed)
{
    std::string out;
    out += "// Written by the factory_trims tool (scripts/tools/factory_trims); run it again instead of editing.\n";
    out += "// One row per factory sound in index order: { level factor, tone step }. The comment gives\n";
    out += "// the untrimmed sound's measured loudness and brightness (RMS frequency).\n";
    for (int i = 0; i < kSize; ++i)
    {
        char line[128];
        std::snprintf (line, sizeof line, "{ %sf, %d }, // %d: %.1f LUFS, %.0f Hz\n",
                       factorText (levelMul[(size_t) i]).c_str(), steps[(size_t) i], i, untrimmed[(size_t) i].loudness,
                       untrimmed[(size_t) i].brightness);
        out += line;
    }
    return out;
}

double medianLoudness (const std::vector<trims::Measurement>& m, int category, int perCategory)
{
    std::vector<double> loudness;
    for (int i = category * perCategory; i < (category + 1) * perCategory; ++i)
        loudness.push_back (m[(size_t) i].loudness);
    std::sort (loudness.begin(), loudness.end());
    const size_t n = loudness.size();
    return n % 2 == 1 ? loudness[n / 2] : 0.5 * (loudness[n / 2 - 1] + loudness[n / 2]);
}

// A generated sound is an untrimmed sound of its category with a seed of the dice: its
// factor moves the median loudness of such sounds to that of the trimmed factory sounds,
// the level the trims give the category's middle (the tone steps included, since they
// take level too). Both are measured on a held note, as a player tries a new sound.
std::string generatedLevelsText (const std::vector<trims::Measurement>& fresh,
                                 const std::vector<trims::Measurement>& trimmedSounds)
{
    std::string out;
    out += "// Written by the factory_trims tool (scripts/tools/factory_trims); run it again instead of editing.\n";
    out += "// One row per category: the level factor of a newly generated sound, which brings the median\n";
    out += "// loudness of such sounds on a held note to that of the category's factory sounds (the comment).\n";
    for (int c = 0; c < kCategories; ++c)
    {
        const double rise =
            medianLoudness (trimmedSounds, c, kPerCategory) - medianLoudness (fresh, c, kFreshPerCategory);
        const int factor = (int) std::lround (10000.0 * std::pow (10.0, rise / 20.0));
        char line[96];
        std::snprintf (line, sizeof line, "%sf, // %d: %+.1f dB\n", factorText (factor).c_str(), c, rise);
        out += line;
    }
    return out;
}

bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary);
    out << text;
    if (! out)
        std::cerr << "cannot write " << path << "\n";
    return (bool) out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: factory_trims <table path> <generated levels path> [threads]\n";
        return 2;
    }
    const std::string outputPath = argv[1];
    const std::string generatedLevelsPath = argv[2];
    const int threads = argc > 3 ? std::max (1, std::atoi (argv[3])) : 3;
    const auto started = std::chrono::steady_clock::now();

    const juce::ScopedJuceInitialiser_GUI juce; // the instrument's parameters need the message manager
    const trims::ParameterRanges ranges;
    const auto bank = slg4::buildAllTables();
    std::vector<slg4::Patch> generated;
    for (int i = 0; i < kSize; ++i)
        generated.push_back (slg4::generate (i / kPerCategory, 7u + 31u * (unsigned) (i % kPerCategory)));

    std::cerr << "measuring the untrimmed sounds\n";
    const auto untrimmed = trims::measureAll (
        kSize, [&] (int i) { return trims::trimmed (generated[(size_t) i], 1.0f, 0, ranges); }, bank, threads);
    std::vector<double> brightness;
    for (const auto& m : untrimmed)
        brightness.push_back (m.brightness);
    const auto steps = trims::assignToneSteps (brightness);

    std::cerr << "measuring with the tone steps\n";
    const auto toned = trims::measureAll (
        kSize, [&] (int i) { return trims::trimmed (generated[(size_t) i], 1.0f, steps[(size_t) i], ranges); }, bank,
        threads);
    std::vector<double> loudness;
    for (const auto& m : toned)
        loudness.push_back (m.loudness);

    std::vector<int> levelMul;
    try
    {
        levelMul = trims::assignLevelFactors (loudness);
    }
    catch (const std::exception& e)
    {
        std::cerr << "cannot assign the level factors: " << e.what() << "\n";
        return 1;
    }
    const auto failures = trims::checkFigures (levelMul, steps);
    for (const auto& f : failures)
        std::cerr << "figure not met: " << f << "\n";
    if (! failures.empty())
        return 1;

    std::cerr << "measuring the trimmed sounds\n";
    auto trimmedSound = [&] (int i)
    {
        const float factor = std::strtof (factorText (levelMul[(size_t) i]).c_str(), nullptr);
        return trims::trimmed (generated[(size_t) i], factor, steps[(size_t) i], ranges);
    };
    const auto trimmedSounds = trims::measureAll (kSize, trimmedSound, bank, threads);

    std::cerr << "measuring held notes of the trimmed sounds and of newly generated ones\n";
    const auto trimmedHeld = trims::measureAll (kSize, trimmedSound, bank, threads, trims::heldNote());
    juce::Random dice (1); // a fixed start: the same seeds on every run
    std::vector<unsigned> freshSeeds;
    for (int i = 0; i < kCategories * kFreshPerCategory; ++i)
        freshSeeds.push_back ((unsigned) dice.nextInt());
    const auto freshHeld = trims::measureAll (
        kCategories * kFreshPerCategory,
        [&] (int i)
        {
            const auto fresh = slg4::generate (i / kFreshPerCategory, freshSeeds[(size_t) i]);
            return trims::trimmed (fresh, 1.0f, 0, ranges);
        },
        bank, threads, trims::heldNote());

    if (! writeFile (outputPath, tableText (levelMul, steps, untrimmed))
        || ! writeFile (generatedLevelsPath, generatedLevelsText (freshHeld, trimmedHeld)))
        return 1;

    report ("without trims:", untrimmed);
    report ("tone steps only:", toned);
    report ("with trims:", trimmedSounds);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("wrote %s and %s in %.1f s\n", outputPath.c_str(), generatedLevelsPath.c_str(), seconds);
    return 0;
}
