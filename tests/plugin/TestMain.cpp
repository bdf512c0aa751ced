#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "SettingsTrial.h"
#include "TrialProgram.h"

// Processors need the framework's message manager (timers, parameter trees).
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    // The trial program this build made: the code under test runs only the one beside
    // the application.
    slg4::useSettingsTrialProgram (juce::File (SLINGREV_TEST_SETTINGS_TRIAL));
    return RUN_ALL_TESTS();
}
