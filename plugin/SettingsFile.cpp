#include "SettingsFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slg4
{
namespace
{
enum class Reading
{
    missing,
    read,
    damaged,
    unusable
};

struct FileCloser
{
    int fd;
    ~FileCloser() { ::close (fd); }
};

// Reads a regular file whole. It is opened without blocking, so that a pipe in its place
// cannot wait for a writer for ever, and judged by what was opened: a folder, a pipe or a
// device is never read.
Reading readRegularFile (const juce::File& file, std::string& text)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Reading::missing : Reading::unusable;
    const FileCloser closer { fd };

    struct stat st
    {
    };
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
        return Reading::unusable;
    if ((unsigned long long) st.st_size > kMaxSettingsFileBytes)
        return Reading::damaged;

    // One byte more than it claims shows a file that grows while it is read.
    text.resize ((size_t) st.st_size + 1);
    size_t got = 0;
    while (got < text.size())
    {
        const auto n = ::read (fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Reading::unusable;
        if (n == 0)
            break;
        got += (size_t) n;
    }
    text.resize (got);
    if (got > (size_t) st.st_size)
        return Reading::damaged;
    return got == 0 ? Reading::missing : Reading::read;
}

} // namespace

juce::File damagedFileFor (const juce::File& file) { return file.getSiblingFile (file.getFileName() + ".damaged"); }

SettingsFileState checkSettingsFile (const juce::File& file, SettingsKind kind, std::string* validText)
{
    std::string text;
    switch (readRegularFile (file, text))
    {
        case Reading::missing: return SettingsFileState::missing;
        case Reading::unusable: return SettingsFileState::leftAlone;
        case Reading::read:
            if (! isValidSettingsText (text.c_str(), text.size(), kind))
                break;
            if (validText != nullptr)
                *validText = std::move (text);
            return SettingsFileState::valid;
        case Reading::damaged: break;
    }
    // Kept rather than overwritten by the next write; it replaces an older damaged file.
    return file.moveFileTo (damagedFileFor (file)) ? SettingsFileState::setAside : SettingsFileState::leftAlone;
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file,
                                                        const juce::PropertiesFile::Options& options, SettingsKind kind,
                                                        SettingsFileState* state)
{
    const auto checked = checkSettingsFile (file, kind);
    if (state != nullptr)
        *state = checked;
    // Without a file JUCE's settings neither read nor write anything.
    return std::make_unique<juce::PropertiesFile> (checked == SettingsFileState::leftAlone ? juce::File() : file,
                                                   options);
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
