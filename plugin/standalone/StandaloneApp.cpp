// The standalone application: JUCE's standalone window, options and settings file, with
// two checks of our own before the window exists. Without an X display JUCE's window code
// would crash on its first window; and JUCE's reader of the settings files crashes or
// hangs on some files from outside, so JUCE itself tries each file in a child process
// first (settings/SettingsTrial.h).
// What the player sets is kept however the session ends: the settings are saved as they
// change, and the signals of a logout or a terminal quit as the close button does.
// Built into the application only: the tests link the plugin's code and may run headless.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

#include "FileSizeLimit.h"
#include "Language.h"
#include "QuitAfterDialogs.h"
#include "QuitSignals.h"
#include "SessionSaver.h"
#include "SettingsFile.h"
#include "SettingsOpening.h"
#include "SettingsInBackground.h"
#include "SettingsLeftovers.h"
#include "SettingsTrial.h"
#include "SettingsWriting.h"
#include "SlingrevWindow.h"
#include "WindowPlacement.h"

namespace
{
// libX11 is opened the way JUCE opens it, at run time, so the check adds no link
// dependency.
bool xDisplayAnswers()
{
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        x11 = dlopen ("libX11.so", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    auto open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
    auto close = reinterpret_cast<Close> (dlsym (x11, "XCloseDisplay"));
    bool answers = false;
    if (open != nullptr && close != nullptr)
        if (void* display = open (nullptr))
        {
            answers = true;
            close (display);
        }
    // libX11 stays loaded: JUCE opens the same library again right after.
    return answers;
}

// The window moved to lie whole on the displays, once its frame and editor have their size.
void placeOnScreen (juce::Component& window)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::Array<juce::Rectangle<int>> userAreas;
    if (const auto* primary = displays.getPrimaryDisplay())
        userAreas.add (primary->userArea);
    for (const auto& display : displays.displays)
        if (! display.isMain)
            userAreas.add (display.userArea);
    const auto placed = slg4::placeWindow (window.getBounds(), userAreas);
    if (placed != window.getBounds())
        window.setBounds (placed);
}

class SlingrevApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // First of all: a quit signal during the start waits for it and then quits in order.
        quitSignals = std::make_unique<slg4::QuitSignals> (
            []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });

        const auto options = slg4::windowSettingsOptions();
        // A save cut short by a kill leaves its temporary file beside the settings.
        slg4::removeSaveLeftovers (options.getDefaultFile());
        slg4::removeSaveLeftovers (sprak::installningsFil());
        // The language file's trial runs beside the window's: the editor asks for it
        // while the window is being built.
        slg4::tryInAdvance (sprak::installningsFil(), slg4::SettingsKind::language);
        auto state = slg4::SettingsFileState::missing;
        settings = slg4::openSettingsFile (options.getDefaultFile(), options, slg4::SettingsKind::window, &state);
        // JUCE's window adds sizes to the stored place as it is built.
        slg4::bringStoredPlaceWithinReach (*settings);

        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<slg4::SlingrevWindow> (getApplicationName(), background, settings.get(), false);
        window->setVisible (true);
        placeOnScreen (*window);

        if (! slg4::leavesTheFileAlone (state))
            saver = std::make_unique<slg4::SessionSaver> (
                *settings, *window, [w = window.get()] { return w->getAudioProcessor(); },
                slg4::SessionAudio { &window->getDeviceManager(), window->pluginHolder->getMuteInputValue() },
                slg4::sayOnErrorOutput,
                slg4::SessionLanguage { sprak::installningsFil(), sprak::sprakVantarPaSparning,
                                        [] { return sprak::sparaSprak (sprak::engelska()); } });
    }

    void shutdown() override
    {
        // A language choice on its way to its file (tried first, off the message thread) gets there.
        slg4::finishBackgroundWork();
        // Every way to quit keeps the sound, not only the close button; the saver's own
        // save says what is lost when a file cannot be written.
        if (saver != nullptr)
            saver->saveAtQuit();
        else if (window != nullptr)
            window->pluginHolder->savePluginState();
        saver = nullptr;
        window = nullptr; // it stores its place and the audio setup in the settings as it goes
        if (settings != nullptr)
            slg4::writeSettingsFileIfNeeded (*settings);
        quitSignals = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // A modal dialog still open gets its chance to close first.
        quitAfterDialogs.request();
    }

private:
    slg4::QuitAfterDialogs quitAfterDialogs { [] { quit(); } };
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<slg4::SessionSaver> saver;
    std::unique_ptr<slg4::QuitSignals> quitSignals;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    // First, before any save: a save under a low `ulimit -f` must fail, not kill the session.
    slg4::letWritesPastTheFileSizeLimitFail();
    if (! xDisplayAnswers())
    {
        std::fputs ("SLINGREV needs a graphical desktop session: no X display could be opened"
                    " (is DISPLAY set to a running X server?)\n",
                    stderr);
        std::_Exit (1);
    }
    return new SlingrevApp();
}
