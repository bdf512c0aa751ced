#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "EditorTestKit.h"
#include "FakeAudioDevices.h"
#include "ParamIds.h"
#include "SessionSaver.h"
#include "SettingsInBackground.h"
#include "SettingsWriting.h"
#include "TrialProgram.h"
#include "SmallTmpfs.h"
#include "TestFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

// The standalone window's settings kept on disk while the application runs: the sound,
// the window's place and the audio setup reach the file shortly after the player's last
// change, nothing is written while nothing changes, and a save that fails is tried again
// until it works, said once on the error output.
namespace
{
class SessionSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (temporary.get().isDirectory());
        // The window owns its content and deletes it, as JUCE's standalone window does.
        window.setContentOwned (new juce::Component(), false);
        window.setBounds (100, 80, 600, 400);
        startSaver (temporary.get().getChildFile ("SLINGREV.settings"));
    }

    void TearDown() override
    {
        saver = nullptr;
        window.clearContentComponent();
        settings = nullptr;
    }

    // A saver of the settings file `at` (with the audio setup given), its error output
    // caught in `said`.
    void startSaver (const juce::File& at, slg4::SessionAudio audio = {}, slg4::SessionLanguage sessionLanguage = {})
    {
        saver = nullptr;
        file = at;
        // As the application opens them: JUCE never saves them itself.
        settings = std::make_unique<juce::PropertiesFile> (file, slg4::withoutJuceSaving ({}));
        saver = std::make_unique<slg4::SessionSaver> (
            *settings, window, [this] { return processor.get(); }, std::move (audio),
            [this] (const juce::String& line) { said.push_back (line); }, std::move (sessionLanguage));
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

    // JUCE's "Reset to default state", step by step: the window deletes its content, the
    // processor goes, the settings forget the sound, then a new processor and a new
    // content come.
    void resetToDefaultState (const std::function<juce::Component*()>& makeContent)
    {
        window.clearContentComponent();
        processor = nullptr;
        settings->removeValue ("filterState");
        processor = std::make_unique<SlingrevProcessor>();
        window.setContentOwned (makeContent(), false);
    }

    const LanguageScope language;
    TestFolder temporary { "slingrev-session-" };
    juce::File file;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<SlingrevProcessor> processor = std::make_unique<SlingrevProcessor>();
    juce::DocumentWindow window { "SLINGREV", juce::Colours::black, 0, false };
    std::vector<juce::String> said;
    std::unique_ptr<slg4::SessionSaver> saver;
};

// A content that an allocator places where the previous one of its kind was.
struct ContentAtOneAddress final : juce::Component
{
    static void* operator new (size_t size)
    {
        jassert (size <= sizeof (slot));
        juce::ignoreUnused (size);
        return slot;
    }
    static void operator delete (void*) {}
    alignas (std::max_align_t) static inline unsigned char slot[sizeof (juce::Component) + 64] {};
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
    struct Case
    {
        const char* name;
        std::function<juce::Component*()> makeContent;
    };
    const Case cases[] = {
        { "a new content elsewhere", [] { return new juce::Component(); } },
        { "a new content where the old one was", [] { return new ContentAtOneAddress(); } },
    };
    juce::uint32 t = 1000;
    for (const auto& c : cases)
    {
        window.setContentOwned (c.makeContent(), false);
        processor->setParam (slg4::pid::cutoff, 700.0f);
        ticks (t, t + 1000);
        auto stored = storedSound();
        ASSERT_NE (stored, nullptr) << c.name;
        ASSERT_EQ (cutoff (*stored), cutoff (*processor)) << c.name;

        const auto* before = window.getContentComponent();
        resetToDefaultState (c.makeContent);
        if (dynamic_cast<ContentAtOneAddress*> (window.getContentComponent()) != nullptr)
            ASSERT_EQ (window.getContentComponent(), before);
        ticks (t + 2000, t + 3000);
        stored = storedSound();
        ASSERT_NE (stored, nullptr) << c.name;
        EXPECT_EQ (cutoff (*stored), cutoff (*processor)) << c.name << ": the new processor's sound is not stored";

        // The new processor's changes are heard.
        processor->setParam (slg4::pid::cutoff, 900.0f);
        ticks (t + 4000, t + 5000);
        stored = storedSound();
        ASSERT_NE (stored, nullptr) << c.name;
        EXPECT_EQ (cutoff (*stored), cutoff (*processor)) << c.name;
        t += 10000;
    }
}

