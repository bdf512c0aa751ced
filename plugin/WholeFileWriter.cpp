#include "WholeFileWriter.h"

#include "SystemErrorText.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace slg4
{
namespace
{
// The folder's own sync makes the rename last through a power cut. Some file systems
// cannot sync a folder at all (EINVAL): the file is in place whole all the same.
int syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int error = ::fsync (fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close (fd);
    return error;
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

FileWriteCalls FileWriteCalls::system()
{
    FileWriteCalls calls;
    calls.write = ::write;
    calls.fsync = ::fsync;
    calls.close = ::close;
    calls.rename = ::rename;
    return calls;
}

juce::String FileWriteResult::reason() const { return ok() ? juce::String() : systemErrorText (error); }

FileWriteResult writeWholeFile (const juce::File& target, const void* data, size_t size, const FileWriteCalls& calls)
{
    if (target == juce::File())
        return { ENOENT };

    // Named as JUCE's own temporary files are: a save cut short by a kill leaves a file the
    // next start's cleaning knows. The name object never creates the file itself.
    const auto temporary = juce::TemporaryFile (target).getFile().getFullPathName();
    if (const int error = writeNewFile (temporary, data, size, calls); error != 0)
        return { error };
    if (calls.rename (temporary.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int error = errno;
        ::unlink (temporary.toRawUTF8());
        return { error };
    }
    return { syncFolder (target.getParentDirectory()) };
}

int writeNewFile (const juce::String& path, const void* data, size_t size, const FileWriteCalls& calls)
{
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    int error = writeFully (fd, data, size, calls);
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
} // namespace slg4
