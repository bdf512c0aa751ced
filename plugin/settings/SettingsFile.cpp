#include "SettingsFile.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "FileToLookAt.h"
#include "SettingsRules.h"
#include "SettingsTrial.h"
#include "SettingsWriting.h"
#include "SystemErrorText.h"

namespace slg4
{
namespace
{
enum class Found
{
    nothing,  // no file, an empty one, a link leading nowhere
    regular,  // a regular file with something in it
    unusable, // a folder, a pipe, a device, or unreadable
};

// What lies at the path, judged by what opened there.
Found whatLiesThere (const FileToLookAt& found)
{
    if (! found.opened())
    {
        const int error = found.failure();
        return error == ENOENT || error == ENOTDIR || error == ELOOP ? Found::nothing : Found::unusable;
    }
    if (! found.isRegular())
        return Found::unusable;
    return found.isRegularWithBytes() ? Found::regular : Found::nothing;
}

Say& reporter()
{
    static Say report = sayOnErrorOutput;
    return report;
}

enum class SetAside
{
    done,     // the file lies beside under a name of its own
    gone,     // nothing lies at the name any more
    allTaken, // every name for a copy holds an earlier file: the file stays in place
    notMoved, // it could not be moved (a read-only folder, ...)
};

// Moves what lies at the name to the first free name for a copy, whole or not at all
// (JUCE's move falls back to a copy that can leave an empty file behind), and never over
// an earlier copy, even when another process sets a file aside at the same moment: the
// first copy is usually the player's own settings. `where` is the copy, or why it could
// not be made.
SetAside moveAside (const juce::File& file, juce::File& copyMade, juce::String& whyNot)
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
        {
            copyMade = to;
            return SetAside::done;
        }
        if (errno == ENOENT)
            return SetAside::gone;
        if (errno != EEXIST)
        {
            whyNot = systemErrorText (errno);
            return SetAside::notMoved;
        }
    }
    return SetAside::allTaken;
}

struct Opened
{
    SettingsFileState state;
    std::unique_ptr<juce::PropertiesFile> settings;
};

// One look at what lies at the name; nullopt when it changed while it was looked at.
using Look = std::optional<Opened>;

// The opening of one settings file: each look opens what lies at the name, has it tried
// and read as that open file, and ends in one of the outcomes of SettingsFileState.
class Opening
{
public:
    Opening (const juce::File& f, const juce::PropertiesFile::Options& o, SettingsKind k)
        : file (f),
          options (o),
          kind (k)
    {
    }

    Look lookOnce()
    {
        const FileToLookAt found (file);
        switch (whatLiesThere (found))
        {
            case Found::nothing: return lastSeen.has_value() ? goneMeanwhile() : afresh (SettingsFileState::missing);
            case Found::unusable:
                say ("can be neither read nor set aside; default settings are used and not saved");
                return leftAlone (SettingsFileState::notAFile);
            case Found::regular: break;
        }
        lastSeen = found.identity();

        const auto trial = trySettingsFile (found, file, kind);
        // Replaced or written while it was tried: the verdict is not this file's.
        if (! unchanged (found))
            return std::nullopt;
        switch (trial.verdict)
        {
            case TrialVerdict::taken: break;
            case TrialVerdict::refused: return setAside (found, trial.why, ! trial.remembered);
            case TrialVerdict::notJudged:
                if (! trial.remembered)
                    say ("could not be judged (" + trial.why
                         + "); it is left as it is, and default settings are used and not saved");
                return leftAlone (SettingsFileState::notJudged);
        }

        // JUCE reads the open file the trial judged, never what lies at the name by now.
        auto settings = std::make_unique<NamedSettings> (file, found.throughDescriptor(), options);
        if (! unchanged (found))
            return std::nullopt; // written in place while JUCE read it
        if (meetsTheApplicationsRules (*settings, kind))
            return Opened { SettingsFileState::read, std::move (settings) };
        return setAside (found, "a stored sound or audio setup this application cannot use", true);
    }

    Opened keptChanging()
    {
        say ("changed each of the " + juce::String (kLooksAtAChangingFile)
             + " times it was looked at; it is left as it is, unread, and default settings are used and not saved");
        return leftAlone (SettingsFileState::keptChanging);
    }

private:
    void say (const juce::String& what) const
    {
        reporter() ("SLINGREV: the settings file " + file.getFullPathName() + " " + what);
    }

    // Settings that start from their defaults and are written to the name.
    Opened afresh (SettingsFileState state) const
    {
        return { state, std::make_unique<NamedSettings> (file, juce::File(), options) };
    }