TEST_F (SessionSaverTest, AFailedSaveIsTriedAgainUntilTheFileCanBeWrittenAndSaidOnce)
{
    // A file where the settings' folder should be: no save can make the folder.
    const auto folder = temporary.get().getChildFile ("config");
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    startSaver (folder.getChildFile ("SLINGREV.settings"));

    // A minute of failing saves, the knob turned now and then, the last turn long before
    // the folder can be made: it must not be forgotten meanwhile.
    constexpr juce::uint32 kFailingFrom = 1000, kFailingTo = 61000;
    float value = 500.0f;
    for (juce::uint32 t = kFailingFrom; t <= kFailingTo; t += slg4::SessionSaver::kTickMs)
    {
        if (t % 3000 == 1000 && t < kFailingTo - 20000)
            processor->setParam (slg4::pid::cutoff, value += 10.0f);
        saver->tick (t);
    }
    EXPECT_FALSE (file.exists());
    // One try at first, then at most one a longest retry apart, after a few shorter waits.
    const int most = (int) ((kFailingTo - kFailingFrom) / slg4::SessionSaver::kLongestRetryMs) + 6;
    EXPECT_LE (saver->writesTried(), most) << "tried too often";
    EXPECT_GE (saver->writesTried(), most / 2) << "gave up trying";
    ASSERT_EQ (said.size(), 1u) << "said more than once (or never) while the saves fail";
    EXPECT_TRUE (said[0].startsWith ("SLINGREV: ")) << said[0];
    EXPECT_TRUE (said[0].contains (file.getFullPathName())) << said[0];
    EXPECT_TRUE (said[0].contains (std::strerror (ENOTDIR))) << said[0];
    EXPECT_TRUE (said[0].contains (folder.getFullPathName())) << said[0];

    // The folder can be made again: the last value reaches the file within a longest
    // retry (and the tick that notices it), and that is said once.
    ASSERT_TRUE (folder.deleteFile());
    constexpr juce::uint32 kRecovered = kFailingTo + 100;
    juce::uint32 savedAt = 0;
    for (juce::uint32 t = kRecovered; t <= kRecovered + 20000 && savedAt == 0; t += slg4::SessionSaver::kTickMs)
    {
        saver->tick (t);
        auto stored = file.existsAsFile() ? storedSound() : nullptr;
        if (stored != nullptr && cutoff (*stored) == cutoff (*processor))
            savedAt = t;
    }
    ASSERT_NE (savedAt, 0u) << "the change never reached the file";
    EXPECT_LE (savedAt - kRecovered,
               (juce::uint32) (slg4::SessionSaver::kLongestRetryMs + slg4::SessionSaver::kTickMs));
    ASSERT_EQ (said.size(), 2u);
    EXPECT_TRUE (said[1].startsWith ("SLINGREV: ")) << said[1];
    EXPECT_TRUE (said[1].contains (file.getFullPathName())) << said[1];
    EXPECT_TRUE (said[1].contains ("again")) << said[1];

    // Saved: nothing more is tried while nothing changes.
    const int tried = saver->writesTried();
    ticks (savedAt + 250, savedAt + 20000);
    EXPECT_EQ (saver->writesTried(), tried);
    EXPECT_EQ (said.size(), 2u);
}

