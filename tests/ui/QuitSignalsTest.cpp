/*
 * Tests QuitSignals, which takes each signal in kSignals while it lives and runs its quit callback
 * later on the message thread; kit::pump runs that thread's loop until the callback arrives. The
 * second test first installs its own counting handler. It then checks that QuitSignals takes the
 * signals over and that destroying it brings that handler back. At the end it restores the
 * handlers that were in place before the test.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "QuitSignals.h"

#include <csignal>

// The signals of a logout or a terminal reach the message thread as a request to quit,
// instead of ending the process where it stands.
namespace
{
// The counter is volatile sig_atomic_t because it is written inside a signal handler.
volatile std::sig_atomic_t earlierHandlerCalls = 0;
void earlierHandler (int) { earlierHandlerCalls = earlierHandlerCalls + 1; }
} // namespace

TEST (QuitSignals, EachSignalAsksTheMessageThreadToQuit)
{
    for (const int signal : slg4::QuitSignals::kSignals)
    {
        int quits = 0;
        const slg4::QuitSignals signals ([&quits] { ++quits; });
        ASSERT_TRUE (signals.installed());
        ASSERT_EQ (::raise (signal), 0);
        EXPECT_EQ (quits, 0) << signal << ": called in the handler, not on the message thread";
        // Pumps in 10 ms slices, up to 50 of them, and stops as soon as the quit arrives.
        for (int i = 0; i < 50 && quits == 0; ++i)
            kit::pump (10);
        EXPECT_EQ (quits, 1) << signal;
    }
}

TEST (QuitSignals, TheEarlierHandlersComeBack)
{
    struct sigaction mine
    {
    };
    mine.sa_handler = earlierHandler;
    sigemptyset (&mine.sa_mask);
    struct sigaction before[std::size (slg4::QuitSignals::kSignals)];
    for (size_t i = 0; i < std::size (slg4::QuitSignals::kSignals); ++i)
        ASSERT_EQ (::sigaction (slg4::QuitSignals::kSignals[i], &mine, &before[i]), 0);

    {
        const slg4::QuitSignals signals ([] {});
        ::raise (SIGHUP);
        EXPECT_EQ (earlierHandlerCalls, 0);
        kit::pump (20);
    }
    for (const int signal : slg4::QuitSignals::kSignals)
        ::raise (signal);
    // After QuitSignals is gone, raising each signal once must reach the earlier handler exactly
    // once per signal.
    EXPECT_EQ (earlierHandlerCalls, (int) std::size (slg4::QuitSignals::kSignals));

    for (size_t i = 0; i < std::size (slg4::QuitSignals::kSignals); ++i)
        ::sigaction (slg4::QuitSignals::kSignals[i], &before[i], nullptr);
}
