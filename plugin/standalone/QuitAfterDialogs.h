#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One quit at a time, after the dialogs. A quit asked for while a modal dialog is open
// closes every dialog and asks again a moment later, so that each dialog's own ending runs
// before the window goes (a state dialog's, an audio settings dialog's). A request while
// that retry is pending joins it. The retry is this object's own timer: one still pending
// when the application ends goes with it.
namespace slg4
{
class QuitAfterDialogs final : private juce::Timer
{
public:
    static constexpr int kRetryMs = 100;

    // `quitNow` ends the application; called on the message thread, once no dialog is open.
    explicit QuitAfterDialogs (std::function<void()> quitNow)
        : quit (std::move (quitNow))
    {
    }
    ~QuitAfterDialogs() override { stopTimer(); }

    // Message thread.
    void request()
    {
        if (isTimerRunning())
            return;
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            startTimer (kRetryMs);
        else if (quit)
            quit();
    }

    bool pending() const { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();
        request();
    }

    std::function<void()> quit;

    JUCE_DECLARE_NON_COPYABLE (QuitAfterDialogs)
};
} // namespace slg4
