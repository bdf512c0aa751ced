#include "SettingsInBackground.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <pthread.h>

#include "SettingsTrialProtocol.h"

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
        if (started)
            ::pthread_join (thread, nullptr);
    }

    void add (std::function<void()> work)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            queue.push_back (std::move (work));
            if (! started)
                started = startWithSettingsStack();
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
        // (No worker could be made: nothing would ever end the wait.)
        changed.wait (guard, [this] { return ! started || (! busy && queue.empty()); });
    }

private:
    // The worker reads and writes settings, so its stack is set, never the system's
    // default: glibc gives a new thread the stack limit the process started under, and a
    // fixed 2 MiB when that is unlimited, less than the trial judged a file with.
    bool startWithSettingsStack()
    {
        pthread_attr_t attributes;
        if (::pthread_attr_init (&attributes) != 0)
            return false;
        const bool made = ::pthread_attr_setstacksize (&attributes, (size_t) trial::kSettingsStackBytes) == 0
                          && ::pthread_create (
                                 &thread, &attributes,
                                 [] (void* worker) -> void*
                                 {
                                     static_cast<Worker*> (worker)->run();
                                     return nullptr;
                                 },
                                 this)
                                 == 0;
        ::pthread_attr_destroy (&attributes);
        return made;
    }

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
    bool started = false;
    pthread_t thread {};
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