    // Without a file JUCE's settings neither read nor write anything.
    Opened leftAlone (SettingsFileState state) const
    {
        return { state, std::make_unique<juce::PropertiesFile> (juce::File(), options) };
    }

    // Still the file that was opened, at the name, in the size and times it had then.
    bool unchanged (const FileToLookAt& found) const
    {
        return found.identityNow() == found.identity() && identityAt (file) == found.identity();
    }

    // The file last seen is no longer at the name: most likely another instance, started
    // at the same time, set it aside.
    Opened goneMeanwhile() const
    {
        juce::String what = "is gone (removed while it was being opened)";
        for (int copy = 1; copy <= kDamagedCopies; ++copy)
            if (const auto there = identityAt (damagedFileFor (file, copy)); there && there->sameFile (*lastSeen))
                what = "was set aside by another instance as " + damagedFileFor (file, copy).getFullPathName();
        say (what + "; default settings are used");
        return afresh (SettingsFileState::goneMeanwhile);
    }

    // A file that fails for its own fault lies beside, whole, and the settings start
    // afresh in its place; said once, when it is found. Only the file that failed goes:
    // the name is checked just before the move, and the copy just after it. Should
    // another file have come in between, it goes back unless the name was taken again.
    Look setAside (const FileToLookAt& found, const juce::String& why, bool sayItStays)
    {
        const auto atTheName = identityAt (file);
        if (! atTheName.has_value())
            return goneMeanwhile();
        if (*atTheName != found.identity())
            return std::nullopt;
        juce::File copy;
        juce::String whyNot;
        switch (moveAside (file, copy, whyNot))
        {
            case SetAside::done:
                // (A rename moves the file's change time: the same inode is the same file.)
                if (const auto moved = identityAt (copy); ! moved || ! moved->sameFile (found.identity()))
                {
                    ::renameat2 (AT_FDCWD, copy.getFullPathName().toRawUTF8(), AT_FDCWD,
                                 file.getFullPathName().toRawUTF8(), RENAME_NOREPLACE);
                    return std::nullopt;
                }
                say ("could not be read (" + why + "); it is kept as " + copy.getFullPathName()
                     + " and default settings are used");
                return afresh (SettingsFileState::setAside);
            case SetAside::gone: return goneMeanwhile();
            case SetAside::allTaken:
                if (sayItStays)
                    say ("could not be read (" + why
                         + ") and is left in place, unread: " + damagedFileFor (file).getFileName() + " to "
                         + damagedFileFor (file, kDamagedCopies).getFileName()
                         + " already hold earlier files; default settings are used and not saved");
                break;
            case SetAside::notMoved:
                if (sayItStays)
                    say ("can be neither read nor set aside (" + why + "; it cannot be moved: " + whyNot
                         + "); default settings are used and not saved");
                break;
        }
        return leftAlone (SettingsFileState::cannotBeSetAside);
    }

    const juce::File file;
    const juce::PropertiesFile::Options options;
    const SettingsKind kind;
    std::optional<FileIdentity> lastSeen; // what the last look found at the name
};
} // namespace

bool leavesTheFileAlone (SettingsFileState state)
{
    switch (state)
    {
        case SettingsFileState::missing:
        case SettingsFileState::read:
        case SettingsFileState::setAside:
        case SettingsFileState::goneMeanwhile: return false;
        case SettingsFileState::notAFile:
        case SettingsFileState::notJudged:
        case SettingsFileState::cannotBeSetAside:
        case SettingsFileState::keptChanging: return true;
    }
    return true;
}

juce::File damagedFileFor (const juce::File& file, int copy)
{
    return file.getSiblingFile (file.getFileName() + ".damaged"
                                + (copy > 1 ? "-" + juce::String (copy) : juce::String()));
}

bool openingWaitsOnATrial (const juce::File& file)
{
    return whatLiesThere (FileToLookAt (file)) == Found::regular && ! resultIsKnown (file);
}

void reportSettingsTo (Say report) { reporter() = report ? std::move (report) : Say (sayOnErrorOutput); }

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file,
                                                        const juce::PropertiesFile::Options& juceOptions,
                                                        SettingsKind kind, SettingsFileState* state)
{
    // JUCE never writes the file behind the application's back: writeSettingsFile does.
    Opening opening (file, withoutJuceSaving (juceOptions), kind);
    auto outcome = [&]
    {
        for (int look = 1; look <= kLooksAtAChangingFile; ++look)
            if (auto opened = opening.lookOnce())
                return std::move (*opened);
        return opening.keptChanging();
    }();
    if (state != nullptr)
        *state = outcome.state;
    return std::move (outcome.settings);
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
