#include "QuitSignals.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace slg4
{
namespace
{
// The pipe's write end for the handler: a signal handler may only do async-signal-safe
// work, and a write to a pipe is. Never full enough to block: both ends do not block.
std::atomic<int> writeEnd { -1 };
} // namespace

void QuitSignals::handle (int)
{
    const int savedErrno = errno;
    const char byte = 'q';
    [[maybe_unused]] const auto written = ::write (writeEnd.load(), &byte, 1);
    errno = savedErrno;
}

QuitSignals::QuitSignals (std::function<void()> quit)
    : onQuit (std::move (quit))
{
    jassert (writeEnd.load() < 0);
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd.store (ends[1]);

    juce::LinuxEventLoop::registerFdCallback (readEnd,
                                              [this] (int fd)
                                              {
                                                  char bytes[64];
                                                  while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                  {
                                                  }
                                                  if (onQuit)
                                                      onQuit();
                                              });

    struct sigaction action
    {
    };
    action.sa_handler = handle;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART; // other threads' reads and waits go on
    for (size_t i = 0; i < std::size (kSignals); ++i)
        ::sigaction (kSignals[i], &action, &before[i]);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;
    // The old handlers first, so that no handler writes to the pipe once it is closed.
    for (size_t i = 0; i < std::size (kSignals); ++i)
        ::sigaction (kSignals[i], &before[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (writeEnd.exchange (-1));
    ::close (readEnd);
}
} // namespace slg4
