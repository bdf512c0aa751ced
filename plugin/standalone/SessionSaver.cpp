#include "SessionSaver.h"

#include "OutOfMemory.h"
#include "PluginProcessor.h"
#include "SettingsWriting.h"
#include "WhyUnwritable.h"

#include <algorithm>

namespace slg4
{
namespace
{
juce::String whyNotSaved (const juce::File& file, const juce::String& writeError)
{
    // The probe names what stands in the way (a file where the folder should be); the
    // write's own error is the fallback when the trouble has passed by then.
    auto why = whyUnwritable (file);
    if (why.isEmpty())
        why = writeError;
    return why.isEmpty() ? juce::String ("the reason is unknown") : why;
}
} // namespace

bool SessionSaver::Seen::operator== (const Seen& o) const
{
    return parameterChanges == o.parameterChanges && soundCounter == o.soundCounter && uiScale == o.uiScale
           && bounds == o.bounds && audioChanges == o.audioChanges;
}

SessionSaver::SessionSaver (juce::PropertiesFile& s, juce::ResizableWindow& w, std::function<juce::AudioProcessor*()> p,
                            SessionAudio a, Say sayLine, SessionLanguage l)
    : settings (s),
      window (w),
      currentProcessor (std::move (p)),
      audio (std::move (a)),
      say (sayLine ? std::move (sayLine) : Say (sayOnErrorOutput)),
      language (std::move (l))
{
    followProcessor();
    if (audio.devices != nullptr)
    {
        audioSetupSeen = audioSetupText();
        muteInputSeen = (bool) audio.muteInput.getValue();
        audio.devices->addChangeListener (this);
        audio.muteInput.addListener (this);
    }
    seen = look();
    pending = false; // what the window shows at the start is what the file holds
    startTimer (kTickMs);
}

SessionSaver::~SessionSaver()
{
    stopTimer();
    if (audio.devices != nullptr)
    {
        audio.muteInput.removeListener (this);
        audio.devices->removeChangeListener (this);
    }
    if (processor != nullptr && ! contentGone())
        processor->removeListener (this);
}

bool SessionSaver::contentGone() const { return contentShown != nullptr && content == nullptr; }

void SessionSaver::followProcessor()
{
    auto* shown = window.getContentComponent();
    const bool gone = contentGone();
    if (following && ! gone && shown == contentShown)
        return;
    // A content that went took the processor it showed with it: that one is deleted and
    // never touched again.
    if (processor != nullptr && ! gone)
        processor->removeListener (this);
    processor = currentProcessor ? currentProcessor() : nullptr;
    contentShown = shown;
    content = shown;
    following = true;
    if (processor != nullptr)
        processor->addListener (this);
    ++parameterChanges; // another processor: another sound
}

SessionSaver::Seen SessionSaver::look() const
{
    Seen now;
    now.parameterChanges = parameterChanges.load (std::memory_order_relaxed);
    if (auto* ours = dynamic_cast<SlingrevProcessor*> (processor))
    {
        now.soundCounter = ours->presetCounter.load (std::memory_order_relaxed);
        now.uiScale = ours->uiScale;
    }
    now.bounds = window.getBounds();
    now.audioChanges = audioChanges;
    return now;
}

juce::String SessionSaver::audioSetupText() const
{
    // As PropertySet::setValue stores an XmlElement.
    const auto xml = audio.devices->createStateXml();
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                          : juce::String();
}

void SessionSaver::noticeAudioSetup()
{
    auto text = audioSetupText();
    const bool mute = (bool) audio.muteInput.getValue();
    if (text == audioSetupSeen && mute == muteInputSeen)
        return;
    audioSetupSeen = std::move (text);
    muteInputSeen = mute;
    ++audioChanges;
}

bool SessionSaver::FailedSaves::failed (juce::uint32 nowMs)
{
    const bool first = ! failing;
    if (failing)
        retryMs = std::min (retryMs * 2, kLongestRetryMs);
    failing = true;
    lastTry = nowMs;
    return first;
}

bool SessionSaver::FailedSaves::succeeded()
{
    const bool wasFailing = failing;
    failing = false;
    retryMs = kFirstRetryMs;
    return wasFailing;
}

void SessionSaver::tick (juce::uint32 nowMs)
{
    lastTick = nowMs;
    retryLanguage (nowMs);
    followProcessor();
    const auto now = look();
    if (! (now == seen))
    {
        seen = now;
        if (! pending)
            firstUnsaved = nowMs;
        pending = true;
        lastChange = nowMs;
    }
    if (! pending)
        return;
    // While saves fail, new changes do not hurry the next try.
    const bool due = settingsSaves.failing ? settingsSaves.due (nowMs)
                                           : nowMs - lastChange >= (juce::uint32) kQuietMs
                                                 || nowMs - firstUnsaved >= (juce::uint32) kLongestWaitMs;
    if (due)
        save (nowMs);
}

bool SessionSaver::saveNow() { return save (lastTick); }

bool SessionSaver::saveAtQuit()
{
    quitting = true;
    const bool saved = saveNow();
    if (! language.waiting || ! language.save || ! language.waiting() || language.save())
        return saved;
    reportLost (language.file, {});
    return false;
}

void SessionSaver::store()
{
    // The same keys and forms as JUCE's standalone window and holder write when they close.
    if (processor != nullptr)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        settings.setValue ("filterState", state.toBase64Encoding());
    }
    settings.setValue ("windowX", window.getX());
    settings.setValue ("windowY", window.getY());
    if (audio.devices != nullptr)
    {
        const auto xml = audio.devices->createStateXml();
        settings.setValue ("audioSetup", xml.get());
        settings.setValue ("shouldMuteInput", (bool) audio.muteInput.getValue());
    }
}

