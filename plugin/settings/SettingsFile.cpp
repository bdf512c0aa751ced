#include "SettingsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "FileToLookAt.h"
#include "SettingsRules.h"
#include "SettingsTrial.h"
#include "SettingsWriting.h"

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

// What lies at the path, judged by what opens there.
Found inspect (const juce::File& file)
{
    const FileToLookAt found (file);
    if (! found.opened())
    {
        const int error = found.failure();
        return error == ENOENT || error == ENOTDIR || error == ELOOP ? Found::nothing : Found::unusable;
    }
    if (! found.isRegular())
        return Found::unusable;
    return found.size() == 0 ? Found::nothing : Found::regular;
}

Say& reporter()
{
    static Say report = sayOnErrorOutput;
    return report;
}

enum class SetAside
{
    done,     // the file lies beside under a name of its own
    allTaken, // every name for a copy holds an earlier file: the file stays in place
    notMoved, // it could not be moved (a read-only folder, ...)
};

// Moves the file to the first free name for a copy, whole or not at all (JUCE's move
// falls back to a copy that can leave an empty file behind), and never over an earlier
// copy, even when another process sets a file aside at the same moment: the first copy
// is usually the player's own settings. `where` is the copy, or why it could not be made.
SetAside moveAside (const juce::File& file, juce::String& where)
{
    const auto from = file.getFullPathName();
    for (int copy = 1; copy <= kDamagedCopies; ++copy)
    {
        const auto to = damagedFileFor (file, copy).getFullPathName();
        int moved = ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system that cannot rename without replacing: a second name, never
            // over another file, then the first name goes.
            moved = ::link (from.toRawUTF8(), to.toRawUTF8());
            if (moved == 0)
                ::unlink (from.toRawUTF8());
        }
        if (moved == 0)
        {
            where = to;
            return SetAside::done;
        }
        if (errno != EEXIST)
        {
            where = juce::String (std::strerror (errno));
            return SetAside::notMoved;
        }
    }
    return SetAside::allTaken;
}

void reportLeftAlone (const juce::File& file, const juce::String& why = {})
{
    reporter() ("SLINGREV: the settings file " + file.getFullPathName() + " can be neither read nor set aside"
                + (why.isEmpty() ? juce::String() : " (" + why + ")") + "; default settings are used and not saved");
}

std::unique_ptr<juce::PropertiesFile> inMemoryOnly (const juce::PropertiesFile::Options& options)
{
    // Without a file JUCE's settings neither read nor write anything.
    return std::make_unique<juce::PropertiesFile> (juce::File(), options);
}
} // namespace

juce::File damagedFileFor (const juce::File& file, int copy)
{
    return file.getSiblingFile (file.getFileName() + ".damaged"
                                + (copy > 1 ? "-" + juce::String (copy) : juce::String()));
}

bool openingWaitsOnATrial (const juce::File& file)
{
    return inspect (file) == Found::regular && ! resultIsKnown (file);
}

void reportSettingsTo (Say report) { reporter() = report ? std::move (report) : Say (sayOnErrorOutput); }

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file,
                                                        const juce::PropertiesFile::Options& juceOptions,
                                                        SettingsKind kind, SettingsFileState* state)
{
    // JUCE never writes the file behind the application's back: writeSettingsFile does.
    const auto options = withoutJuceSaving (juceOptions);
    auto result = [state] (SettingsFileState s, std::unique_ptr<juce::PropertiesFile> settings)
    {
        if (state != nullptr)
            *state = s;
        return settings;
    };

    switch (inspect (file))
    {
        case Found::nothing:
            return result (SettingsFileState::missing, std::make_unique<juce::PropertiesFile> (file, options));
        case Found::unusable:
            reportLeftAlone (file);
            return result (SettingsFileState::leftAlone, inMemoryOnly (options));
        case Found::regular: break;
    }

    // A file that fails for its own fault lies beside, whole, and the settings start
    // afresh in its place; said once, when it is found.
    auto setAsideAndStartAfresh = [&] (const juce::String& why, bool say)
    {
        juce::String where;
        switch (moveAside (file, where))
        {
            case SetAside::done:
                reporter() ("SLINGREV: the settings file " + file.getFullPathName() + " could not be read (" + why
                            + "); it is kept as " + where + " and default settings are used");
                return result (SettingsFileState::setAside, std::make_unique<juce::PropertiesFile> (file, options));
            case SetAside::allTaken:
                if (say)
                    reporter() ("SLINGREV: the settings file " + file.getFullPathName() + " could not be read (" + why
                                + ") and is left in place, unread: " + damagedFileFor (file).getFileName() + " to "
                                + damagedFileFor (file, kDamagedCopies).getFileName()
                                + " already hold earlier files; default settings are used and not saved");
                break;
            case SetAside::notMoved:
                if (say)
                    reportLeftAlone (file, why + "; it cannot be moved: " + where);
                break;
        }
        return result (SettingsFileState::leftAlone, inMemoryOnly (options));
    };

    // A file replaced while it was tried (another program saved it meanwhile) is tried
    // again as it is now: a verdict counts only for the file it was reached on.
    auto trial = trySettingsFile (file, kind);
    for (int again = 0; again < 3 && ! resultIsKnown (file); ++again)
        trial = trySettingsFile (file, kind);
    switch (trial.verdict)
    {
        case TrialVerdict::taken: break;
        case TrialVerdict::refused: return setAsideAndStartAfresh (trial.why, ! trial.remembered);
        case TrialVerdict::notJudged:
            if (! trial.remembered)
                reporter() ("SLINGREV: the settings file " + file.getFullPathName() + " could not be judged ("
                            + trial.why + "); it is left as it is, and default settings are used and not saved");
            return result (SettingsFileState::leftAlone, inMemoryOnly (options));
    }

    auto settings = std::make_unique<juce::PropertiesFile> (file, options);
    if (meetsTheApplicationsRules (*settings, kind))
        return result (SettingsFileState::valid, std::move (settings));
    settings.reset(); // it writes nothing: it read and changed nothing
    return setAsideAndStartAfresh ("a stored sound or audio setup this application cannot use", true);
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
