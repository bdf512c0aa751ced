#include "SettingsFile.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "SystemErrorText.h"

namespace slg4
{
namespace
{
// Moves what lies at the name to the first free name for a copy, whole or not at all
// (JUCE's move falls back to a copy that can leave an empty file behind), and never over
// an earlier copy, even when another process sets a file aside at the same moment: the
// first copy is usually the player's own settings.
SetAsideResult moveAside (const juce::File& file)
{
    const auto from = file.getFullPathName();
    for (int copy = 1; copy <= kDamagedCopies; ++copy)
    {
        const auto to = damagedFileFor (file, copy);
        const auto toPath = to.getFullPathName();
        int moved = ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, toPath.toRawUTF8(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system that cannot rename without replacing: a second name, never
            // over another file, then the first name goes.
            moved = ::link (from.toRawUTF8(), toPath.toRawUTF8());
            if (moved == 0)
                ::unlink (from.toRawUTF8());
        }
        if (moved == 0)
            return { SetAside::done, to, {} };
        if (errno == ENOENT)
            return { SetAside::gone, {}, {} };
        if (errno != EEXIST)
            return { SetAside::notMoved, {}, systemErrorText (errno) };
    }
    return { SetAside::allTaken, {}, {} };
}
} // namespace

juce::File damagedFileFor (const juce::File& file, int copy)
{
    return file.getSiblingFile (file.getFileName() + ".damaged"
                                + (copy > 1 ? "-" + juce::String (copy) : juce::String()));
}

SetAsideResult setAsideIfStill (const juce::File& file, const FileIdentity& judged)
{
    const auto atTheName = identityAt (file);
    if (! atTheName.has_value())
        return { SetAside::gone, {}, {} };
    if (*atTheName != judged)
        return { SetAside::changed, {}, {} };
    auto result = moveAside (file);
    if (result.what != SetAside::done)
        return result;
    // (A rename moves the file's change time: the same inode is the same file.)
    if (const auto moved = identityAt (result.copy); ! moved || ! moved->sameFile (judged))
    {
        ::renameat2 (AT_FDCWD, result.copy.getFullPathName().toRawUTF8(), AT_FDCWD, file.getFullPathName().toRawUTF8(),
                     RENAME_NOREPLACE);
        return { SetAside::changed, {}, {} };
    }
    return result;
}

juce::PropertiesFile::Options windowSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options;
}
} // namespace slg4
