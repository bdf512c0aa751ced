#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <iterator>

// A session that ends without the close button (a logout, a shutdown, Ctrl+C or a closed
// terminal) sends SIGTERM, SIGHUP or SIGINT. Their default actions end the process at
// once, and JUCE's own SIGINT handler quits without saving; these handlers hand each of
// them to the message thread instead, which then quits as the close button does.
namespace slg4
{
class QuitSignals final
{
public:
    static constexpr int kSignals[] = { SIGTERM, SIGHUP, SIGINT };

    // From now on each of these signals calls `onQuit` on the message thread. One
    // instance at a time.
    explicit QuitSignals (std::function<void()> onQuit);
    // The handlers that were there before come back.
    ~QuitSignals();

    // Whether the handlers are in place (a pipe could be made).
    bool installed() const { return readEnd >= 0; }

private:
    static void handle (int signal);

    std::function<void()> onQuit;
    int readEnd = -1;
    struct sigaction before[std::size (kSignals)] {};

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace slg4