// A settings name in a loop of links: every save fails with the system's reason, said
// once and tried again, the quit says the changes are lost, and the links stay.
TEST_F (SessionSaverTest, ALoopOfLinksIsAFailedSaveThatIsSaidAndLeavesTheLinks)
{
    const auto loopA = temporary.get().getChildFile ("loopA"), loopB = temporary.get().getChildFile ("loopB");
    ASSERT_EQ (::symlink ("loopA", loopB.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loopB", loopA.getFullPathName().toRawUTF8()), 0);
    const auto name = temporary.get().getChildFile ("SLINGREV.settings");
    ASSERT_EQ (::symlink ("loopA", name.getFullPathName().toRawUTF8()), 0);
    startSaver (name);

    processor->setParam (slg4::pid::cutoff, 777.0f);
    ticks (1000, 20000);
    EXPECT_GE (saver->writesTried(), 2) << "never tried again";
    ASSERT_EQ (said.size(), 1u);
    EXPECT_TRUE (said[0].contains (std::strerror (ELOOP))) << said[0];

    EXPECT_FALSE (saver->saveAtQuit());
    ASSERT_EQ (said.size(), 2u);
    EXPECT_TRUE (said[1].contains ("are lost")) << said[1];
    for (const auto& link : { name, loopA, loopB })
        EXPECT_TRUE (link.isSymbolicLink()) << link.getFullPathName();
    EXPECT_EQ (temporary.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

// A disk with one page left takes the first part of a save and then refuses the rest: the
// file must stay as it was, never cut, and the change arrives once there is room.
TEST_F (SessionSaverTest, ANearlyFullDiskNeverCutsTheFileAndTheChangeArrivesWithRoom)
{
    SmallTmpfs disk (64);
    if (! disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    startSaver (disk.root().getChildFile ("SLINGREV.settings"));
    settings->setValue ("marker", juce::String::repeatedString ("PLAYER", 600)); // a file of several pages
    ASSERT_TRUE (saver->saveNow());
    const auto before = file.loadFileAsString();
    ASSERT_GT (before.getNumBytesAsUTF8(), (size_t) 4096);
    disk.fillLeaving (4096);

    processor->setParam (slg4::pid::cutoff, 777.0f);
    ticks (1000, 10000);
    EXPECT_EQ (file.loadFileAsString(), before) << "the file was cut or changed by a failed save";
    EXPECT_EQ (disk.root().getNumberOfChildFiles (juce::File::findFiles), 2) << "a temporary file was left";
    ASSERT_EQ (said.size(), 1u);
    EXPECT_TRUE (said[0].contains (std::strerror (ENOSPC))) << said[0];

    disk.makeRoom();
    ticks (10250, 15000);
    auto stored = storedSound();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (cutoff (*stored), cutoff (*processor));
    EXPECT_EQ (onDisk()->getValue ("marker"), settings->getValue ("marker"));
    EXPECT_EQ (said.size(), 2u);
}

// The language switch writes its file itself; when that failed, the saver tries it again
// on the same back-off, and says so once, and once more when it is saved.
TEST_F (SessionSaverTest, ALanguageSwitchWhoseSaveFailedIsTriedAgain)
{
    bool waiting = false, writable = false;
    int tried = 0;
    const auto languageFile = temporary.get().getChildFile ("Krumelstad").getChildFile ("GJUTERIBODEN.settings");
    startSaver (file, {},
                slg4::SessionLanguage { languageFile, [&] { return waiting; },
                                        [&]
                                        {
                                            ++tried;
                                            waiting = ! writable;
                                            return writable;
                                        } });
    ticks (1000, 5000);
    EXPECT_EQ (tried, 0) << "nothing waits, nothing is tried";
    EXPECT_TRUE (said.empty());

    waiting = true; // the switch's own save failed
    ticks (5250, 65000);
    ASSERT_EQ (said.size(), 1u);
    EXPECT_TRUE (said[0].contains (languageFile.getFullPathName())) << said[0];
    EXPECT_LE (tried, 60000 / slg4::SessionSaver::kLongestRetryMs + 6) << "tried too often";
    EXPECT_GE (tried, 60000 / slg4::SessionSaver::kLongestRetryMs / 2) << "gave up trying";

    writable = true;
    const int before = tried;
    ticks (65250, 65000 + slg4::SessionSaver::kLongestRetryMs + slg4::SessionSaver::kTickMs);
    EXPECT_FALSE (waiting) << "the choice never reached its file";
    EXPECT_EQ (tried, before + 1);
    ASSERT_EQ (said.size(), 2u);
    EXPECT_TRUE (said[1].contains ("again")) << said[1];
}

TEST_F (SessionSaverTest, TheLastSaveAtQuitSaysWhenItFails)
{
    const auto folder = temporary.get().getChildFile ("config");
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    startSaver (folder.getChildFile ("SLINGREV.settings"));
    processor->setParam (slg4::pid::cutoff, 640.0f);
    saver->tick (1000);

    EXPECT_FALSE (saver->saveNow());
    ASSERT_EQ (said.size(), 1u);
    EXPECT_TRUE (said[0].contains (file.getFullPathName())) << said[0];

    ASSERT_TRUE (folder.deleteFile());
    EXPECT_TRUE (saver->saveNow());
    auto stored = storedSound();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (cutoff (*stored), cutoff (*processor));
}

TEST_F (SessionSaverTest, TheAudioSetupReachesTheFileAsTheSoundDoes)
{
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<fake::DeviceType>());
    ASSERT_EQ (devices.initialise (0, 2, nullptr, true), "");
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    juce::Value muteInput (true);
    startSaver (file, { &devices, muteInput });

    // The device manager's own messages from its start store nothing.
    kit::pump (50);
    ticks (1000, 5000);
    EXPECT_FALSE (file.exists());

    const auto change = [&devices] (const std::function<void (juce::AudioDeviceManager::AudioDeviceSetup&)>& edit)
    {
        auto setup = devices.getAudioDeviceSetup();
        edit (setup);
        return devices.setAudioDeviceSetup (setup, true); // as the audio settings dialog does
    };
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        { "the buffer size", [&] { EXPECT_EQ (change ([] (auto& s) { s.bufferSize = 256; }), ""); } },
        { "the sample rate", [&] { EXPECT_EQ (change ([] (auto& s) { s.sampleRate = 96000.0; }), ""); } },
        { "the output device", [&] { EXPECT_EQ (change ([] (auto& s) { s.outputDeviceName = "Fake Out 2"; }), ""); } },
        { "muting the input", [&] { muteInput = false; } },
    };
    juce::uint32 t = 10000;
    for (const auto& c : cases)
    {
        c.make();
        kit::pump (50); // the change messages arrive
        ticks (t, t + 1000);
        const auto stored = onDisk();
        const auto xml = stored->getXmlValue ("audioSetup");
        ASSERT_NE (xml, nullptr) << c.name << ": no audio setup a second after the change";
        EXPECT_TRUE (xml->isEquivalentTo (devices.createStateXml().get(), false)) << c.name;
        EXPECT_EQ (stored->getBoolValue ("shouldMuteInput", true), (bool) muteInput.getValue()) << c.name;
        t += 5000;
    }

    // Read back as JUCE's standalone holder does at its start: the same setup.
    juce::AudioDeviceManager restarted;
    restarted.addAudioDeviceType (std::make_unique<fake::DeviceType>());
    const auto stored = onDisk()->getXmlValue ("audioSetup");
    ASSERT_EQ (restarted.initialise (0, 2, stored.get(), true), "");
    const auto setup = restarted.getAudioDeviceSetup();
    EXPECT_EQ (setup.outputDeviceName, "Fake Out 2");
    EXPECT_EQ (setup.bufferSize, 256);
    EXPECT_EQ (setup.sampleRate, 96000.0);
    saver = nullptr;
}

// A quit while the saves fail (a full disk) loses the changes since the last save: that is
// said at the quit, once, with the file and the reason, even when the failure was said before.
TEST_F (SessionSaverTest, AQuitWhileSavesFailSaysOnceWhatIsLost)
{
    const auto folder = temporary.get().getChildFile ("config");
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    startSaver (folder.getChildFile ("SLINGREV.settings"));
    processor->setParam (slg4::pid::cutoff, 640.0f);
    ticks (1000, 5000);
    ASSERT_EQ (said.size(), 1u);

    EXPECT_FALSE (saver->saveAtQuit());
    ASSERT_EQ (said.size(), 2u);
    EXPECT_TRUE (said[1].contains (file.getFullPathName())) << said[1];
    EXPECT_TRUE (said[1].contains (std::strerror (ENOTDIR))) << said[1];
    EXPECT_TRUE (said[1].contains ("lost")) << said[1];
}

// Memory that runs short while the session is stored (the sound's state block) or written
// (settings too large for their text): the session goes on, the failure is said once with
// the system's word, the save is tried again on the usual back-off until memory is back,
// and what memory cannot take by the quit is said to be lost.
TEST_F (SessionSaverTest, ASaveThatRunsOutOfMemoryIsSaidOnceTriedAgainAndLostAtTheQuit)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto soundTextSize = (size_t) state.toBase64Encoding().length();
    struct Case
    {
        const char* name;
        bool largeSettings;
        size_t largestBlock; // the largest allocation memory still gives
    };
    const Case cases[] = {
        { "settings too large", true, 1 << 20 },
        { "the sound's state", false, soundTextSize / 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startSaver (temporary.get().getChildFile (juce::String (c.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz")
                                                  + ".settings"));
        said.clear();
        if (c.largeSettings)
            settings->setValue ("lastStateFile", juce::String::repeatedString ("0123456789abcdef", 1 << 18)); // 4 MiB
        processor->setParam (slg4::pid::cutoff, 640.0f);
        {
            const slg4test::ScopedAllocationRefusal shortOfMemory (c.largestBlock);
            ticks (1000, 21000);
        }
        EXPECT_FALSE (file.exists());
        ASSERT_EQ (said.size(), 1u);
        EXPECT_TRUE (said[0].contains (file.getFullPathName())) << said[0];
        EXPECT_TRUE (said[0].contains (std::strerror (ENOMEM))) << said[0];
        EXPECT_TRUE (said[0].contains ("tries again")) << said[0];

        // Memory is back: the next try saves the session, and says so.
        ticks (21250, 21000 + slg4::SessionSaver::kLongestRetryMs + slg4::SessionSaver::kTickMs);
        const auto stored = storedSound();
        ASSERT_NE (stored, nullptr) << "the session never reached the file";
        EXPECT_NEAR (cutoff (*stored), 640.0f, 0.01f);
        ASSERT_EQ (said.size(), 2u);
        EXPECT_TRUE (said[1].contains ("again")) << said[1];

        // A change that memory cannot take by the quit is lost, and that is said.
        processor->setParam (slg4::pid::cutoff, 2200.0f);
        bool savedAtQuit = true;
        {
            const slg4test::ScopedAllocationRefusal shortOfMemory (c.largestBlock);
            savedAtQuit = saver->saveAtQuit();
        }
        EXPECT_FALSE (savedAtQuit);
        ASSERT_EQ (said.size(), 3u);
        EXPECT_TRUE (said[2].contains (file.getFullPathName())) << said[2];
        EXPECT_TRUE (said[2].contains (std::strerror (ENOMEM))) << said[2];
        EXPECT_TRUE (said[2].contains ("lost")) << said[2];
        const auto kept = storedSound();
        ASSERT_NE (kept, nullptr) << "the quit's failed save harmed the file";
        EXPECT_NEAR (cutoff (*kept), 640.0f, 0.01f);
    }
}

TEST_F (SessionSaverTest, AQuitWithALanguageChoiceUnsavedSaysItIsLost)
{
    const auto languageFile = temporary.get().getChildFile ("Krumelstad").getChildFile ("GJUTERIBODEN.settings");
    startSaver (file, {}, slg4::SessionLanguage { languageFile, [] { return true; }, [] { return false; } });
    processor->setParam (slg4::pid::cutoff, 640.0f);

    EXPECT_FALSE (saver->saveAtQuit());
    EXPECT_NE (storedSound(), nullptr) << "the sound's own file was writable";
    ASSERT_EQ (said.size(), 1u);
    EXPECT_TRUE (said[0].contains (languageFile.getFullPathName())) << said[0];
    EXPECT_TRUE (said[0].contains ("lost")) << said[0];
}

// The quit as the application makes it, with a language switch queued for its save while
// no thread can be made for it: the quit saves the choice itself, and whatever the quit
// has not saved (the work never run, a trial that cannot judge the file) is said to be
// lost, never reported as saved.
TEST_F (SessionSaverTest, AQuitWithoutAWorkerThreadSavesTheLanguageChoiceOrSaysItIsLost)
{
    const struct
    {
        const char* name;
        bool backgroundWorkFinished, trialJudges;
        bool saved;
    } cases[] = {
        { "the quit's own run of the save", true, true, true },
        { "the save never run", false, true, false },
        { "a trial that cannot judge the file", true, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        said.clear();
        const auto languageFile = sprak::test::sprakFranAnnanProgram();
        startSaver (file, {},
                    slg4::SessionLanguage { languageFile, sprak::sprakVantarPaSparning,
                                            [] { return sprak::sparaSprak (sprak::engelska()); } });
        {
            const LanguageScope english (true);
            WorkerThreadsFail threads;
            if (! c.trialJudges)
                slg4::useSettingsTrialProgram (temporary.get().getChildFile ("no-such-program"));
            EXPECT_FALSE (sprak::sparaSprak (true)) << "saved on the message thread";
            if (c.backgroundWorkFinished)
                slg4::finishBackgroundWork();

            EXPECT_EQ (saver->saveAtQuit(), c.saved);
            EXPECT_EQ (sprak::test::sparatSprak (languageFile) == "en", c.saved);
            EXPECT_EQ (said.size(), c.saved ? 0u : 1u);
            for (const auto& line : said)
            {
                EXPECT_TRUE (line.contains (languageFile.getFullPathName())) << line;
                EXPECT_TRUE (line.contains ("lost")) << line;
            }
            slg4::useSettingsTrialProgram (juce::File (SLINGREV_TEST_SETTINGS_TRIAL));
        }
        // Later tests find no choice waiting.
        sprak::sparaSprak (false);
        slg4::finishBackgroundWork();
        EXPECT_FALSE (sprak::sprakVantarPaSparning());
        languageFile.deleteFile();
    }
}

// Two instances share one settings file: the one that quits last leaves its session in
// it, even when nothing changed in it since its own last save.
TEST_F (SessionSaverTest, TheQuitWritesTheSessionOverAnotherInstancesSave)
{
    startSaver (file);
    processor->setParam (slg4::pid::cutoff, 640.0f);
    ticks (1000, 5000);
    ASSERT_TRUE (file.loadFileAsString().contains ("filterState"));

    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"windowX\" val=\"7\"/></PROPERTIES>"));
    EXPECT_TRUE (saver->saveAtQuit());
    auto s = storedSound();
    ASSERT_NE (s, nullptr);
    EXPECT_NEAR (cutoff (*s), 640.0f, 0.01f);
}

// A quit whose write fails on a full disk loses only what the file does not hold yet: with
// nothing changed since the last save it says nothing is lost and reports the session kept;
// a change made since, or another instance's save over the file, is said to be lost.
TEST_F (SessionSaverTest, AQuitWhoseWriteFailsSaysLostOnlyWhenTheFileLacksTheSession)
{
    struct Case
    {
        const char* name;
        std::function<void()> sinceTheLastSave;
        bool lost;
    };
    const Case cases[] = {
        { "nothing changed", [] {}, false },
        { "a knob turned", [this] { processor->setParam (slg4::pid::cutoff, 2200.0f); }, true },
        { "another instance saved its own session",
          [this]
          { ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"windowX\" val=\"7\"/></PROPERTIES>")); },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SmallTmpfs disk (64);
        if (! disk.mounted())
            GTEST_SKIP() << "mounting a small file system needs root";
        startSaver (disk.root().getChildFile ("SLINGREV.settings"));
        processor->setParam (slg4::pid::cutoff, 640.0f);
        ticks (1000, 5000);
        ASSERT_TRUE (storedSound() != nullptr) << "the session never reached the file";
        said.clear();

        c.sinceTheLastSave();
        ticks (5250, 5250); // seen, not yet saved
        disk.fillLeaving (0);
        EXPECT_EQ (saver->saveAtQuit(), ! c.lost);
        const bool saidLost =
            std::any_of (said.begin(), said.end(), [] (const auto& line) { return line.contains ("lost"); });
        EXPECT_EQ (saidLost, c.lost) << (said.empty() ? juce::String ("(nothing said)") : said.back());
        saver = nullptr;
    }
}
