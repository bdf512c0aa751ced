/*
 * Keeps the window's session on disk by polling rather than reacting: the constructor starts
 * listening to the current processor, records a first look as already saved and starts the timer.
 * Each tick re-follows the processor, compares a fresh look with the last one and saves once
 * changes pause or have gone on long enough. The listener callbacks only bump an atomic counter,
 * so they can run on any thread.
 */
#include "SessionSaver.h"

#include "PluginProcessor.h"

namespace slg4
{
bool SessionSaver::Seen::operator== (const Seen& o) const
{
    return parameterChanges == o.parameterChanges && soundCounter == o.soundCounter && uiScale == o.uiScale
           && bounds == o.bounds;
}

SessionSaver::SessionSaver (juce::PropertiesFile& s, juce::ResizableWindow& w, std::function<juce::AudioProcessor*()> p)
    : settings (s),
      window (w),
      currentProcessor (std::move (p))
{
    followProcessor();
    seen = look();
    pending = false; // what the window shows at the start is what the file holds
    startTimer (kTickMs);
}

SessionSaver::~SessionSaver()
{
    stopTimer();
    // A deleted content means its processor is deleted too, so the listener is removed only while
    // the content still lives.
    if (processor != nullptr && ! contentGone())
        processor->removeListener (this);
}

bool SessionSaver::contentGone() const { return contentShown != nullptr && content == nullptr; }

void SessionSaver::followProcessor()
{
    auto* shown = window.getContentComponent();
    const bool gone = contentGone();
    // The same content still shown means the same processor, so nothing needs re-following.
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
    // Moving the counter makes the next look differ, so a replaced processor's sound is saved soon
    // after.
    ++parameterChanges; // another processor: another sound
}

SessionSaver::Seen SessionSaver::look() const
{
    Seen now;
    now.parameterChanges = parameterChanges.load (std::memory_order_relaxed);
    // Only this plugin's processor has a sound counter and scale; any other leaves both at zero.
    if (auto* ours = dynamic_cast<SlingrevProcessor*> (processor))
    {
        now.soundCounter = ours->presetCounter.load (std::memory_order_relaxed);
        now.uiScale = ours->uiScale;
    }
    now.bounds = window.getBounds();
    return now;
}

void SessionSaver::tick (juce::uint32 nowMs)
{
    followProcessor();
    const auto now = look();
    if (! (now == seen))
    {
        seen = now;
        // Set only on the first change since a save. With a change every 200 ms from 0 ms, quiet
        // never comes, and the save happens at 1000 ms.
        if (! pending)
            firstUnsaved = nowMs;
        pending = true;
        lastChange = nowMs;
    }
    // Unsigned differences stay correct when the millisecond counter wraps.
    if (pending
        && (nowMs - lastChange >= (juce::uint32) kQuietMs || nowMs - firstUnsaved >= (juce::uint32) kLongestWaitMs))
        saveNow();
}

void SessionSaver::saveNow()
{
    followProcessor();
    pending = false;
    // Taking a fresh look here keeps the save itself from counting as a new change.
    seen = look();
    // The same keys and forms as JUCE's standalone window writes when it closes.
    if (processor != nullptr)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        settings.setValue ("filterState", state.toBase64Encoding());
    }
    settings.setValue ("windowX", window.getX());
    settings.setValue ("windowY", window.getY());
    settings.saveIfNeeded();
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
} // namespace slg4
