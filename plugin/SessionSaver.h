#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// Keeps the standalone window's settings on disk while the application runs: the sound
// ("filterState", as the close button stores it; the editor's scale is part of it) and
// the window's place ("windowX", "windowY"). JUCE writes them only when the application
// quits in order, so a lost X server, a crash or a power cut would lose the whole session.
//
// A timer looks for changes cheaply: a counter that a parameter listener moves, the
// sound's counter, the editor's scale and the window's bounds. The state is read and the
// file written only once changes stop for a moment, or after a short while of ongoing
// changes, so that the last change reaches the file within about a second.
namespace slg4
{
class SessionSaver final
    : private juce::Timer
    , private juce::AudioProcessorListener
{
public:
    static constexpr int kTickMs = 250;
    // A save follows the last change seen after this quiet time...
    static constexpr int kQuietMs = 500;
    // ... or, while changes go on, this long after the first unsaved one.
    static constexpr int kLongestWaitMs = 1000;

    // `processor` gives the window's processor now: JUCE's "Reset to default state"
    // replaces it, together with the window's content.
    SessionSaver (juce::PropertiesFile& settings, juce::ResizableWindow& window,
                  std::function<juce::AudioProcessor*()> processor);
    ~SessionSaver() override;

    // One look at what may have changed at `nowMs` (the millisecond counter); saves when
    // a save is due. The timer calls it; tests call it with times of their own.
    void tick (juce::uint32 nowMs);

    // Stores the sound and the window's place and writes the file if anything changed.
    void saveNow();

private:
    struct Seen
    {
        juce::uint32 parameterChanges = 0;
        int soundCounter = 0;
        float uiScale = 0.0f;
        juce::Rectangle<int> bounds;
        bool operator== (const Seen& o) const;
    };

    void timerCallback() override;
    // Any thread, the audio thread too: only counts.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    // Listens to the processor the window has now when its content was replaced.
    void followProcessor();
    // Whether the content last seen was deleted (and so the processor it showed).
    bool contentGone() const;
    Seen look() const;

    juce::PropertiesFile& settings;
    juce::ResizableWindow& window;
    std::function<juce::AudioProcessor*()> currentProcessor;

    juce::AudioProcessor* processor = nullptr;
    // The window's content when `processor` was taken. JUCE deletes it before the
    // processor it shows whenever the window replaces the processor: while it lives,
    // `processor` does too. The plain pointer tells a content replaced at the same address.
    juce::Component* contentShown = nullptr;
    juce::Component::SafePointer<juce::Component> content;
    bool following = false;

    std::atomic<juce::uint32> parameterChanges { 0 };
    Seen seen;
    bool pending = false;
    juce::uint32 firstUnsaved = 0, lastChange = 0;

    JUCE_DECLARE_NON_COPYABLE (SessionSaver)
};
} // namespace slg4
