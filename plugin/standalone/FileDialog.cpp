#include "FileDialog.h"

#include "FileKind.h"

namespace slg4
{
namespace
{
// Escape cancels the dialog wherever the focus is: the name box would keep it for itself.
class EscapeCancels final : public juce::KeyListener
{
public:
    explicit EscapeCancels (juce::Component& d)
        : dialog (d)
    {
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (! key.isKeyCode (juce::KeyPress::escapeKey))
            return false;
        dialog.exitModalState (0);
        return true;
    }

private:
    juce::Component& dialog;
};
} // namespace

class FileDialog::Browser final : public juce::FileBrowserComponent
{
public:
    Browser (int browserFlags, const juce::File& start)
        : FileBrowserComponent (browserFlags, start, nullptr, nullptr)
    {
        if (auto* l = list())
            l->addKeyListener (&listKeys);
    }
    ~Browser() override
    {
        if (auto* l = list())
            l->removeKeyListener (&listKeys);
    }

    // The browser's own text editor.
    juce::TextEditor* nameBox() const
    {
        for (auto* child : getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
        return nullptr;
    }

    // Called by the list whenever its highlight changes, by the player or by a re-read of
    // the folder, and by the name box when it loses focus: none of these names a file.
    void selectionChanged() override {}

    // A click in the list names the entry clicked, the one highlighted already too.
    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override
    {
        nameHighlighted();
        FileBrowserComponent::fileClicked (file, e);
    }

private:
    // JUCE's own: the highlighted entry's name into the box.
    void nameHighlighted() { FileBrowserComponent::selectionChanged(); }

    juce::Component* list() const { return dynamic_cast<juce::Component*> (getDisplayComponent()); }

    // A key in the list that moves its highlight names the entry it moved to. The list
    // takes the key here, before it would take it itself.
    struct ListKeys final : juce::KeyListener
    {
        explicit ListKeys (Browser& b)
            : browser (b)
        {
        }
        bool keyPressed (const juce::KeyPress& key, juce::Component* listShown) override
        {
            const auto before = browser.getHighlightedFile();
            if (! listShown->keyPressed (key))
                return false;
            if (browser.getHighlightedFile() != before)
                browser.nameHighlighted();
            return true;
        }
        Browser& browser;
    };
    ListKeys listKeys { *this };
};

class FileDialog::Box final : public juce::FileChooserDialogBox
{
public:
    Box (const juce::String& title, Browser& b, bool warnBeforeReplacing)
        : FileChooserDialogBox (title, juce::String(), b, false, b.findColour (juce::AlertWindow::backgroundColourId)),
          browser (b),
          askBeforeReplacing (warnBeforeReplacing)
    {
        addKeyListener (&escape);
        if (auto* name = browser.nameBox())
            name->addKeyListener (&escape);
        // "Open" or "Save": a click, Return in the name box and a double click all come here.
        if (auto* action = actionButton())
            action->onClick = [this] { confirm(); };
    }
    ~Box() override
    {
        if (auto* name = browser.nameBox())
            name->removeKeyListener (&escape);
    }

    // The file the name box names, when the player confirmed one.
    juce::File confirmed (int modalResult) const
    {
        return modalResult != 0 && browser.getNumSelectedFiles() > 0 ? browser.getSelectedFile (0) : juce::File();
    }

    // The window's close button (or the window manager's key for it) cancels.
    void userTriedToCloseWindow() override { exitModalState (0); }

private:
    juce::Button* actionButton()
    {
        for (auto* child : getContentComponent()->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == browser.getActionVerb())
                return button;
        return nullptr;
    }

    // JUCE asks before it replaces anything that exists at the name, a device or a pipe
    // too, which the save then refuses as not a file: here only a regular file is asked
    // about, with JUCE's own words.
    void confirm()
    {
        if (browser.getNumSelectedFiles() == 0)
            return;
        const auto file = browser.getSelectedFile (0);
        if (! askBeforeReplacing || lookAtName (file).kind != FileKind::regular)
            return exitModalState (1);
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
            TRANS ("There's already a file called: FLNM").replace ("FLNM", file.getFullPathName()) + "\n\n"
                + TRANS ("Are you sure you want to overwrite it?"),
            TRANS ("Overwrite"), TRANS ("Cancel"), this,
            juce::ModalCallbackFunction::forComponent (
                +[] (int replace, Box* box)
                {
                    if (replace != 0 && box != nullptr)
                        box->exitModalState (1);
                },
                this));
    }

    Browser& browser;
    const bool askBeforeReplacing;
    EscapeCancels escape { *this };
};

FileDialog::FileDialog (const juce::String& title, const juce::File& start, int flags,
                        std::function<void (const juce::File&)> done)
    : browser (std::make_unique<Browser> (flags, start))
{
    box = std::make_unique<Box> (title, *browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0);
    box->centreWithDefaultSize (nullptr);
    const juce::Component::SafePointer<Box> alive (box.get());
    // Every ending comes here: "Open" or "Save", Return, "Cancel", Escape, the close button,
    // and a quit that closes every dialog.
    box->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [alive, done = std::move (done)] (int result)
                              {
                                  if (alive == nullptr)
                                      return;
                                  const auto file = alive->confirmed (result);
                                  alive->setVisible (false);
                                  if (done)
                                      done (file);
                              }),
                          false);
}

FileDialog::~FileDialog()
{
    box->exitModalState (0);
    box = nullptr; // before the browser it shows
}
} // namespace slg4
