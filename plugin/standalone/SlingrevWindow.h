#pragma once

// The application's window: JUCE's standalone window, whose Options menu saves and loads
// state files through StateFileMenu instead of JUCE's holder. JUCE's load reads any file
// whole before it looks at it and refuses a file without a word; its save empties the old
// file on a full disk and reports success (StateFileMenu.h).
// Built into the application only, as StandaloneApp.cpp: the tests link StateFileMenu.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "PluginProcessor.h"
#include "StateFileMenu.h"

namespace slg4
{
class SlingrevWindow final : public juce::StandaloneFilterWindow
{
public:
    SlingrevWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settingsToUse,
                    bool takeOwnershipOfSettings)
        : juce::StandaloneFilterWindow (title, backgroundColour, settingsToUse, takeOwnershipOfSettings),
          stateFiles ([this] { return dynamic_cast<SlingrevProcessor*> (getAudioProcessor()); },
                      pluginHolder->settings.get())
    {
    }

private:
    // The Options button: JUCE's own menu (StandaloneFilterWindow::buttonClicked, a private
    // virtual, overridden here), the state file items ours and the others JUCE's.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu m;
        m.addItem (1, TRANS ("Audio/MIDI Settings..."));
        m.addSeparator();
        m.addItem (2, TRANS ("Save current state..."));
        m.addItem (3, TRANS ("Load a saved state..."));
        m.addSeparator();
        m.addItem (4, TRANS ("Reset to default state"));

        m.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuChosen, this));
    }

    static void menuChosen (int result, SlingrevWindow* window)
    {
        if (window == nullptr || result == 0)
            return;
        if (result == 2)
            window->stateFiles.askToSave();
        else if (result == 3)
            window->stateFiles.askToLoad();
        else
            window->handleMenuResult (result);
    }

    StateFileMenu stateFiles;
};
} // namespace slg4
