#include "SettingsOpening.h"

#include <cerrno>
#include <optional>

#include "FileToLookAt.h"
#include "SettingsFile.h"
#include "SettingsReading.h"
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
            case Found::unusable: return unusable ({});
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

        // The settings come from the bytes of the open file the trial judged, never from
        // whatever lies at the name by now, and read as the trial read them.
        int readError = 0;
        const auto bytes = readAllBytes (found.descriptor(), readError);
        if (! bytes.has_value())
            return unusable (" (" + systemErrorText (readError) + ")");
        auto settings = std::make_unique<NamedSettings> (file, options);
        const bool readSome = readSettingsFromBytes (*settings, *bytes);
        if (! unchanged (found))
            return std::nullopt; // written in place while it was read
        if (! readSome)
            return setAside (found, "JUCE reads no settings from it", true);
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
    Opened afresh (SettingsFileState state) const { return { state, std::make_unique<NamedSettings> (file, options) }; }

    // Without a file JUCE's settings neither read nor write anything.
    Opened leftAlone (SettingsFileState state) const
    {
        return { state, std::make_unique<juce::PropertiesFile> (juce::File(), options) };
    }

    Opened unusable (const juce::String& why) const
    {
        say ("can be neither read nor set aside" + why + "; default settings are used and not saved");
        return leftAlone (SettingsFileState::notAFile);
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
    // afresh in its place; said once, when it is found.
    Look setAside (const FileToLookAt& found, const juce::String& why, bool sayItStays)
    {
        const auto result = setAsideIfStill (file, found.identity());
        switch (result.what)
        {
            case SetAside::done:
                say ("could not be read (" + why + "); it is kept as " + result.copy.getFullPathName()
                     + " and default settings are used");
                return afresh (SettingsFileState::setAside);
            case SetAside::gone: return goneMeanwhile();
            case SetAside::changed: return std::nullopt;
            case SetAside::allTaken:
                if (sayItStays)
                    say ("could not be read (" + why
                         + ") and is left in place, unread: " + damagedFileFor (file).getFileName() + " to "
                         + damagedFileFor (file, kDamagedCopies).getFileName()
                         + " already hold earlier files; default settings are used and not saved");
                break;
            case SetAside::notMoved:
                if (sayItStays)
                    say ("can be neither read nor set aside (" + why + "; it cannot be moved: " + result.whyNot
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
} // namespace slg4
