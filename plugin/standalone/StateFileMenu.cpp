#include "StateFileMenu.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "FileToLookAt.h"
#include "Language.h"
#include "OutOfMemory.h"
#include "PluginProcessor.h"
#include "SystemErrorText.h"

namespace slg4
{
namespace
{
StateFileLoadResult refused (StateFileLoad outcome, int error = 0) { return { outcome, error }; }

// The texts are Swedish, put into English by the language table while English is active.
juce::String text (const char* swedishUtf8) { return sprak::tr (juce::String::fromUTF8 (swedishUtf8)); }

// What JUCE's own items showed (the titles and the save's text are JUCE's, in our table).
constexpr const char* kLoadTitle = "Fel vid inl\xc3\xa4sning";
constexpr const char* kSaveTitle = "Fel vid sparande";
constexpr const char* kSaveFailed = "Kunde inte skriva till den valda filen!";
constexpr const char* kTooLarge = "Filen \xc3\xa4r f\xc3\xb6r stor f\xc3\xb6r att vara ett SLINGREV-tillst\xc3\xa5nd.";
constexpr const char* kUnreadable = "Filen kan inte l\xc3\xa4sas.";
constexpr const char* kNotAState = "Filen \xc3\xa4r inte ett SLINGREV-tillst\xc3\xa5nd.";
constexpr const char* kNotAFile = "Det valda \xc3\xa4r inte en fil.";

// The chooser's flags as JUCE's own items set them.
constexpr int kSaveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int kLoadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// The folder itself when it exists, else the nearest one above it that does: JUCE's
// browser takes a name that is not a folder for a file to name in its box.
juce::File nearestFolder (juce::File folder)
{
    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    return folder;
}
} // namespace

StateFileLoadResult loadStateFile (const juce::File& file, SlingrevProcessor& processor)
{
    // Opening reads nothing, and what is not a file at the first look is never opened; a
    // named pipe put in its place meanwhile opens at once and is refused all the same.
    const FileToLookAt in (file);
    // A device, a pipe or a socket: the system's word for it would name no fault the
    // player made.
    if (in.isNotAFile())
        return refused (StateFileLoad::notAFile);
    if (in.failure() != 0)
        return refused (StateFileLoad::unreadable, in.failure());
    if (in.isFolder())
        return refused (StateFileLoad::unreadable, EISDIR);
    if (in.size() > kMaxStateFileSize)
        return refused (StateFileLoad::tooLarge);

    // One byte more than the limit is asked for, so that a file grown since fstat shows.
    juce::HeapBlock<char> data ((size_t) kMaxStateFileSize + 1);
    size_t size = 0;
    while (size <= (size_t) kMaxStateFileSize)
    {
        const auto got = ::read (in.descriptor(), data.get() + size, (size_t) kMaxStateFileSize + 1 - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refused (StateFileLoad::unreadable, errno);
        if (got == 0)
            break;
        size += (size_t) got;
    }
    if (size > (size_t) kMaxStateFileSize)
        return refused (StateFileLoad::tooLarge);

    return { processor.takeState (data.get(), size) ? StateFileLoad::loaded : StateFileLoad::notAState, 0 };
}

FileWriteResult saveStateFile (const juce::File& file, juce::AudioProcessor& processor)
{
    return savedUnlessOutOfMemory (
        [&]
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            return writeWholeFile (file, state.getData(), state.getSize());
        });
}

ShowMessage warningBox()
{
    return [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message); };
}

StateFileMessage loadRefusedMessage (const juce::File& file, const StateFileLoadResult& result)
{
    juce::String message;
    switch (result.outcome)
    {
        case StateFileLoad::tooLarge: message = text (kTooLarge); break;
        case StateFileLoad::unreadable: message = text (kUnreadable); break;
        case StateFileLoad::notAState: message = text (kNotAState); break;
        case StateFileLoad::notAFile: message = text (kNotAFile); break;
        case StateFileLoad::loaded: break;
    }
    message << "\n\n" << file.getFullPathName();
    if (result.outcome == StateFileLoad::unreadable && result.error != 0)
        message << "\n" << systemErrorText (result.error);
    return { text (kLoadTitle), message };
}

StateFileMessage saveFailedMessage (const juce::File& file, const FileWriteResult& result)
{
    // What is not a file is said as a load says it.
    juce::String message = text (result.notAFile ? kNotAFile : kSaveFailed);
    message << "\n\n" << file.getFullPathName();
    if (! result.notAFile && result.reason().isNotEmpty())
        message << "\n" << result.reason();
    return { text (kSaveTitle), message };
}

StateFileMenu::StateFileMenu (CurrentProcessor p, juce::PropertySet* s, ShowMessage m)
    : processor (std::move (p)),
      settings (s),
      show (std::move (m))
{
}

void StateFileMenu::askToSave()
{
    choose (TRANS ("Save current state"), kSaveFlags,
            [this] (const juce::File& file)
            {
                if (save (file))
                    rememberFile (file);
            });
}

void StateFileMenu::askToLoad()
{
    choose (TRANS ("Load a saved state"), kLoadFlags,
            [this] (const juce::File& file)
            {
                if (load (file) == StateFileLoad::loaded)
                    rememberFile (file);
            });
}

void StateFileMenu::choose (const juce::String& title, int flags, std::function<void (const juce::File&)> then)
{
    chooser = nullptr;
    dialog = nullptr;
    // The system's own dialog takes the name typed; JUCE's browser needs the one that keeps it.
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        chooser = std::make_unique<juce::FileChooser> (title, startFor (flags), juce::String());
        chooser->launchAsync (flags,
                              [then = std::move (then)] (const juce::FileChooser& fc)
                              {
                                  if (const auto file = fc.getResult(); file != juce::File())
                                      then (file);
                              });
        return;
    }
    dialog = std::make_unique<FileDialog> (title, startFor (flags), flags,
                                           [this, then = std::move (then)] (const juce::File& file)
                                           {
                                               dialog = nullptr; // off the screen already; its list goes too
                                               if (file != juce::File())
                                                   then (file);
                                           });
}

bool StateFileMenu::save (const juce::File& file)
{
    auto* p = processor ? processor() : nullptr;
    if (p == nullptr)
        return false;
    const auto result = saveStateFile (file, *p);
    warnIfFolderNotSynced (file, result);
    if (! result.ok() && show)
    {
        const auto message = saveFailedMessage (file, result);
        show (message.title, message.text);
    }
    return result.ok();
}

StateFileLoad StateFileMenu::load (const juce::File& file)
{
    auto* p = processor ? processor() : nullptr;
    if (p == nullptr)
        return StateFileLoad::unreadable;
    const auto result = loadStateFile (file, *p);
    if (result.outcome != StateFileLoad::loaded && show)
    {
        const auto message = loadRefusedMessage (file, result);
        show (message.title, message.text);
    }
    return result.outcome;
}

juce::File StateFileMenu::startFor (int flags) const
{
    const juce::File last (settings != nullptr ? settings->getValue ("lastStateFile") : juce::String());
    // A load offers the last file again; a save names none: the player types the name.
    if ((flags & juce::FileBrowserComponent::openMode) != 0 && last.existsAsFile())
        return last;
    return nearestFolder (last != juce::File() ? last.getParentDirectory()
                                               : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

void StateFileMenu::rememberFile (const juce::File& file)
{
    if (settings != nullptr)
        settings->setValue ("lastStateFile", file.getFullPathName());
}
} // namespace slg4
