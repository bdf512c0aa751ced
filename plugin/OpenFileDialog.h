#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// JUCE's own dialog for choosing a file to open, as its FileChooser shows it where the
// system offers none, with one difference: the file chosen is the one the name box shows.
// JUCE's browser writes the list's highlighted entry back into the box whenever the box
// loses focus, so a path typed and confirmed with a click on "Open" was replaced by the
// file highlighted since the dialog opened, and a file the player never named was taken.
// Here the box follows the player's own choices in the list (a click, the arrow keys) and
// what the player types; losing focus alone changes nothing.
namespace slg4
{
class OpenFileDialog
{
public:
    // Shows the dialog at once (modal, asynchronous), in `start`'s folder with `start`
    // highlighted when it is a file. `chosen` gets the file when the player confirms one;
    // nothing happens on cancel, or once this object is gone.
    OpenFileDialog (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> chosen);
    ~OpenFileDialog();

private:
    class Browser;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<juce::FileChooserDialogBox> box;

    JUCE_DECLARE_NON_COPYABLE (OpenFileDialog)
};
} // namespace slg4
