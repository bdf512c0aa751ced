#include "SettingsInBackground.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace slg4
{
namespace
{
class Worker
{
public:
    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void add (std::function<void()> work)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            queue.push_back (std::move (work));
            if (! thread.joinable())
                thread = std::thread ([this] { run(); });
        }
        changed.notify_all();
    }

    bool pending()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return busy || ! queue.empty();
    }

    void finish()
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return ! busy && queue.empty(); });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> guard (lock);
        for (;;)
        {
            changed.wait (guard, [this] { return stopping || ! queue.empty(); });
            if (queue.empty())
                return; // stopping, and nothing left to do
            auto work = std::move (queue.front());
            queue.pop_front();
            busy = true;
            guard.unlock();
            work();
            guard.lock();
            busy = false;
            changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

Worker& worker()
{
    static Worker instance;
    return instance;
}
} // namespace

void inTheBackground (std::function<void()> work) { worker().add (std::move (work)); }

bool backgroundWorkPending() { return worker().pending(); }

void finishBackgroundWork() { worker().finish(); }
} // namespace slg4
