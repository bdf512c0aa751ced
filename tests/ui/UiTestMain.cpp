#include <cstdlib>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include "SettingsTrial.h"
#include "TrialProgram.h"

namespace
{
// Outside a standalone application JUCE installs no X error handler, and a harmless
// X error (a window gone before its last event) would end the test process.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

// Editors need the framework's message manager (timers, components, fonts).
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);

    // No test reads or writes the user's real settings: the language file (and any
    // other settings under XDG_CONFIG_HOME) lives in a fresh folder for this run. A
    // death test's re-run of this program ends without coming back here, so it uses
    // the folder of the run that started it, which removes it.
    const char* inherited = std::getenv ("SLINGREV_UI_TESTS_SETTINGS");
    const bool ownsFolder = inherited == nullptr;
    const auto settings = ownsFolder ? juce::File::createTempFile ("slingrev-ui-tests") : juce::File (inherited);
    if (ownsFolder)
    {
        settings.createDirectory();
        setenv ("SLINGREV_UI_TESTS_SETTINGS", settings.getFullPathName().toRawUTF8(), 1);
    }
    setenv ("XDG_CONFIG_HOME", settings.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        // The trial program this build made: the code under test runs only the one
        // beside the application.
        slg4::useSettingsTrialProgram (juce::File (SLINGREV_TEST_SETTINGS_TRIAL));
        result = RUN_ALL_TESTS();
    }
    if (ownsFolder)
        settings.deleteRecursively();
    return result;
}
