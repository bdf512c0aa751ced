#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Processors need the framework's message manager (timers, parameter trees).
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
