// The language switch: the click's order of steps, the posted rebuild, the stored value.
#include "EditorTestKit.h"
#include "LanguageButton.h"
#include "LanguageTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sprak::test;

namespace
{
// Points the process's settings file at a fresh temporary folder for one test.
class SettingsInTempFolder
{
public:
    // The settings file's path inside the temporary folder; the first test asserts that
    // sprak::installningsFil() yields the same path, so the config variable below is what moves
    // it.
    juce::File fil() const { return rot.get().getChildFile ("Krumelstad/GJUTERIBODEN.settings"); }

private:
    TestFolder rot { "slingrev-vaxla-" };
    // Declared after rot, so the folder exists when its path is read here; members are destroyed
    // in reverse order, so the variable is restored before the folder is removed.
    ScopedEnvironment config { "XDG_CONFIG_HOME", rot.get().getFullPathName() };
};

// Stands in for the editor: records every rebuild and the language it ran in.
struct ProvEditor : juce::Component
{
    // Reads the language when the rebuild runs, not when it was posted, which is what lets the
    // tests tell a click's language from a later rebuild's.
    void byggPanel() { byggen.push_back (sprak::engelska()); }
    std::vector<bool> byggen;
};

class LanguageSwitch : public ::testing::Test
{
protected:
    void klicka() { klick(); }

