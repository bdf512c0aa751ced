// The scratch folder of a trial, the places it may go, and the folders that trials killed
// on the way left behind.
#include "TrialScratch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SettingsLeftovers.h"
#include "SystemErrorText.h"
#include "WholeFileWriter.h"

namespace slg4
{
namespace
{
constexpr const char* kFolderPrefix = "slingrev-trial-";
// What a scratch folder must take before it is used.
constexpr size_t kProbeBytes = 4096;

std::mutex overrideLock;
juce::Array<juce::File>& placesOverride()
{
    static juce::Array<juce::File> places;
    return places;
}

// Only a full disk or an exhausted quota counts as no room; any other error gives a reason of its
// own.
bool isNoRoom (int error) { return error == ENOSPC || error == EDQUOT; }

// The name "slingrev-trial-<pid>-XXXXXX": the owner's id, or 0 for an older version's
// "slingrev-trial-XXXXXX"; nullopt for any other name.
std::optional<pid_t> ownerOf (const juce::String& name)
{
    // Examples: "slingrev-trial-4321-aB3xYz" gives 4321, "slingrev-trial-aB3xYz" gives 0, and
    // "slingrev-trial-x" or an unrelated name gives nullopt.
    if (! name.startsWith (kFolderPrefix))
        return std::nullopt;
    const auto rest = name.substring ((int) std::strlen (kFolderPrefix));
    auto isSuffix = [] (const juce::String& s)
    { return s.length() == 6 && s.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"); };
    if (isSuffix (rest))
        return 0;
    // A missing dash (-1) or a leading one (0) is rejected below, and so are more than nine
    // digits, so the number always fits in an int.
    const int dash = rest.indexOfChar ('-');
    const auto number = rest.substring (0, dash);
    if (dash <= 0 || dash > 9 || ! number.containsOnly ("0123456789") || ! isSuffix (rest.substring (dash + 1)))
        return std::nullopt;
    return (pid_t) number.getIntValue();
}

// Signal 0 only checks that the process exists; EPERM (alive, but another user's) counts as alive,
// and so does a live process that took over a reused id.
bool isGone (pid_t pid) { return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH; }
} // namespace

// Permissions do not bind the superuser, and a full file system may still make a
// folder: a place counts once a file was really written in it.
std::optional<juce::File> makeScratchFolder (juce::String& whyNot)
{
    juce::StringArray reasons, places;
    bool allNoRoom = true;
    for (const auto& place : scratchPlaces())
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern lives in a mutable
        // std::string whose buffer is then read back as the folder's name.
        auto pattern =
            place.getChildFile (kFolderPrefix + juce::String (::getpid()) + "-XXXXXX").getFullPathName().toStdString();
        int error = 0;
        if (::mkdtemp (pattern.data()) == nullptr)
            error = errno;
        else
        {
            const juce::File folder (juce::String::fromUTF8 (pattern.c_str()));
            const auto probe = folder.getChildFile ("probe").getFullPathName();
            // The probe's bytes are built once and shared by every call.
            static const std::string bytes (kProbeBytes, 'p');
            error = writeNewFile (probe, bytes.data(), bytes.size());
            if (error == 0)
            {
                ::unlink (probe.toRawUTF8());
                // The probe is removed, so the folder handed back is empty.
                return folder;
            }
            ::rmdir (pattern.c_str());
        }
        // This stays true only while every place has failed for lack of room; with no places at
        // all, the empty check below wins.
        allNoRoom = allNoRoom && isNoRoom (error);
        places.add (place.getFullPathName());
        reasons.add (place.getFullPathName() + ": " + systemErrorText (error));
    }
    // For example, "no room for its scratch folder in /dev/shm, /tmp", or, for mixed failures,
    // each place with its own error text.
    if (places.isEmpty())
        whyNot = "no place for its scratch folder";
    else if (allNoRoom)
        whyNot = "no room for its scratch folder in " + places.joinIntoString (", ");
    else
        whyNot = "no scratch folder could be made (" + reasons.joinIntoString ("; ") + ")";
    return std::nullopt;
}

juce::Array<juce::File> scratchPlaces()
{
    {
        const std::lock_guard<std::mutex> guard (overrideLock);
        // A non-empty override replaces the defaults entirely.
        if (! placesOverride().isEmpty())
            return placesOverride();
    }
    juce::Array<juce::File> places;
    auto fromEnvironment = [] (const char* name)
    {
        const char* value = std::getenv (name);
        // An unset or relative variable is ignored.
        return value != nullptr && juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
    };
    if (const auto runtime = fromEnvironment ("XDG_RUNTIME_DIR"); runtime != juce::File())
        places.add (runtime);
    places.add (juce::File ("/dev/shm"));
    const auto temporary = fromEnvironment ("TMPDIR");
    // $TMPDIR takes the place of /tmp rather than being added beside it.
    places.add (temporary != juce::File() ? temporary : juce::File ("/tmp"));
    return places;
}

void useScratchPlaces (const juce::Array<juce::File>& places)
{
    const std::lock_guard<std::mutex> guard (overrideLock);
    placesOverride() = places;
}

int removeAbandonedTrialFolders()
{
    int removed = 0;
    for (const auto& place : scratchPlaces())
    {
        // A place that cannot be listed is skipped without error.
        DIR* folder = ::opendir (place.getFullPathName().toRawUTF8());
        if (folder == nullptr)
            continue;
        while (const dirent* entry = ::readdir (folder))
        {
            const auto name = juce::String::fromUTF8 (entry->d_name);
            const auto owner = ownerOf (name);
            if (! owner.has_value())
                continue;
            const auto path = place.getChildFile (name);
            struct stat st
            {
            };
            // lstat does not follow links, so a link named like a trial folder is not a directory
            // and is left alone, as is any folder not owned by this effective user.
            if (::lstat (path.getFullPathName().toRawUTF8(), &st) != 0 || ! S_ISDIR (st.st_mode)
                || st.st_uid != ::geteuid())
                continue;
            // An id of 0 means a name without an owner, so its age decides; otherwise it goes only
            // once its owner no longer exists.
            const bool abandoned = *owner == 0 ? oldEnoughToRemove (st.st_mtime) : isGone (*owner);
            // Only successful recursive deletions, not following links, are counted.
            if (abandoned && path.deleteRecursively (false))
                ++removed;
        }
        ::closedir (folder);
    }
    return removed;
}
} // namespace slg4
