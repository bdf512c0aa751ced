#include "SettingsInBackground.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "SettingsTrialProtocol.h"
#include "SystemErrorText.h"

namespace slg4
{
namespace
{
class Worker
{
public:
    ~Worker() { stop(); }

    bool add (std::function<void()> work)
    {
        bool runs = false;
        {
            const std::lock_guard<std::mutex> guard (lock);
            queue.push_back (std::move (work));
            runs = running();
        }
        changed.notify_all();
        return runs;
    }

    bool start()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return running();
    }

    bool pending()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return busy || ! queue.empty();
    }

    void finish()
    {
        std::unique_lock<std::mutex> guard (lock);
        if (running())
        {
            changed.wait (guard, [this] { return ! busy && queue.empty(); });
            return;
        }
        // Still no worker: the quit waits for the work anyway, so it runs here, in order,
        // rather than being dropped (the trial judged the files for this thread's stack too).
        while (! queue.empty())
            doNext (guard);
    }

    void makeThreadsWith (MakeThread make, Say report)
    {
        stop();
        const std::lock_guard<std::mutex> guard (lock);
        makeThread = make != nullptr ? make : MakeThread (::pthread_create);
        reporter = report ? std::move (report) : Say (sayOnErrorOutput);
        toldNoThread = false;
    }

private:
    // Under the lock: makes the worker when there is none yet, a process out of threads
    // (RLIMIT_NPROC) having failed it before. Whether one runs.
    bool running()
    {
        if (started)
            return true;
        const int failed = startWithSettingsStack();
        started = failed == 0;
        if (started)
            toldNoThread = false;
        else if (! std::exchange (toldNoThread, true))
            reporter ("SLINGREV: no thread could be made for saving the settings (" + systemErrorText (failed)
                      + "); it is tried again");
        return started;
    }

    // The worker reads and writes settings, so its stack is set, never the system's
    // default: glibc gives a new thread the stack limit the process started under, and a
    // fixed 2 MiB when that is unlimited, less than the trial judged a file with.
    int startWithSettingsStack()
    {
        pthread_attr_t attributes;
        if (const int failed = ::pthread_attr_init (&attributes))
            return failed;
        int failed = ::pthread_attr_setstacksize (&attributes, (size_t) trial::kSettingsStackBytes);
        if (failed == 0)
            failed = makeThread (
                &thread, &attributes,
                [] (void* worker) -> void*
                {
                    static_cast<Worker*> (worker)->run();
                    return nullptr;
                },
                this);
        ::pthread_attr_destroy (&attributes);
        return failed;
    }

    void run()
    {
        std::unique_lock<std::mutex> guard (lock);
        for (;;)
        {
            // Not beside the quit's own run of the work, when it began without a worker.
            changed.wait (guard, [this] { return ! busy && (stopping || ! queue.empty()); });
            if (queue.empty())
                return; // stopping, and nothing left to do
            doNext (guard);
        }
    }

    void doNext (std::unique_lock<std::mutex>& guard)
    {
        auto work = std::move (queue.front());
        queue.pop_front();
        busy = true;
        guard.unlock();
        work();
        guard.lock();
        busy = false;
        changed.notify_all();
    }

    // Ends the worker once it has done what is queued; work queued without one stays.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        changed.notify_all();
        if (started)
            ::pthread_join (thread, nullptr);
        const std::lock_guard<std::mutex> guard (lock);
        started = stopping = false;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool busy = false;
    bool stopping = false;
    bool started = false;
    bool toldNoThread = false;
    pthread_t thread {};
    MakeThread makeThread = ::pthread_create;
    Say reporter = sayOnErrorOutput;
};

Worker& worker()
{
    static Worker instance;
    return instance;
}
} // namespace

bool inTheBackground (std::function<void()> work) { return worker().add (std::move (work)); }

bool startBackgroundWorker() { return worker().start(); }

bool backgroundWorkPending() { return worker().pending(); }

void finishBackgroundWork() { worker().finish(); }

void makeBackgroundThreadsWith (MakeThread make, Say report) { worker().makeThreadsWith (make, std::move (report)); }
} // namespace slg4