    LanguageScope flaggor;
    SettingsInTempFolder installningar;
    ProvEditor editor;
    // Initialised after editor by declaration order, so the handler is made from a constructed
    // editor; flaggor, declared first, is destroyed last and restores the flags after everything
    // else.
    std::function<void()> klick = sprak::klickHandlare (editor);
};

TEST_F (LanguageSwitch, ClickFlipsWritesAtOnceThenRebuildsLater)
{
    ASSERT_EQ (installningar.fil(), sprak::installningsFil());
    ASSERT_TRUE (sprak::sparaSprak (true));
    sprak::laddaSprak();
    ASSERT_TRUE (sprak::engelska());

    // Starting from English with "en" stored, one click flips to Swedish and writes "sv" straight
    // away, while the rebuild waits for the message loop.
    klicka();
    // During the click: flags and file follow, the content is not touched yet.
    EXPECT_FALSE (sprak::engelska());
    EXPECT_TRUE (sprak::laddat());
    EXPECT_EQ (sprak::lasSprak(), "sv");
    EXPECT_TRUE (editor.byggen.empty());

    kit::pump (30);
    EXPECT_EQ (editor.byggen, std::vector<bool> { false });

    klicka();
    EXPECT_EQ (sprak::lasSprak(), "en");
    kit::pump (30);
    EXPECT_EQ (editor.byggen, (std::vector<bool> { false, true }));
}

TEST_F (LanguageSwitch, TwoClicksBeforeARebuildWriteTwiceAndRebuildTwice)
{
    flaggor.svenska();
    klicka();
    EXPECT_EQ (sprak::lasSprak(), "en");
    // After the second click the flags are Swedish again, so both queued rebuilds will record
    // false.
    klicka();
    EXPECT_EQ (sprak::lasSprak(), "sv");
    EXPECT_FALSE (sprak::engelska());
    EXPECT_TRUE (editor.byggen.empty());

    kit::pump (30);
    // Each posted rebuild builds in the language active when it runs.
    EXPECT_EQ (editor.byggen, (std::vector<bool> { false, false }));
}

TEST_F (LanguageSwitch, EditorClosedBeforeItsRebuildIsLeftAlone)
{
    flaggor.svenska();
    auto kort = std::make_unique<ProvEditor>();
    auto kortKlick = sprak::klickHandlare (*kort);
    kortKlick();
    kortKlick();
    kortKlick();
    // Three clicks from Swedish leave English chosen and "en" stored; the editor this handler was
    // made for is deleted while its rebuilds are still queued.
    kort.reset();

    kit::pump (30); // the rebuilds find no editor; under the sanitizers nothing is touched
    EXPECT_TRUE (sprak::engelska());
    EXPECT_EQ (sprak::lasSprak(), "en");
    EXPECT_TRUE (editor.byggen.empty());
}

struct StartFall
{
    const char* lagrat; // nullptr: nothing stored
    const char* lang;
    bool engelsktVidStart;
};

TEST_F (LanguageSwitch, StartLanguageAndFirstClickForEachStoredValue)
{
    // Only a stored "en" gives English; any other stored value, "EN" and "fr" included, gives
    // Swedish whatever LANG says, and with nothing stored LANG decides. The first click then
    // stores the opposite, e.g. "fr" starts Swedish and the click writes "en".
    const StartFall fall[] = {
        { "en", "sv_SE.UTF-8", true },  { "sv", "en_US.UTF-8", false },   { "EN", "en_US.UTF-8", false },
        { "fr", "en_US.UTF-8", false }, { nullptr, "en_US.UTF-8", true }, { nullptr, "sv_SE.UTF-8", false },
    };
    for (const auto& f : fall)
    {
        SCOPED_TRACE (juce::String (f.lagrat != nullptr ? f.lagrat : "(none)") + " " + f.lang);
        installningar.fil().deleteFile();
        if (f.lagrat != nullptr)
        {
            juce::PropertiesFile pf (sprak::installningar());
            pf.setValue ("sprak", f.lagrat);
            ASSERT_TRUE (pf.saveIfNeeded());
        }

        // Cleared so each case loads as at startup, reading the value just written.
        sprak::laddat() = false;
        sprak::laddaSprak (sprak::lasSprak(), miljoAv ({ { "LANG", f.lang } }));
        EXPECT_EQ (sprak::engelska(), f.engelsktVidStart);

        klicka();
        EXPECT_EQ (sprak::engelska(), ! f.engelsktVidStart);
        EXPECT_EQ (sprak::lasSprak(), f.engelsktVidStart ? "sv" : "en");
        kit::pump (30);
    }
    // One rebuild per case, each pumped inside the loop.
    EXPECT_EQ (editor.byggen.size(), std::size (fall));
}

TEST_F (LanguageSwitch, NeverLoadedClickChoosesEnglish)
{
    sprak::laddat() = false;
    sprak::lage() = true;
    // Never loaded with English set: the click does not flip to Swedish but settles on English,
    // marks the language loaded and stores "en".
    klicka();
    EXPECT_TRUE (sprak::laddat());
    EXPECT_TRUE (sprak::lage());
    EXPECT_EQ (sprak::lasSprak(), "en");
    kit::pump (30);
}

TEST_F (LanguageSwitch, UnwritableSettingsDoNotStopTheSwitch)
{
    // A plain file where the settings folder belongs.
    ASSERT_TRUE (installningar.fil().getParentDirectory().replaceWithText ("x"));
    flaggor.svenska();

    klicka();
    EXPECT_TRUE (sprak::engelska());
    kit::pump (30);
    EXPECT_EQ (editor.byggen, std::vector<bool> { true });
    // Nothing could be written, so reading the stored language gives an empty string, and the
    // plain file in the folder's place is left as it was.
    EXPECT_EQ (sprak::lasSprak(), "");
    EXPECT_EQ (installningar.fil().getParentDirectory().loadFileAsString(), "x");
}

TEST_F (LanguageSwitch, DamagedSettingsDoNotStopTheSwitch)
{
    ASSERT_TRUE (installningar.fil().getParentDirectory().createDirectory());
    ASSERT_TRUE (installningar.fil().replaceWithText ("\x01\x02 garbage <PROPERTIES"));
    sprak::laddat() = false;
    // Whatever the damaged file reads as, it is not "en", so the start is Swedish; the click then
    // replaces it with a readable "en".
    sprak::laddaSprak (sprak::lasSprak(), miljoAv ({ { "LANG", "sv_SE" } }));
    EXPECT_FALSE (sprak::engelska());

    klicka();
    EXPECT_TRUE (sprak::engelska());
    EXPECT_EQ (sprak::lasSprak(), "en");
    kit::pump (30);
    EXPECT_EQ (editor.byggen, std::vector<bool> { true });
}
} // namespace
