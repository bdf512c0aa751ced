#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <tuple>

#include <sys/stat.h>

namespace slg4
{
// What tells one state of a file from another: a save renames a new file into place
// (another inode), and any write moves its size or its times.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;

    static FileIdentity of (const struct stat& st)
    {
        return { st.st_dev, st.st_ino, st.st_size,
                 (long long) st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                 (long long) st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec };
    }

    // The same file, whatever its size and times now.
    bool sameFile (const FileIdentity& o) const { return device == o.device && inode == o.inode; }

    bool operator== (const FileIdentity& o) const
    {
        return std::tie (device, inode, size, modifiedNs, changedNs)
               == std::tie (o.device, o.inode, o.size, o.modifiedNs, o.changedNs);
    }
    bool operator!= (const FileIdentity& o) const { return ! (*this == o); }
};

// The identity of what lies at the name now (through a link, as an open would find it).
inline std::optional<FileIdentity> identityAt (const juce::File& file)
{
    struct stat st
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return std::nullopt;
    return FileIdentity::of (st);
}
} // namespace slg4
