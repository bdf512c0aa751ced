/*
 * Runs a list of independent tasks on the calling thread plus a few helper threads and returns
 * only when every thread has stopped. An atomic counter hands out task indices in list order, so
 * each task is taken by exactly one thread. When a task throws, the first exception is kept under
 * a mutex and a flag stops every thread from taking more tasks. After all helpers are joined, that
 * exception is rethrown.
 */
#include "TaskRunner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace slg4
{
int defaultThreadCount() noexcept
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown, and the clamp turns that into 1
    // thread. It also caps large machines at 64.
    return static_cast<int> (std::clamp (cores, 1u, 64u));
}

void runTasks (const TaskList& tasks, int threadCount)
{
    if (tasks.empty())
        return;

    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };
    std::exception_ptr firstError;
    std::mutex errorLock;

    auto work = [&]
    {
        for (;;)
        {
            const size_t index = next.fetch_add (1, std::memory_order_relaxed);
            // The counter may run past the list's size; such indices just end the loop. After a
            // failure, tasks not yet taken are never started.
            if (index >= tasks.size() || failed.load (std::memory_order_relaxed))
                return;
            try
            {
                tasks[index]();
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> lock (errorLock);
                if (! firstError)
                    firstError = std::current_exception();
                failed = true;
                return;
            }
        }
    };

    // Worked example: threadCount 8 with 3 tasks gives 2 helpers, and threadCount 0 gives none.
    // The subtraction cannot wrap because the list is not empty here.
    const size_t helpers = std::min (static_cast<size_t> (std::max (threadCount, 1)), tasks.size()) - 1;
    std::vector<std::thread> threads;
    try
    {
        threads.reserve (helpers);
        for (size_t i = 0; i < helpers; ++i)
            threads.emplace_back (work);
    }
    catch (const std::system_error&)
    {
        // Fewer helpers than asked for: the calling thread and the ones started do the rest.
    }
    catch (const std::bad_alloc&)
    {
    }

    // The caller always takes part, so every task still runs even if no helper thread could be
    // started.
    work();
    for (auto& thread : threads)
        thread.join();

    if (firstError)
        std::rethrow_exception (firstError);
}
} // namespace slg4
