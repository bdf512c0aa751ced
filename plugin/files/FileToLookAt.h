#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileIdentity.h"
#include "FileKind.h"

namespace slg4
{
// A file opened for reading so as to look at it before anything reads it: without
// blocking (a named pipe put in its place opens at once instead of waiting for a writer
// for ever), with what fstat says of what opened. What is not a regular file or a folder
// at the first look (a device, a pipe, a socket) is never opened. Closed when it goes.
//
// What opened stays the same file whatever then happens to its name: reading its
// descriptor reads that file, never whatever lies at the name by then.
class FileToLookAt
{
public:
    explicit FileToLookAt (const juce::File& file)
        : found (lookAtName (file))
    {
        if (found.kind != FileKind::regular && found.kind != FileKind::folder)
        {
            error = found.error;
            return;
        }
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 || ::fstat (fd, &info) != 0)
            error = errno;
        else
            found = FileAtName::of (info); // what opened, should the name have changed since
    }
    ~FileToLookAt()
    {
        if (fd >= 0)
            ::close (fd);
    }
    FileToLookAt (const FileToLookAt&) = delete;
    FileToLookAt& operator= (const FileToLookAt&) = delete;

    bool opened() const { return fd >= 0; }
    // The errno of the look, the open or the fstat; 0 when they worked, and for what is
    // not a file.
    int failure() const { return error; }
    bool isRegular() const { return opened() && error == 0 && found.kind == FileKind::regular; }
    bool isFolder() const { return opened() && error == 0 && found.kind == FileKind::folder; }
    // A device, a pipe or a socket, seen at the first look or once opened.
    bool isNotAFile() const { return error == 0 && found.kind == FileKind::notAFile; }
    juce::int64 size() const { return isRegular() ? (juce::int64) info.st_size : 0; }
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
    FileAtName found;
    int fd = -1;
    int error = 0;
    struct stat info
    {
    };
};
} // namespace slg4
