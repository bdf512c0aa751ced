#pragma once

#include <functional>
#include <vector>

// Runs independent pieces of start-up work on a few threads. Not for the audio thread.
namespace slg4
{
using Task = std::function<void()>;
using TaskList = std::vector<Task>;

// The number of threads start-up work uses by default: one per core.
int defaultThreadCount() noexcept;

// Runs every task once, on the calling thread and up to threadCount - 1 helpers, taking
// them in list order (put the longest first), and returns when all are done. The first
// exception a task throws is rethrown here after every thread has stopped.
void runTasks (const TaskList& tasks, int threadCount);
} // namespace slg4
