#pragma once

#include <csignal>

namespace slg4
{
// A write past the process's file size limit (`ulimit -f`) raises SIGXFSZ, which by
// default kills the process, session and all, and leaves the save's temporary file behind.
// Ignored, the write fails with EFBIG instead: the writer removes its temporary file and
// the save fails as on a full disk (said, kept and tried again). The application's start
// sets this before anything is written; it holds for every thread.
inline void letWritesPastTheFileSizeLimitFail() { std::signal (SIGXFSZ, SIG_IGN); }
} // namespace slg4
