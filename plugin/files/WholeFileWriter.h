#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

#include <sys/types.h>

#include "ErrorOutput.h"

// Every file the application writes goes through here, so that it reaches the disk whole
// or not at all. JUCE's own writing does not: its stream flags only a failed write(2),
// not a short one, so on a nearly full disk a settings file is cut at the one write that
// counts, and File::replaceWithData ignores the write's result altogether. Both report
// success.
//
// The text goes to a temporary file beside the target (named as JUCE names its own, so
// that a start's cleaning of save leftovers knows it), which is written to the end, synced
// and closed; only then is it renamed over the target and the folder synced. On any
// failure the temporary file goes and the target stays as it was.
//
// A save keeps what the player set on the file: a name that is a symbolic link stays a
// link, and the file it finally points to, as the system resolves it, is the one replaced
// (the temporary file lies beside that one); a link whose target is missing gets its
// target made. A save refuses what a load refuses: a name that leads to a device, a pipe
// or a socket, or into a loop of links (ELOOP), fails, and what lies there stays. The new
// file takes the old one's permission bits, and its owner and its group each where the
// process may set it; a file that did not exist gets JUCE's mode for new files (0644)
// under the umask.
//
// A write past the process's file size limit fails with EFBIG (the application ignores
// SIGXFSZ: FileSizeLimit.h) and is a failed save like any other.
namespace slg4
{
// The system calls a write makes: the real ones, or a test's.
struct FileWriteCalls
{
    ssize_t (*write) (int fd, const void* data, size_t size) = nullptr;
    int (*fsync) (int fd) = nullptr;
    int (*close) (int fd) = nullptr;
    int (*rename) (const char* from, const char* to) = nullptr;
    // The folder's own sync after the rename, apart from the file's so that either can fail.
    int (*fsyncFolder) (int fd) = nullptr;

    static FileWriteCalls system();
};

struct FileWriteResult
{
    int error = 0; // errno of the step that failed; 0 when the file is in place whole
    // errno of the folder's sync when it failed after the rename: the file is in place
    // whole all the same, but a power cut might still undo the rename. A warning, not a
    // failure.
    int folderSyncError = 0;
    // The name leads to a device, a pipe or a socket: refused, and left as it was.
    bool notAFile = false;

    bool ok() const { return error == 0 && ! notAFile; }
    // The system's word for the failure, e.g. "No space left on device".
    juce::String reason() const;
};

// Said once per file on the error output (or to `say`) when a save's folder could not be
// synced: the save itself went through.
void warnIfFolderNotSynced (const juce::File& file, const FileWriteResult& result, const Say& say = sayOnErrorOutput);

// Replaces `target` with exactly these bytes, or leaves it as it was. The folder must
// exist.
FileWriteResult writeWholeFile (const juce::File& target, const void* data, size_t size,
                                const FileWriteCalls& calls = FileWriteCalls::system());

FileWriteResult writeWholeFile (const juce::File& target, const juce::String& text,
                                const FileWriteCalls& calls = FileWriteCalls::system());

// Where a save to a name lands, in a real folder.
struct SavePlace
{
    juce::File file;
    int error = 0; // errno when the folder it lies in cannot be resolved (missing, not searchable)
};

// The file a save to this name replaces: the name itself, or the end of its chain of
// links, which need not exist yet (its temporary file lies beside that one). Its folder
// is the one the system resolves, every link and ".." in the way followed as the system
// follows them. A chain that never ends is ELOOP, one that cannot be read its errno.
SavePlace fileASaveReplaces (const juce::File& name);

// What a new file takes over from the one it replaces.
struct FileKeeps
{
    mode_t mode = 0644; // the permission bits
    uid_t owner = 0;
    gid_t group = 0;
};

// Creates the file at `path` (never over one that is there) holding exactly these bytes,
// written to the end, synced and closed: 0, or the errno of the step that failed, and
// then nothing is left at `path` of it. The writer's first half; also what shows whether
// a folder really takes a file (permissions do not bind the superuser, and a full file
// system may still make names). With `keeps`, the file gets that mode, and that owner
// and group where the system lets it; without, JUCE's mode for new files under the umask.
int writeNewFile (const juce::String& path, const void* data, size_t size,
                  const FileWriteCalls& calls = FileWriteCalls::system(), const FileKeeps* keeps = nullptr);
} // namespace slg4
