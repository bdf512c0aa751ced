#include "WholeFileWriter.h"

#include "FileKind.h"
#include "SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slg4
{
namespace
{
// The folder's own sync makes the rename last through a power cut. Some file systems
// cannot sync a folder at all (EINVAL): the file is in place whole all the same.
int syncFolder (const juce::File& folder, const FileWriteCalls& calls)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int error = calls.fsyncFolder (fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close (fd);
    return error;
}

// What the file in place has that the player may have set: nothing when it is no plain
// file.
bool keepsOf (const struct stat& info, FileKeeps& keeps)
{
    if (! S_ISREG (info.st_mode))
        return false;
    keeps = { info.st_mode & 07777, info.st_uid, info.st_gid };
    return true;
}

// An id the process may not give (EPERM), or one its user namespace does not map (EINVAL:
// a file owned by someone outside a rootless container or sandbox shows as the overflow
// id): the new file goes without it.
bool mayNotKeep (int error) { return error == EPERM || error == EINVAL; }

// Gives a new file what the old one had. The owner and the group are each kept where the
// process may set them (the superuser; a group the user is in), one apart from the other:
// a user who may not give the file away may still give it the old group. The mode always.
int takeKeeps (int fd, const FileKeeps& keeps)
{
    // The group first: once the file is another's, only the superuser could still set it.
    // Both before the mode: a change of owner or group clears set-id bits.
    if (::fchown (fd, (uid_t) -1, keeps.group) != 0 && ! mayNotKeep (errno))
        return errno;
    if (::fchown (fd, keeps.owner, (gid_t) -1) != 0 && ! mayNotKeep (errno))
        return errno;
    return ::fchmod (fd, keeps.mode) == 0 ? 0 : errno;
}

// The path with its folder as the system resolves it: no link and no ".." left in the text,
// which juce::File would collapse as text ("linked/../x" is then the link's own folder,
// not the real parent of the folder it leads to). A name that is itself "." or ".." is a
// folder, resolved whole.
SavePlace inRealFolder (const std::string& path)
{
    const auto slash = path.rfind ('/');
    const auto leaf = path.substr (slash + 1);
    const bool folderItself = leaf.empty() || leaf == "." || leaf == "..";
    const auto folder = folderItself ? path : path.substr (0, std::max<size_t> (slash, 1));
    char real[PATH_MAX];
    if (::realpath (folder.c_str(), real) == nullptr)
        return { {}, errno };
    const juce::File realFolder (juce::String::fromUTF8 (real));
    return { folderItself ? realFolder : realFolder.getChildFile (juce::String::fromUTF8 (leaf.c_str())), 0 };
}

// Writes all of `size` bytes to `fd`, repeating a short write; a write of nothing or an
// error ends it. errno's value, or 0 once every byte is written.
int writeFully (int fd, const void* data, size_t size, const FileWriteCalls& calls)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = calls.write (fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC; // the system took nothing and named no reason: no room
        bytes += written;
        size -= (size_t) written;
    }
    return 0;
}
} // namespace

// Each link's text is taken as the system takes it, relative to the folder the link lies
// in. A chain that never ends leads to no file, as an open of the name finds (ELOOP): the
// save fails rather than put a plain file where the player's links were.
SavePlace fileASaveReplaces (const juce::File& name)
{
    std::string path = name.getFullPathName().toStdString();
    for (int hops = 0; hops <= 40; ++hops) // the system's own limit
    {
        struct stat info;
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return inRealFolder (path);
        char text[PATH_MAX];
        const auto length = ::readlink (path.c_str(), text, sizeof (text));
        if (length < 0)
            return { {}, errno };
        if (length == 0 || (size_t) length >= sizeof (text))
            return { {}, length == 0 ? ENOENT : ENAMETOOLONG };
        const std::string link (text, (size_t) length);
        path = link.front() == '/' ? link : path.substr (0, path.rfind ('/') + 1) + link;
    }
    return { {}, ELOOP };
}

FileWriteCalls FileWriteCalls::system()
{
    FileWriteCalls calls;
    calls.write = ::write;
    calls.fsync = ::fsync;
    calls.close = ::close;
    calls.rename = ::rename;
    calls.fsyncFolder = ::fsync;
    return calls;
}

juce::String FileWriteResult::reason() const
{
    if (notAFile)
        return "not a file: a device, a pipe or a socket";
    return ok() ? juce::String() : systemErrorText (error);
}

FileWriteResult writeWholeFile (const juce::File& name, const void* data, size_t size, const FileWriteCalls& calls)
{
    if (name == juce::File())
        return { ENOENT };
    // A rename over a link would put a plain file in its place and leave the file it points
    // to as it was.
    const auto [target, unresolved] = fileASaveReplaces (name);
    if (unresolved != 0)
        return { unresolved };
    // One look at what lies there now. A rename would put a plain file in place of a
    // device or a pipe (of /dev/null, as the superuser).
    struct stat there
    {
    };
    const bool somethingThere = ::stat (target.getFullPathName().toRawUTF8(), &there) == 0;
    if (somethingThere && FileAtName::of (there).kind == FileKind::notAFile)
        return { 0, 0, true };
    FileKeeps keeps;
    const bool keep = somethingThere && keepsOf (there, keeps);

    // Named as JUCE's own temporary files are: a save cut short by a kill leaves a file the
    // next start's cleaning knows. The name object never creates the file itself.
    const auto temporary = juce::TemporaryFile (target).getFile().getFullPathName();
    if (const int error = writeNewFile (temporary, data, size, calls, keep ? &keeps : nullptr); error != 0)
        return { error };
    if (calls.rename (temporary.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int error = errno;
        ::unlink (temporary.toRawUTF8());
        return { error };
    }
    return { 0, syncFolder (target.getParentDirectory(), calls) };
}

int writeNewFile (const juce::String& path, const void* data, size_t size, const FileWriteCalls& calls,
                  const FileKeeps* keeps)
{
    // JUCE's FileOutputStream makes new files 0644, the umask taking away from that. A
    // file that replaces one is made with no more than the old one's bits from the start:
    // a private file's bytes are never readable by others through this one, not even by
    // someone who opened it before its mode was set.
    const mode_t createdMode = keeps != nullptr ? (keeps->mode & 0600) : 0644;
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createdMode);
    if (fd < 0)
        return errno;
    int error = keeps != nullptr ? takeKeeps (fd, *keeps) : 0;
    if (error == 0)
        error = writeFully (fd, data, size, calls);
    // A full disk or a quota may show only when the data goes to it.
    if (error == 0 && calls.fsync (fd) != 0)
        error = errno;
    if (calls.close (fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink (path.toRawUTF8());
    return error;
}

FileWriteResult writeWholeFile (const juce::File& target, const juce::String& text, const FileWriteCalls& calls)
{
    return writeWholeFile (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), calls);
}

void warnIfFolderNotSynced (const juce::File& file, const FileWriteResult& result, const Say& say)
{
    if (result.folderSyncError == 0 || ! say)
        return;
    // A folder that cannot be synced usually stays so: each file is warned of once.
    static std::mutex lock;
    static std::set<juce::String> warned;
    {
        const std::scoped_lock guard (lock);
        if (! warned.insert (file.getFullPathName()).second)
            return;
    }
    say ("SLINGREV: warning: " + file.getFullPathName() + " is saved, but its folder could not be synced ("
         + FileWriteResult { result.folderSyncError }.reason() + "); a power cut may still undo the save");
}
} // namespace slg4
