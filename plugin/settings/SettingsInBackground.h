#pragma once

#include <functional>

// Settings work that may wait on a trial, done away from the message thread: once the
// window shows, it never waits on a trial (a language file that another program changed
// while the window is open is tried, and the player's choice saved to it, here).
namespace slg4
{
// Runs `work` on the settings' one worker thread, after all work queued before it.
void inTheBackground (std::function<void()> work);

// Whether work is queued or running.
bool backgroundWorkPending();

// Waits until all queued work is done: at quit, so that a choice on its way reaches its
// file (a trial ends within its backstop), and in tests.
void finishBackgroundWork();
} // namespace slg4
