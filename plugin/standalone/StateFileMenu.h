#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "FileDialog.h"
#include "StateBlockReader.h"
#include "WholeFileWriter.h"

class SlingrevProcessor;

// The window's "Save current state…" and "Load a saved state…" (the Options menu of JUCE's
// standalone window, whose own handling these replace; SlingrevWindow.h).
//
// JUCE's load reads any file whole into memory on the message thread before anything
// looks at it (a 6 GB video froze the window for seconds and grew it by 6 GB), then hands
// it on with its size cast to int, and says nothing when the processor refuses it. JUCE's
// save ignores a short write: on a full disk it empties the old file and reports success.
// Here a file larger than any state is refused before a byte of it is read, every refusal
// is said in the window's language, and the save goes through the whole-file writer.
namespace slg4
{
// The largest file read as a state: the largest state block.
inline constexpr juce::int64 kMaxStateFileSize = (juce::int64) kMaxStateBlockBytes;

enum class StateFileLoad
{
    loaded,     // the processor took the state
    tooLarge,   // larger than kMaxStateFileSize: refused unread
    unreadable, // missing, a folder, or the system refused to open or read it
    notAFile,   // a device, a pipe or a socket: refused unread
    notAState   // read, and refused by the processor's state reader: nothing changed
};

struct StateFileLoadResult
{
    StateFileLoad outcome = StateFileLoad::unreadable;
    int error = 0; // errno, when the system refused the file
};

// Reads a state file and hands it to the processor. Nothing but the file's size and kind
// is looked at before it is known to be small enough; the read stops one byte past the
// limit, so a file that grows meanwhile is refused as well.
StateFileLoadResult loadStateFile (const juce::File& file, SlingrevProcessor& processor);

// Writes the processor's state to `file` through the whole-file writer: the file holds the
// whole state, or it stays as it was and the result says why.
FileWriteResult saveStateFile (const juce::File& file, juce::AudioProcessor& processor);

// A message box: its title and text. The window's is a warning box (warningBox()); a
// test can listen instead.
using ShowMessage = std::function<void (const juce::String& title, const juce::String& text)>;
ShowMessage warningBox();

// The title and text said for a load that did not load, or a save that failed, in the
// window's language (sprak::tr).
struct StateFileMessage
{
    juce::String title;
    juce::String text;
};
StateFileMessage loadRefusedMessage (const juce::File& file, const StateFileLoadResult& result);
StateFileMessage saveFailedMessage (const juce::File& file, const FileWriteResult& result);

// The two menu items of one window. The file choosers are JUCE's as its own items show
// them: the last file loaded or saved is kept in the settings as "lastStateFile", a save
// warns before it replaces a file, and no file pattern limits the choice. A load starts
// on the last file; a save starts in its folder with no name in the box (before any file,
// in the documents folder). A folder gone since starts the dialog in the nearest one that
// exists. The file taken is the one the player named, and the dialog leaves the screen
// when it is done (FileDialog.h).
class StateFileMenu
{
public:
    // The window's processor as it is now ("Reset to default state" makes a new one);
    // nullptr when there is none.
    using CurrentProcessor = std::function<SlingrevProcessor*()>;

    StateFileMenu (CurrentProcessor processor, juce::PropertySet* settings, ShowMessage show = warningBox());

    // "Save current state…": a chooser, then save() with the file chosen.
    void askToSave();
    // "Load a saved state…": a chooser, then load() with the file chosen.
    void askToLoad();

    // What the choice of a file leads to. A failure is shown; true when the file now holds
    // the state.
    bool save (const juce::File& file);
    // A refusal is shown; the sound changes only when the state was taken.
    StateFileLoad load (const juce::File& file);

private:
    // A chooser from the last file used: the system's own dialog where there is one, else
    // JUCE's through FileDialog. `then` gets the file chosen, if any. One dialog at a time:
    // a new one replaces the one open.
    void choose (const juce::String& title, int flags, std::function<void (const juce::File&)> then);
    // Where a dialog with these flags starts.
    juce::File startFor (int flags) const;
    void rememberFile (const juce::File& file);

    CurrentProcessor processor;
    juce::PropertySet* settings;
    ShowMessage show;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<FileDialog> dialog;
};
} // namespace slg4
