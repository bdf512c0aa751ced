#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

#include "ErrorOutput.h"
#include "WholeFileWriter.h"

// Keeps the standalone window's settings on disk while the application runs: the sound
// ("filterState", as the close button stores it; the editor's scale is part of it), the
// window's place ("windowX", "windowY") and the audio setup ("audioSetup",
// "shouldMuteInput"). JUCE stores them only when the application quits in order, so a
// lost X server, a crash or a power cut would lose the whole session. The file is written
// whole or not at all (SettingsWriting.h).
//
// A timer looks for changes cheaply: a counter that a parameter listener moves, the
// sound's counter, the editor's scale, the window's bounds and a counter that the audio
// setup's change messages move. The state is read and the file written only once changes
// stop for a moment, or after a short while of ongoing changes, so that the last change
// reaches the file within about a second.
//
// A save that fails stays due and is tried again, less and less often up to a few seconds
// apart; the error output says once which file cannot be written and why, and once more
// when it can again. What cannot be written by the quit is said to be lost, unless the
// file already holds it.
namespace slg4
{
// Where JUCE's standalone holder keeps the audio setup: its device manager and its
// "mute audio input" value. The saver stores them with the same keys and forms.
struct SessionAudio
{
    juce::AudioDeviceManager* devices = nullptr;
    juce::Value muteInput;
};

// The language file, written by the editor when the player switches language. A switch
// whose save failed waits; the saver tries it again as it tries its own file.
struct SessionLanguage
{
    juce::File file;
    std::function<bool()> waiting; // a switch awaits its save
    std::function<bool()> save;    // tries it again: whether the file holds it now
};

class SessionSaver final
    : private juce::Timer
    , private juce::AudioProcessorListener
    , private juce::ChangeListener
    , private juce::Value::Listener
{
public:
    static constexpr int kTickMs = 250;
    // A save follows the last change seen after this quiet time...
    static constexpr int kQuietMs = 500;
    // ... or, while changes go on, this long after the first unsaved one.
    static constexpr int kLongestWaitMs = 1000;
    // After a failed save the next try waits this long, twice as long after each further
    // failure, up to the longest wait: a full disk or a read-only folder costs a few
    // tries a minute, and a change reaches the file within seconds once it is set right.
    static constexpr int kFirstRetryMs = 500;
    static constexpr int kLongestRetryMs = 4000;

    // `processor` gives the window's processor now: JUCE's "Reset to default state"
    // replaces it, together with the window's content.
    SessionSaver (juce::PropertiesFile& settings, juce::ResizableWindow& window,
                  std::function<juce::AudioProcessor*()> processor, SessionAudio audio = {}, Say say = sayOnErrorOutput,
                  SessionLanguage language = {});
    ~SessionSaver() override;

    // One look at what may have changed at `nowMs` (the millisecond counter); saves when
    // a save is due. The timer calls it; tests call it with times of their own.
    void tick (juce::uint32 nowMs);

    // Stores the sound, the window's place and the audio setup and writes the file if
    // anything changed, now. Whether the file holds them now.
    bool saveNow();

    // The application's last save as it quits: saveNow(), and a language switch that waits
    // is tried once more. What still cannot be written is lost, and the error output says
    // so, once for each file, with its reason, whatever was said before; a settings file
    // that already holds the session loses nothing (the error output says it could not
    // be refreshed). Whether both files hold what the player set.
    bool saveAtQuit();

    // How many times a write of the file was tried.
    int writesTried() const { return tries; }

private:
    struct Seen
    {
        juce::uint32 parameterChanges = 0;
        int soundCounter = 0;
        float uiScale = 0.0f;
        juce::Rectangle<int> bounds;
        juce::uint32 audioChanges = 0;
        bool operator== (const Seen& o) const;
    };

    void timerCallback() override;
    // Any thread, the audio thread too: only counts.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    // The device manager's messages, and the mute value's: both on the message thread.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueChanged (juce::Value&) override;

    // Listens to the processor the window has now when its content was replaced.
    void followProcessor();
    // Whether the content last seen was deleted (and so the processor it showed).
    bool contentGone() const;
    Seen look() const;
    // The audio setup as JUCE stores it; moves `audioChanges` when it differs from the
    // last one seen (the device manager also says so when nothing stored changed).
    juce::String audioSetupText() const;
    void noticeAudioSetup();

    // Stores the sound, the window's place and the audio setup in the settings.
    void store();
    // Stores everything and writes the file; keeps the save due on failure and says so.
    bool save (juce::uint32 nowMs);
    // Tries the language switch's save again when it waits and a try is due.
    void retryLanguage (juce::uint32 nowMs);

    // One file's failed saves: when the next try is due. The first failure is said, and
    // the first success after failures.
    struct FailedSaves
    {
        bool failing = false;
        juce::uint32 lastTry = 0;
        int retryMs = kFirstRetryMs;

        bool due (juce::uint32 nowMs) const { return nowMs - lastTry >= (juce::uint32) retryMs; }
        // Whether this is the first failure in a row.
        bool failed (juce::uint32 nowMs);
        // Whether saves had failed until now.
        bool succeeded();
    };
    void reportFailure (const juce::File& file, const juce::String& writeError);
    void reportLost (const juce::File& file, const juce::String& writeError);

    juce::PropertiesFile& settings;
    juce::ResizableWindow& window;
    std::function<juce::AudioProcessor*()> currentProcessor;
    SessionAudio audio;
    Say say;

    juce::AudioProcessor* processor = nullptr;
    // The window's content when `processor` was taken. JUCE deletes it before the
    // processor it shows whenever the window replaces the processor: while it lives,
    // `processor` does too. The plain pointer tells a content replaced at the same address.
    juce::Component* contentShown = nullptr;
    juce::Component::SafePointer<juce::Component> content;
    bool following = false;

    std::atomic<juce::uint32> parameterChanges { 0 };
    juce::uint32 audioChanges = 0;
    juce::String audioSetupSeen;
    bool muteInputSeen = false;
    Seen seen;
    bool pending = false;
    juce::uint32 firstUnsaved = 0, lastChange = 0, lastTick = 0;

    SessionLanguage language;
    FailedSaves settingsSaves, languageSaves;
    int tries = 0;
    bool quitting = false;

    JUCE_DECLARE_NON_COPYABLE (SessionSaver)
};
} // namespace slg4
