#pragma once

#include <cerrno>
#include <new>

#include "WholeFileWriter.h"

// A save makes the file's bytes in memory first (the settings' text, the sound's state
// block): with a large file, or under `ulimit -v`, that can fail. Such a save fails as one
// on a full disk does, with ENOMEM, and the error output or the window says so; the
// session goes on instead of ending in std::terminate.
namespace slg4
{
// `save()`'s FileWriteResult, or ENOMEM when it threw std::bad_alloc.
template <typename Save>
FileWriteResult savedUnlessOutOfMemory (Save&& save)
{
    try
    {
        return save();
    }
    catch (const std::bad_alloc&)
    {
        return { ENOMEM };
    }
}
} // namespace slg4
