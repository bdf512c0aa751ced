#pragma once

#include <functional>

#include <pthread.h>

#include "ErrorOutput.h"

// Settings work that may wait on a trial, done away from the message thread: once the
// window shows, it never waits on a trial (a language file that another program changed
// while the window is open is tried, and the player's choice saved to it, here).
namespace slg4
{
// Runs `work` on the settings' one worker thread, after all work queued before it.
// Whether a worker runs to do it: when none can be made (a process out of threads) the
// work waits queued, and the error output says so once.
bool inTheBackground (std::function<void()> work);

// Makes the worker when none could be made before, so that queued work gets done.
// Whether one runs.
bool startBackgroundWorker();

// Whether work is queued or running.
bool backgroundWorkPending();

// Waits until all queued work is done: at quit, so that a choice on its way reaches its
// file (a trial ends within its backstop), and in tests. When no worker can be made even
// now, the work runs on the calling thread.
void finishBackgroundWork();

// How the worker thread is made: pthread_create, or in tests one that fails. A running
// worker ends first, once it has done its work, so that the next request makes one.
// nullptr gives pthread_create and the error output back.
using MakeThread = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
void makeBackgroundThreadsWith (MakeThread make, Say report = nullptr);
} // namespace slg4
