#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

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
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
