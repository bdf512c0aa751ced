#include "Wavetable.h"

#include "TaskRunner.h"
#include "WavetableMatrices.h"
#include "WavetableSpectra.h"
#include "WavetableSynthesis.h"

#include <algorithm>
#include <utility>

namespace slg4
{
namespace
{
using synthesis::HarmonicMask;
using synthesis::SineGrid;
using synthesis::TableJob;

// Tables whose synthesis computes most sines of its own go first: they take longest.
std::vector<TableJob*> longestFirst (const std::vector<TableJob*>& jobs)
{
    std::vector<std::pair<long long, TableJob*>> costs;
    for (auto* job : jobs)
        costs.emplace_back (job->ownSineCount(), job);
    std::stable_sort (costs.begin(), costs.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TableJob*> sorted;
    for (const auto& entry : costs)
        sorted.push_back (entry.second);
    return sorted;
}

void addSynthesis (TaskList& tasks, const std::vector<TableJob*>& jobs, const SineGrid& grid)
{
    for (auto* job : longestFirst (jobs))
        job->addSynthesisTasks (tasks, grid);
}

// Runs one round of independent tasks in parallel and empties the list for the next.
void runRound (TaskList& tasks, int threadCount)
{
    runTasks (tasks, threadCount);
    tasks.clear();
}
} // namespace

Table buildTable (const std::string& name, Spectrum spectrum)
{
    const int threads = defaultThreadCount();
    TableJob job (name);
    job.allocate();
    job.evaluate (spectrum); // on the calling thread: the spectrum need not be thread-safe
    job.plan();

    HarmonicMask needed {};
    job.markZeroPhaseHarmonics (needed);
    SineGrid grid;
    TaskList tasks;
    grid.addRowTasks (tasks, needed);
    job.addSharedRowTasks (tasks, grid);
    runRound (tasks, threads);

    job.addSynthesisTasks (tasks, grid);
    runRound (tasks, threads);

    job.addNormaliseTasks (tasks);
    runRound (tasks, threads);
    return job.takeTable();
}

std::vector<Table> buildAllTables() { return buildAllTables (defaultThreadCount()); }

std::vector<Table> buildAllTables (int threadCount)
{
    std::vector<TableJob> jobs;
    jobs.reserve (kNumTables);
    for (int t = 0; t < kNumTables; ++t)
        jobs.emplace_back (kTableNamesUtf8[t]);

    SineGrid grid;
    synthesis::CoefficientAnalysis analysis;
    TaskList tasks;

    // Round 1: the spectra of the closed-form tables, every zero-phase sine row (the
    // tables between them use all 256) and the ingredients of the Fourier analysis.
    HarmonicMask allHarmonics {};
    std::fill (allHarmonics.begin() + 1, allHarmonics.end(), true);
    analysis.addWaveTasks (tasks);
    grid.addRowTasks (tasks, allHarmonics);
    for (int t = 0; t < kNumTables; ++t)
    {
        auto* job = &jobs[static_cast<size_t> (t)];
        const SpectrumRule rule = closedFormSpectrum (t);
        tasks.push_back (
            [job, rule]
            {
                job->allocate();
                if (rule != nullptr)
                {
                    job->evaluate (Spectrum (rule));
                    job->plan();
                }
            });
    }
    runRound (tasks, threadCount);

    // Round 2: both matrices, the shared phase rows, and the tables that need neither.
    std::vector<TableJob*> ready, waiting;
    for (int t = 0; t < kNumTables; ++t)
    {
        auto* job = &jobs[static_cast<size_t> (t)];
        const bool needsMatrix = closedFormSpectrum (t) == nullptr;
        (needsMatrix || job->hasSharedRows() ? waiting : ready).push_back (job);
    }
    analysis.addMatrixTasks (tasks);
    for (auto* job : waiting)
        job->addSharedRowTasks (tasks, grid);
    addSynthesis (tasks, ready, grid);
    runRound (tasks, threadCount);

    // Round 3: the two matrix spectra, each owning its matrix. Their phases are all zero,
    // so the rows made in round 1 serve them.
    auto& vikt = jobs[static_cast<size_t> (kViktTable)];
    auto& bit = jobs[static_cast<size_t> (kBitTable)];
    tasks.push_back (
        [&vikt, &analysis]
        {
            vikt.evaluate (matrixSpectrum (analysis.takeVikt()));
            vikt.plan();
        });
    tasks.push_back (
        [&bit, &analysis]
        {
            bit.evaluate (matrixSpectrum (analysis.takeBit()));
            bit.plan();
        });
    runRound (tasks, threadCount);

    // Round 4: the rest of the synthesis.
    addSynthesis (tasks, waiting, grid);
    runRound (tasks, threadCount);

    // Round 5: one gain per frame from its full-band peak.
    for (auto& job : jobs)
        job.addNormaliseTasks (tasks);
    runRound (tasks, threadCount);

    std::vector<Table> tables;
    tables.reserve (kNumTables);
    for (auto& job : jobs)
        tables.push_back (job.takeTable());
    return tables;
}
} // namespace slg4