bool SessionSaver::save (juce::uint32 nowMs)
{
    followProcessor();
    seen = look();
    // Memory that runs out while the session is stored or written (a large file, `ulimit
    // -v`) fails the save as a full disk does; the session goes on.
    bool stored = false;
    const auto written = savedUnlessOutOfMemory (
        [&]
        {
            store();
            stored = true;
            // Nothing new: what the file holds is current. Except at the quit: another
            // instance sharing the file may have saved its own session since, and the last
            // to quit is the session the next start finds.
            if (! settings.needsToBeSaved() && ! (quitting && settingsFileOf (settings) != juce::File()))
                return FileWriteResult {};
            ++tries;
            return writeSettingsFile (settings);
        });
    if (written.ok())
    {
        pending = false;
        if (settingsSaves.succeeded())
            say ("SLINGREV: the settings are saved to " + settingsFileOf (settings).getFullPathName() + " again");
        return true;
    }
    // Settings that could not take the session hold none of it to compare.
    if (quitting && stored && settingsFileHolds (settings))
    {
        // Nothing newer than what the file holds is lost.
        pending = false;
        say ("SLINGREV: the settings file " + settingsFileOf (settings).getFullPathName()
             + " could not be refreshed at the quit (" + whyNotSaved (settingsFileOf (settings), written.reason())
             + "); it already holds this session");
        return true;
    }
    pending = true;
    if (quitting)
        reportLost (settingsFileOf (settings), written.reason());
    else if (settingsSaves.failed (nowMs))
        reportFailure (settingsFileOf (settings), written.reason());
    return false;
}

void SessionSaver::retryLanguage (juce::uint32 nowMs)
{
    if (! language.waiting || ! language.save)
        return;
    const auto savedAgain = [this]
    {
        if (languageSaves.succeeded())
            say ("SLINGREV: the settings are saved to " + language.file.getFullPathName() + " again");
    };
    if (! language.waiting())
        return savedAgain(); // a later switch's own save went through
    if (languageSaves.failing && ! languageSaves.due (nowMs))
        return;
    // The switch's own save failing counts as the first failed try.
    if (languageSaves.failing && language.save())
        return savedAgain();
    if (languageSaves.failed (nowMs))
        reportFailure (language.file, {});
}

void SessionSaver::reportFailure (const juce::File& file, const juce::String& writeError)
{
    say ("SLINGREV: the settings cannot be saved to " + file.getFullPathName() + " (" + whyNotSaved (file, writeError)
         + "); the application tries again every few seconds");
}

void SessionSaver::reportLost (const juce::File& file, const juce::String& writeError)
{
    say ("SLINGREV: the settings could not be saved to " + file.getFullPathName() + " before the quit ("
         + whyNotSaved (file, writeError) + "); the changes since the last save are lost");
}

void SessionSaver::timerCallback() { tick (juce::Time::getMillisecondCounter()); }

void SessionSaver::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    parameterChanges.fetch_add (1, std::memory_order_relaxed);
}

void SessionSaver::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    parameterChanges.fetch_add (1, std::memory_order_relaxed);
}

void SessionSaver::changeListenerCallback (juce::ChangeBroadcaster*) { noticeAudioSetup(); }

void SessionSaver::valueChanged (juce::Value&) { noticeAudioSetup(); }
} // namespace slg4
