#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// JUCE's own dialog for choosing a file to open or to save to, as its FileChooser shows it
// where the system offers none, with two differences.
//
// The file chosen is the one the name box shows, and only the player puts a name there.
// JUCE's browser writes the list's highlighted entry into the box whenever the box loses
// focus, and the list keeps its highlight as a row number, which a re-read of the folder
// (whenever the application becomes active again) moves onto whatever file now sorts
// there: a path typed and confirmed with a click on "Open" was replaced by a file the
// player never named. Here a click or a key in the list writes the box, and nothing else.
//
// The dialog leaves the screen however it ends: JUCE's box only leaves its modal state on
// "Open", ignores the window's close button and lets the name box swallow Escape.
namespace slg4
{
class FileDialog
{
public:
    // Shows the dialog at once (modal, asynchronous), in `start`'s folder with `start`
    // highlighted when it is a file; `flags` are the FileBrowserComponent's (openMode or
    // saveMode, and warnAboutOverwriting for a save that asks before it replaces a file).
    // Once the dialog has left the screen, `done` gets the file the player confirmed, or no
    // file when the dialog was cancelled; it may delete this object. Nothing is called once
    // this object is gone.
    FileDialog (const juce::String& title, const juce::File& start, int flags,
                std::function<void (const juce::File&)> done);
    ~FileDialog();

private:
    class Browser;
    class Box;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<Box> box;

    JUCE_DECLARE_NON_COPYABLE (FileDialog)
};
} // namespace slg4
