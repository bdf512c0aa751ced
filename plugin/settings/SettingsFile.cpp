#include "SettingsFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

struct FileCloser
{
    int fd;
    ~FileCloser() { ::close (fd); }
};

// What lies at the path, judged by what opens there. It is opened without blocking, so
// that a pipe in its place cannot wait for a writer for ever.
Found inspect (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Found::nothing : Found::unusable;
    const FileCloser closer { fd };
    struct stat st
    {
    };
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
        return Found::unusable;
    return st.st_size == 0 ? Found::nothing : Found::regular;
}

Say& reporter()
{
    static Say report = sayOnErrorOutput;
    return report;
}

// Kept rather than overwritten by the next write; it replaces an older damaged file. A
// plain rename: it moves the file whole or not at all (JUCE's move falls back to a copy
// that can leave an empty file behind).
SettingsFileState setAside (const juce::File& file)
{
    const auto damaged = damagedFileFor (file);
    if (::rename (file.getFullPathName().toRawUTF8(), damaged.getFullPathName().toRawUTF8()) == 0)
    {
        reporter() ("SLINGREV: the settings file " + file.getFullPathName() + " could not be read; it is kept as "
                    + damaged.getFullPathName() + " and default settings are used");
        return SettingsFileState::setAside;
    }
    return SettingsFileState::leftAlone;
}

void reportLeftAlone (const juce::File& file)
{
    reporter() ("SLINGREV: the settings file " + file.getFullPathName()
                + " can be neither read nor set aside; default settings are used and not saved");
}

std::unique_ptr<juce::PropertiesFile> inMemoryOnly (const juce::PropertiesFile::Options& options)
{
    // Without a file JUCE's settings neither read nor write anything.
    return std::make_unique<juce::PropertiesFile> (juce::File(), options);
}
} // namespace

juce::File damagedFileFor (const juce::File& file) { return file.getSiblingFile (file.getFileName() + ".damaged"); }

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

    // A file that fails lies beside, whole, and the settings start afresh in its place.
    auto setAsideAndStartAfresh = [&]
    {
        if (setAside (file) == SettingsFileState::setAside)
            return result (SettingsFileState::setAside, std::make_unique<juce::PropertiesFile> (file, options));
        reportLeftAlone (file);
        return result (SettingsFileState::leftAlone, inMemoryOnly (options));
    };

    switch (trySettingsFile (file, kind))
    {
        case TrialVerdict::taken: break;
        case TrialVerdict::refused: return setAsideAndStartAfresh();
        case TrialVerdict::unavailable:
            reporter() ("SLINGREV: the settings file " + file.getFullPathName()
                        + " could not be tried (is slingrev-settings-trial beside the application?);"
                          " default settings are used and not saved");
            return result (SettingsFileState::leftAlone, inMemoryOnly (options));
    }

    auto settings = std::make_unique<juce::PropertiesFile> (file, options);
    if (meetsTheApplicationsRules (*settings, kind))
        return result (SettingsFileState::valid, std::move (settings));
    settings.reset(); // it writes nothing: it read and changed nothing
    return setAsideAndStartAfresh();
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
