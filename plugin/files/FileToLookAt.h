#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileIdentity.h"

namespace slg4
{
// A file opened for reading so as to look at it before anything reads it: without
// blocking (a named pipe in its place opens at once instead of waiting for a writer for
// ever), with what fstat says of what opened. Closed when it goes.
//
// What opened stays the same file whatever then happens to its name: reading its
// descriptor reads that file, never whatever lies at the name by then.
class FileToLookAt
{
public:
    explicit FileToLookAt (const juce::File& file)
        : fd (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY))
    {
        if (fd < 0 || ::fstat (fd, &info) != 0)
            error = errno;
    }
    ~FileToLookAt()
    {
        if (fd >= 0)
            ::close (fd);
    }
    FileToLookAt (const FileToLookAt&) = delete;
    FileToLookAt& operator= (const FileToLookAt&) = delete;

    bool opened() const { return fd >= 0; }
    // The errno of the open or of the fstat; 0 when both worked.
    int failure() const { return error; }
    bool isRegular() const { return error == 0 && S_ISREG (info.st_mode); }
    bool isFolder() const { return error == 0 && S_ISDIR (info.st_mode); }
    juce::int64 size() const { return error == 0 ? (juce::int64) info.st_size : 0; }
    int descriptor() const { return fd; }

    // What fstat said when it opened.
    FileIdentity identity() const { return FileIdentity::of (info); }
    // What fstat says now: another size or other times when it was written in place since.
    std::optional<FileIdentity> identityNow() const
    {
        struct stat now
        {
        };
        if (fd < 0 || ::fstat (fd, &now) != 0)
            return std::nullopt;
        return FileIdentity::of (now);
    }
    // Whether a read gets a byte: a size of 0 is no proof of an empty file (what /proc
    // shows, a file being written in place).
    bool holdsAByte() const
    {
        char byte = 0;
        return fd >= 0 && ::pread (fd, &byte, 1, 0) == 1;
    }
    // A regular file with something in it.
    bool isRegularWithBytes() const { return isRegular() && (size() > 0 || holdsAByte()); }

private:
    const int fd;
    int error = 0;
    struct stat info
    {
    };
};
} // namespace slg4
