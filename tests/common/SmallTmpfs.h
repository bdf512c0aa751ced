#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include <algorithm>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "TestFolder.h"

// A small memory file system of a test's own, to show what a write meets on a full or
// nearly full disk. Mounting needs root: where it cannot be mounted, mounted() is false
// and the test skips itself.
class SmallTmpfs
{
public:
    explicit SmallTmpfs (int kilobytes = 64)
        : folder ("slingrev-tmpfs-")
    {
        const auto options = "size=" + std::to_string (kilobytes) + "k";
        isMounted = ::geteuid() == 0 && ::mount ("tmpfs", path().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallTmpfs()
    {
        if (isMounted)
            ::umount2 (path().toRawUTF8(), MNT_DETACH);
    }
    SmallTmpfs (const SmallTmpfs&) = delete;
    SmallTmpfs& operator= (const SmallTmpfs&) = delete;

    bool mounted() const { return isMounted; }
    const juce::File& root() const { return folder.get(); }

    // Fills the file system with a filler file until `bytesLeft` or fewer remain free.
    void fillLeaving (long long bytesLeft) const
    {
        const auto filler = root().getChildFile ("filler").getFullPathName();
        const int fd = ::open (filler.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const std::string page (4096, 'f');
        while (freeBytes() > bytesLeft)
        {
            const auto chunk = (size_t) std::min<long long> (freeBytes() - bytesLeft, (long long) page.size());
            if (::write (fd, page.data(), chunk) != (ssize_t) chunk)
                break;
        }
        ::close (fd);
    }
    // Frees the room fillLeaving took.
    void makeRoom() const { root().getChildFile ("filler").deleteFile(); }

    long long freeBytes() const
    {
        struct statvfs st
        {
        };
        if (::statvfs (path().toRawUTF8(), &st) != 0)
            return 0;
        return (long long) st.f_bavail * (long long) st.f_frsize;
    }

private:
    juce::String path() const { return folder.get().getFullPathName(); }

    TestFolder folder;
    bool isMounted = false;
};
