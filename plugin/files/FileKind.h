#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>

#include <sys/stat.h>

namespace slg4
{
// What lies at a name, as the system resolves it through links, seen without opening it:
// opening a socket fails, and opening a device may do something.
enum class FileKind
{
    missing,    // nothing there, or a link that leads nowhere
    regular,    // a regular file
    folder,     // a folder
    notAFile,   // a device, a pipe or a socket
    unreachable // the system refused the look (a loop of links, no permission): `error` says
};

struct FileAtName
{
    FileKind kind = FileKind::missing;
    int error = 0; // errno of the look, for missing and unreachable

    static FileAtName of (const struct stat& info)
    {
        if (S_ISREG (info.st_mode))
            return { FileKind::regular };
        return { S_ISDIR (info.st_mode) ? FileKind::folder : FileKind::notAFile };
    }
};

inline FileAtName lookAtName (const juce::File& name)
{
    struct stat info
    {
    };
    if (::stat (name.getFullPathName().toRawUTF8(), &info) == 0)
        return FileAtName::of (info);
    const int error = errno;
    return { error == ENOENT || error == ENOTDIR ? FileKind::missing : FileKind::unreachable, error };
}
} // namespace slg4
