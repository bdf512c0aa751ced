#include "OpenFileDialog.h"

namespace slg4
{
class OpenFileDialog::Browser final : public juce::FileBrowserComponent
{
public:
    explicit Browser (const juce::File& start)
        : FileBrowserComponent (openMode | canSelectFiles, start, nullptr, nullptr),
          // The browser highlights the file it starts on, its name already in the box.
          taken (start.isDirectory() ? juce::File() : start)
    {
    }

    // Called by the list when its highlight changes, and by the name box when it loses
    // focus: only the first writes the box.
    void selectionChanged() override
    {
        const auto highlighted = getHighlightedFile();
        if (highlighted == taken)
            return;
        taken = highlighted;
        FileBrowserComponent::selectionChanged();
    }

    // A click on the entry already highlighted names it again, after something was typed.
    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override
    {
        taken = juce::File();
        selectionChanged();
        FileBrowserComponent::fileClicked (file, e);
    }

private:
    juce::File taken; // the highlighted entry last written into the box
};

OpenFileDialog::OpenFileDialog (const juce::String& title, const juce::File& start,
                                std::function<void (const juce::File&)> chosen)
    : browser (std::make_unique<Browser> (start))
{
    box = std::make_unique<juce::FileChooserDialogBox> (title, juce::String(), *browser, false,
                                                        browser->findColour (juce::AlertWindow::backgroundColourId));
    box->centreWithDefaultSize (nullptr);
    const juce::Component::SafePointer<Browser> alive (browser.get());
    box->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [alive, chosen = std::move (chosen)] (int confirmed)
                              {
                                  if (confirmed == 0 || alive == nullptr || ! chosen
                                      || alive->getNumSelectedFiles() == 0)
                                      return;
                                  chosen (alive->getSelectedFile (0));
                              }),
                          false);
}

OpenFileDialog::~OpenFileDialog()
{
    box->exitModalState (0);
    box = nullptr; // before the browser it shows
}
} // namespace slg4
