#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "ParamIds.h"
#include "SessionSaver.h"
#include "TestFolder.h"

#include <functional>

#include <unistd.h>

// The standalone window's settings kept on disk while the application runs: the sound
// and the window's place reach the file shortly after the player's last change, and
// nothing is written while nothing changes.
namespace
{
class SessionSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (temporary.get().isDirectory());
        file = temporary.get().getChildFile ("SLINGREV.settings");
        settings = std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
        window.setContentNonOwned (&content, false);
        window.setBounds (100, 80, 600, 400);
        saver = std::make_unique<slg4::SessionSaver> (*settings, window, [this] { return processor.get(); });
    }

    void TearDown() override
    {
        saver = nullptr;
        window.clearContentComponent();
        settings = nullptr;
    }

    // The ticks from `from` to `to`, as the timer makes them.
    void ticks (juce::uint32 from, juce::uint32 to)
    {
        for (auto t = from; t <= to; t += slg4::SessionSaver::kTickMs)
            saver->tick (t);
    }

    // What the file on disk holds now.
    std::unique_ptr<juce::PropertiesFile> onDisk() const
    {
        return std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
    }

    // The sound stored on disk, restored into a fresh processor.
    std::unique_ptr<SlingrevProcessor> storedSound() const
    {
        juce::MemoryBlock data;
        if (! data.fromBase64Encoding (onDisk()->getValue ("filterState")) || data.getSize() == 0)
            return nullptr;
        auto restored = std::make_unique<SlingrevProcessor>();
        restored->setStateInformation (data.getData(), (int) data.getSize());
        return restored;
    }

    float cutoff (SlingrevProcessor& p) const { return p.apvts.getRawParameterValue (slg4::pid::cutoff)->load(); }

    const LanguageScope language;
    TestFolder temporary { "slingrev-session-" };
    juce::File file;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<SlingrevProcessor> processor = std::make_unique<SlingrevProcessor>();
    juce::Component content;
    juce::DocumentWindow window { "SLINGREV", juce::Colours::black, 0, false };
    std::unique_ptr<slg4::SessionSaver> saver;
};
} // namespace

TEST_F (SessionSaverTest, EachChangeReachesTheFileWithinASecondAndNoChangeWritesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::function<bool()> onDisk;
    };
    const Case cases[] = {
        { "a knob", [this] { processor->setParam (slg4::pid::cutoff, 555.0f); },
          [this]
          {
              auto s = storedSound();
              return s != nullptr && cutoff (*s) == 555.0f;
          } },
        { "a factory sound", [this] { processor->applyFactory (5); },
          [this]
          {
              auto s = storedSound();
              return s != nullptr && s->presetIndex == 5;
          } },
        { "the window moved", [this] { window.setTopLeftPosition (321, 123); },
          [this] { return onDisk()->getIntValue ("windowX") == 321 && onDisk()->getIntValue ("windowY") == 123; } },
        { "the editor's scale", [this] { processor->uiScale = 0.7f; },
          [this]
          {
              auto s = storedSound();
              return s != nullptr && s->uiScale == 0.7f;
          } },
    };
    // Nothing is written while nothing changes.
    ticks (1000, 20000);
    EXPECT_FALSE (file.exists());

    juce::uint32 t = 30000;
    for (const auto& c : cases)
    {
        c.change();
        saver->tick (t);
        EXPECT_FALSE (c.onDisk()) << c.name << ": written at the first tick, before the player stopped";
        ticks (t + slg4::SessionSaver::kTickMs, t + 1000);
        EXPECT_TRUE (c.onDisk()) << c.name << ": not on disk a second after the change";
        t += 5000;
    }
}

TEST_F (SessionSaverTest, OngoingChangesAreSavedEverySecond)
{
    // A knob turned for five seconds, a step every 100 ms: each second's value is on disk
    // at the latest a second later.
    float value = 400.0f;
    juce::uint32 lastSavedAt = 1000;
    for (juce::uint32 t = 1000; t <= 6000; t += 250)
    {
        for (int step = 0; step < 2; ++step)
            processor->setParam (slg4::pid::cutoff, value += 10.0f);
        saver->tick (t);
        auto stored = storedSound();
        if (stored != nullptr && cutoff (*stored) == cutoff (*processor))
            lastSavedAt = t;
        EXPECT_LE (t - lastSavedAt, 1000u) << "at " << t;
    }
}

TEST_F (SessionSaverTest, AProcessorReplacedWithTheWindowsContentIsFollowed)
{
    // As JUCE's "Reset to default state" does: the content goes, then the processor,
    // and both come anew.
    processor->setParam (slg4::pid::cutoff, 700.0f);
    ticks (1000, 2000);
    window.clearContentComponent();
    processor = nullptr;
    processor = std::make_unique<SlingrevProcessor>();
    juce::Component newContent;
    window.setContentNonOwned (&newContent, false);
    ticks (3000, 4000);
    auto stored = storedSound();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (cutoff (*stored), cutoff (*processor));

    // The new processor's changes are heard.
    processor->setParam (slg4::pid::cutoff, 900.0f);
    ticks (5000, 6000);
    stored = storedSound();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (cutoff (*stored), 900.0f);
    saver = nullptr;
    window.clearContentComponent();
}
