// The window's "Load a saved state…" and "Save current state…" (StateFileMenu): a file
// larger than any state is refused before it is read, every refusal is shown and says
// which it is, a state the application saved loads, and a save on a full disk leaves the
// old file as it was and shows the failure.
#include "AllocationCounter.h"
#include "BoundSocket.h"
#include "EditorTestKit.h"
#include "LanguageTestSupport.h"
#include "PluginProcessor.h"
#include "ScopedEnvironment.h"
#include "SmallTmpfs.h"
#include "StateBlockFrame.h"
#include "StateFileMenu.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
using slg4::StateFileLoad;

struct Shown
{
    juce::String title;
    juce::String text;
};

juce::MemoryBlock stateOf (SlingrevProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// A state block of another sound than the default one, its text widened with blanks
// before the root's end tag to `textSize` bytes: still a state the processor takes.
juce::MemoryBlock widenedState (size_t textSize)
{
    SlingrevProcessor other;
    other.applyFactory (7);
    const auto block = stateOf (other);
    auto text = slg4test::stateTextOf (block).toStdString();
    const auto end = text.rfind ("</");
    if (end == std::string::npos || text.size() > textSize)
        return {};
    text.insert (end, textSize - text.size(), ' ');
    return slg4test::framedStateText (text);
}

// Whether anything read the file while `action` ran: every read(2) of it raises inotify's
// IN_ACCESS (looking at its size or opening it does not).
bool readDuring (const juce::File& file, const std::function<void()>& action)
{
    const int events = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE (events, 0) << std::strerror (errno);
    const int watch = inotify_add_watch (events, file.getFullPathName().toRawUTF8(), IN_ACCESS);
    EXPECT_GE (watch, 0) << std::strerror (errno);
    action();
    bool read = false;
    alignas (inotify_event) char buffer[4096];
    for (;;)
    {
        const auto got = ::read (events, buffer, sizeof (buffer));
        if (got <= 0)
            break;
        for (char* p = buffer; p < buffer + got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (p);
            read = read || (event->mask & IN_ACCESS) != 0;
            p += sizeof (inotify_event) + event->len;
        }
    }
    ::close (events);
    return read;
}

class StateFileMenuTest : public ::testing::Test
{
protected:
    LanguageScope language { true };
    TestFolder folder { "slingrev-state-files" };
    SlingrevProcessor processor;
    std::vector<Shown> shown;
    slg4::StateFileMenu menu { [this] { return &processor; }, nullptr,
                               [this] (const juce::String& title, const juce::String& text) {
                                   shown.push_back ({ title, text });
                               } };

    juce::File file (const char* name) const { return folder.get().getChildFile (name); }
};

TEST_F (StateFileMenuTest, AFileOneByteOverTheLimitIsRefusedUnreadAndSaid)
{
    // The file holds a state the processor would take, one byte of anything after it.
    auto content = widenedState (slg4::kMaxStateText);
    content.append ("x", 1);
    ASSERT_EQ ((juce::int64) content.getSize(), slg4::kMaxStateFileSize + 1);
    const auto big = file ("big.state");
    ASSERT_TRUE (big.replaceWithData (content.getData(), content.getSize()));
    // The watch sees a read at all.
    ASSERT_TRUE (readDuring (big, [&] { juce::FileInputStream (big).readByte(); }));

    const auto before = stateOf (processor);
    const int counter = processor.presetCounter.load();
    StateFileLoad outcome = StateFileLoad::loaded;
    EXPECT_FALSE (readDuring (big, [&] { outcome = menu.load (big); }));

    EXPECT_EQ (outcome, StateFileLoad::tooLarge);
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_EQ (processor.presetCounter.load(), counter);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Error whilst loading");
    EXPECT_TRUE (shown[0].text.startsWith ("The file is too large to be a SLINGREV state.")) << shown[0].text;
    EXPECT_TRUE (shown[0].text.contains (big.getFullPathName())) << shown[0].text;
}

TEST_F (StateFileMenuTest, AStateAsLargeAsTheLimitIsLoaded)
{
    const auto content = widenedState (slg4::kMaxStateText);
    ASSERT_EQ ((juce::int64) content.getSize(), slg4::kMaxStateFileSize);
    const auto largest = file ("largest.state");
    ASSERT_TRUE (largest.replaceWithData (content.getData(), content.getSize()));

    EXPECT_EQ (menu.load (largest), StateFileLoad::loaded);
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (processor.presetIndex, 7);
}

TEST_F (StateFileMenuTest, ATextFileIsRefusedAndSaid)
{
    const auto notes = file ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("Remember to buy strings.\n"));
    const auto before = stateOf (processor);
    const int counter = processor.presetCounter.load();

    EXPECT_EQ (menu.load (notes), StateFileLoad::notAState);
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_EQ (processor.presetCounter.load(), counter);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Error whilst loading");
    EXPECT_TRUE (shown[0].text.startsWith ("The file is not a SLINGREV state.")) << shown[0].text;
}

TEST_F (StateFileMenuTest, AnEmptyFileIsNotAState)
{
    const auto empty = file ("empty.state");
    ASSERT_TRUE (empty.create());
    EXPECT_EQ (menu.load (empty), StateFileLoad::notAState);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_TRUE (shown[0].text.startsWith ("The file is not a SLINGREV state.")) << shown[0].text;
}

TEST_F (StateFileMenuTest, AFileThatCannotBeReadIsSaidWithTheSystemsWord)
{
    for (const auto& [what, target, word] :
         { std::tuple { "a file gone since it was chosen", file ("gone.state"), "No such file or directory" },
           std::tuple { "a folder", folder.get(), "Is a directory" } })
    {
        SCOPED_TRACE (what);
        shown.clear();
        const auto before = stateOf (processor);
        EXPECT_EQ (menu.load (target), StateFileLoad::unreadable);
        EXPECT_EQ (stateOf (processor), before);
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, "Error whilst loading");
        EXPECT_TRUE (shown[0].text.startsWith ("The file cannot be read.")) << shown[0].text;
        EXPECT_TRUE (shown[0].text.contains (word)) << shown[0].text;
    }
}

// A pipe, a socket or a device is refused at once, unread, in words the player understands
// rather than the system's.
TEST_F (StateFileMenuTest, APipeASocketOrADeviceIsRefusedAtOnceAsNotAFile)
{
    const auto pipe = file ("pipe.state"), socket = file ("socket.state");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0) << std::strerror (errno);
    const BoundSocket listening (socket);
    ASSERT_TRUE (listening.isBound()) << std::strerror (errno);
    for (const auto& notAFile : { pipe, socket, juce::File ("/dev/zero"), juce::File ("/dev/null") })
    {
        SCOPED_TRACE (notAFile.getFullPathName());
        shown.clear();
        EXPECT_EQ (menu.load (notAFile), StateFileLoad::notAFile);
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].text, "The chosen item is not a file.\n\n" + notAFile.getFullPathName());
    }
}

// A save refuses what a load refuses: a pipe, a socket or a device (a twin of /dev/null,
// which as root would be replaced) is said as not a file, and stays what it was.
TEST_F (StateFileMenuTest, ASaveOntoAPipeASocketOrADeviceIsRefusedAsNotAFile)
{
    const auto pipe = file ("pipe.state"), socket = file ("socket.state"), device = file ("null.state");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0) << std::strerror (errno);
    const BoundSocket listening (socket);
    ASSERT_TRUE (listening.isBound()) << std::strerror (errno);
    std::vector<juce::File> nodes { pipe, socket };
    if (::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0)
        nodes.push_back (device);
    for (const auto& node : nodes)
    {
        SCOPED_TRACE (node.getFullPathName());
        struct stat before, after;
        ASSERT_EQ (::stat (node.getFullPathName().toRawUTF8(), &before), 0);
        shown.clear();
        EXPECT_FALSE (menu.save (node));
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, "Error whilst saving");
        EXPECT_EQ (shown[0].text, "The chosen item is not a file.\n\n" + node.getFullPathName());
        ASSERT_EQ (::stat (node.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ (after.st_mode, before.st_mode);
        EXPECT_EQ (after.st_rdev, before.st_rdev);
    }
}

// A loop of links leads to no file: the save is said with the system's reason, and the
// links stay.
TEST_F (StateFileMenuTest, ASaveIntoALoopOfLinksIsSaidAndTheLinksStay)
{
    const auto a = file ("loopA"), b = file ("loopB");
    ASSERT_EQ (::symlink ("loopB", a.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loopA", b.getFullPathName().toRawUTF8()), 0);

    EXPECT_FALSE (menu.save (a));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_TRUE (shown[0].text.contains (std::strerror (ELOOP))) << shown[0].text;
    EXPECT_TRUE (a.isSymbolicLink());
    EXPECT_TRUE (b.isSymbolicLink());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST_F (StateFileMenuTest, AStateTheApplicationSavedLoads)
{
    SlingrevProcessor saver;
    saver.applyFactory (42);
    saver.setParam ("cutoff", 0.25f);
    const auto saved = file ("mine.state");
    slg4::StateFileMenu saversMenu { [&saver] { return &saver; }, nullptr,
                                     [this] (const juce::String& title, const juce::String& text) {
                                         shown.push_back ({ title, text });
                                     } };
    ASSERT_TRUE (saversMenu.save (saved));
    EXPECT_EQ (contentOf (saved), stateOf (saver));

    EXPECT_EQ (menu.load (saved), StateFileLoad::loaded);
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (stateOf (processor), stateOf (saver));
    EXPECT_EQ (processor.presetIndex, 42);
}

// The dialog as the player meets it: JUCE's own file browser on the desktop, driven through
// its window's real mouse and keyboard input.
class OpenDialogPlayer
{
public:
    // The dialog the menu opened, once its list shows the folder's files (a load's with
    // its start file highlighted; a save starts on no file).
    bool findDialog()
    {
        for (int waited = 0; waited < 5000; waited += 20)
        {
            kit::pump (20);
            dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            browser = dialog != nullptr ? find<juce::FileBrowserComponent> (*dialog) : nullptr;
            if (browser == nullptr)
                continue;
            const bool shown = browser->isSaveMode() ? list().getModel()->getNumRows() > 0
                                                     : browser->getHighlightedFile() != juce::File();
            if (shown)
                return dialog->getPeer() != nullptr;
        }
        return false;
    }

    juce::FileBrowserComponent& files() { return *browser; }
    juce::TextEditor& nameBox() { return *find<juce::TextEditor> (*browser); }
    juce::Button& button (const juce::String& text)
    {
        return *find<juce::Button> (*dialog, [&] (juce::Button& b) { return b.getButtonText() == text; });
    }
    // "Open" or "Save".
    juce::Button& actionButton() { return button (browser->getActionVerb()); }

    void click (juce::Component& c) { click (c, c.getLocalBounds()); }

    // The list's row that is highlighted now.
    juce::ListBox& list() { return *find<juce::ListBox> (*browser); }
    void clickHighlightedRow() { clickRow (list().getSelectedRow()); }
    void clickRow (int row) { click (list(), list().getRowPosition (row, true)); }

    // What the window manager's close button (or Alt+F4) makes of the dialog's window.
    void closeWindow()
    {
        dialog->getPeer()->handleUserClosingWindow();
        kit::pump (30);
    }

    // Pumps the messages until no file dialog is on the screen (at most two seconds: a
    // dialog that ended leaves within a few messages).
    static void untilNoDialog()
    {
        for (int waited = 0; waited < 2000 && dialogOnScreen(); waited += 20)
            kit::pump (20);
    }

    // Whether a file dialog of this process is on the screen.
    static bool dialogOnScreen()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i));
                box != nullptr && box->isVisible())
                return true;
        return false;
    }

    void click (juce::Component& c, juce::Rectangle<int> area)
    {
        holdFocus();
        const auto at = dialog->getLocalPoint (&c, area.getCentre()).toFloat();
        juce::Desktop::setMousePosition (dialog->localPointToGlobal (at).roundToInt());
        for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        {
            juce::ModifierKeys::currentModifiers = mods;
            dialog->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                                 juce::MouseInputSource::defaultPressure, 0.0f, time += 10);
        }
        kit::pump (30);
    }

    // Types `text` into the name box in place of what it shows.
    void type (const juce::String& text)
    {
        // Keys go where the focus is: typed again when another window took it meanwhile
        // (other tests' windows on a loaded X server may do so again and again).
        for (int attempt = 0; attempt < 50 && nameBox().getText() != text; ++attempt)
        {
            if (! nameBox().hasKeyboardFocus (false))
                click (nameBox());
            holdFocus();
            dialog->getPeer()->handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
            for (auto c : text)
                dialog->getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
            kit::pump (20);
        }
        EXPECT_EQ (nameBox().getText(), text) << "the keys never reached the name box";
    }

    // A key pressed in `focused`, where the player's last click or typing left the focus.
    void press (juce::Component& focused, int keyCode)
    {
        holdFocus();
        // The window taking the focus back may give it to its first control instead.
        if (! focused.hasKeyboardFocus (false))
            focused.grabKeyboardFocus();
        dialog->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        kit::pump (30);
    }

private:
    // Other tests' windows on the same X server may take the keyboard focus: the dialog
    // takes it back, as a player's click on it would.
    void holdFocus()
    {
        for (int waited = 0; waited < 2000 && ! dialog->getPeer()->isFocused(); waited += 20)
        {
            dialog->getPeer()->grabFocus();
            kit::pump (20);
        }
    }

    template <typename Kind>
    static Kind* find (juce::Component& in, const std::function<bool (Kind&)>& wanted = {})
    {
        for (auto* child : in.getChildren())
        {
            if (auto* k = dynamic_cast<Kind*> (child); k != nullptr && (! wanted || wanted (*k)))
                return k;
            if (auto* deeper = find<Kind> (*child, wanted))
                return deeper;
        }
        return nullptr;
    }

    juce::FileChooserDialogBox* dialog = nullptr;
    juce::FileBrowserComponent* browser = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// What the player does in the dialog to name `typed`.
struct TypedLoadCase
{
    const char* name;
    std::function<void (OpenDialogPlayer&, const juce::File& typed)> play;
};

void PrintTo (const TypedLoadCase& c, std::ostream* out) { *out << c.name; }

class TypedLoad
    : public StateFileMenuTest
    , public ::testing::WithParamInterface<TypedLoadCase>
{
};

// After a save the dialog opens on that file, highlighted; whatever the player types into
// the name box before clicking Open is the file loaded, never the one highlighted.
TEST_P (TypedLoad, LoadsTheFileTypedNotTheOneHighlighted)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's own file dialog is used here";
    juce::PropertySet remembered;
    slg4::StateFileMenu windowsMenu { [this] { return &processor; }, &remembered,
                                      [this] (const juce::String& title, const juce::String& text) {
                                          shown.push_back ({ title, text });
                                      } };
    const auto typed = file ("a.state"), highlighted = file ("b.state");
    processor.applyFactory (5);
    ASSERT_TRUE (windowsMenu.save (typed));
    processor.applyFactory (9);
    ASSERT_TRUE (windowsMenu.save (highlighted));
    remembered.setValue ("lastStateFile", highlighted.getFullPathName());
    processor.applyFactory (1);

    windowsMenu.askToLoad();
    OpenDialogPlayer player;
    ASSERT_TRUE (player.findDialog()) << "no file dialog on the desktop";
    ASSERT_EQ (player.files().getHighlightedFile(), highlighted);

    GetParam().play (player, typed);
    player.click (player.button (TRANS ("Open")));
    OpenDialogPlayer::untilNoDialog();

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the dialog is still open";
    EXPECT_FALSE (OpenDialogPlayer::dialogOnScreen()) << "the dialog is still on the screen";
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (processor.presetIndex, 5) << "loaded another file than the one typed";
    EXPECT_EQ (remembered.getValue ("lastStateFile"), typed.getFullPathName());
}

INSTANTIATE_TEST_SUITE_P (StateFileMenu, TypedLoad,
                          ::testing::Values (TypedLoadCase { "PathAndReturn",
                                                             [] (OpenDialogPlayer& player, const juce::File& typed)
                                                             {
                                                                 player.click (player.nameBox());
                                                                 player.type (typed.getFullPathName());
                                                                 player.press (player.nameBox(),
                                                                               juce::KeyPress::returnKey);
                                                             } },
                                             TypedLoadCase { "PathOnly",
                                                             [] (OpenDialogPlayer& player, const juce::File& typed)
                                                             {
                                                                 player.click (player.nameBox());
                                                                 player.type (typed.getFullPathName());
                                                             } },
                                             TypedLoadCase { "ListClickedThenNameTyped",
                                                             [] (OpenDialogPlayer& player, const juce::File& typed)
                                                             {
                                                                 player.clickHighlightedRow();
                                                                 player.click (player.nameBox());
                                                                 player.type (typed.getFileName());
                                                             } }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The window's menu with its last file remembered, as the application has it.
class StateDialogTest : public StateFileMenuTest
{
protected:
    void SetUp() override
    {
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "the system's own file dialog is used here";
    }

    // Saves the factory sound `index` into the folder as `name`.
    juce::File savedSound (const char* name, int index)
    {
        SlingrevProcessor other;
        other.applyFactory (index);
        const auto saved = file (name);
        EXPECT_TRUE (slg4::saveStateFile (saved, other).ok());
        return saved;
    }

    // Opens the load dialog through the menu, types the path of `named` and clicks Open.
    void loadThroughTheMenu (const juce::File& named) { nameThroughTheMenu (&slg4::StateFileMenu::askToLoad, named); }

    // Opens a dialog through the menu (`ask`: askToLoad or askToSave), types the path of
    // `named` and clicks its action button.
    void nameThroughTheMenu (void (slg4::StateFileMenu::*ask)(), const juce::File& named)
    {
        (windowsMenu.*ask)();
        OpenDialogPlayer player;
        ASSERT_TRUE (player.findDialog()) << "no file dialog on the desktop";
        player.click (player.nameBox());
        player.type (named.getFullPathName());
        player.click (player.actionButton());
        OpenDialogPlayer::untilNoDialog();
    }

    juce::PropertySet remembered;
    slg4::StateFileMenu windowsMenu { [this] { return &processor; }, &remembered,
                                      [this] (const juce::String& title, const juce::String& text) {
                                          shown.push_back ({ title, text });
                                      } };
};

// How the player ends a dialog in which `named` is the file meant.
struct DialogEnding
{
    const char* name;
    bool confirms; // whether the file named is taken
    std::function<void (OpenDialogPlayer&, const juce::File& named)> end;
};

const DialogEnding kEndings[] = {
    { "ActionButton", true,
      [] (OpenDialogPlayer& player, const juce::File& named)
      {
          player.click (player.nameBox());
          player.type (named.getFullPathName());
          player.click (player.actionButton());
      } },
    { "Return", true,
      [] (OpenDialogPlayer& player, const juce::File& named)
      {
          player.click (player.nameBox());
          player.type (named.getFileName());
          player.press (player.nameBox(), juce::KeyPress::returnKey);
      } },
    { "Cancel", false,
      [] (OpenDialogPlayer& player, const juce::File&) { player.click (player.button (TRANS ("Cancel"))); } },
    { "Escape", false,
      [] (OpenDialogPlayer& player, const juce::File& named)
      {
          player.click (player.nameBox());
          player.type (named.getFileName());
          player.press (player.nameBox(), juce::KeyPress::escapeKey);
      } },
    { "CloseButton", false, [] (OpenDialogPlayer& player, const juce::File&) { player.closeWindow(); } },
};

void PrintTo (const DialogEnding& e, std::ostream* out) { *out << e.name; }

class DialogEnd
    : public StateDialogTest
    , public ::testing::WithParamInterface<std::tuple<bool, DialogEnding>>
{
};

// However a dialog ends, it leaves the screen, and the next one the menu opens works.
TEST_P (DialogEnd, LeavesTheScreenAndTheNextDialogWorks)
{
    const auto& [saving, ending] = GetParam();
    const auto first = savedSound ("first.state", 5), second = savedSound ("second.state", 9);
    remembered.setValue ("lastStateFile", second.getFullPathName());
    processor.applyFactory (1);
    const auto named = saving ? file ("new.state") : first;

    if (saving)
        windowsMenu.askToSave();
    else
        windowsMenu.askToLoad();
    OpenDialogPlayer player;
    ASSERT_TRUE (player.findDialog()) << "no file dialog on the desktop";
    ending.end (player, named);
    OpenDialogPlayer::untilNoDialog();

    EXPECT_FALSE (OpenDialogPlayer::dialogOnScreen()) << "the dialog is still on the screen";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the dialog is still open";
    EXPECT_TRUE (shown.empty());
    if (saving)
    {
        EXPECT_EQ (named.existsAsFile(), ending.confirms);
        if (ending.confirms && named.existsAsFile())
            EXPECT_EQ (contentOf (named), stateOf (processor));
    }
    else
        EXPECT_EQ (processor.presetIndex, ending.confirms ? 5 : 1);

    loadThroughTheMenu (second);
    EXPECT_FALSE (OpenDialogPlayer::dialogOnScreen()) << "the second dialog is still on the screen";
    EXPECT_EQ (processor.presetIndex, 9) << "the second dialog did not load the file named";
}

INSTANTIATE_TEST_SUITE_P (StateFileMenu, DialogEnd,
                          ::testing::Combine (::testing::Bool(), ::testing::ValuesIn (kEndings)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param) ? "Save" : "Load")
                                     + std::get<1> (info.param).name;
                          });

// A new player's first save: the documents folder does not exist yet, so the dialog
// starts in the home, with nothing in the name box, and Save with nothing named writes
// nothing (it wrote a file named like the documents folder).
TEST_F (StateDialogTest, TheFirstSaveStartsInAFolderThatExistsAndNamesNoFile)
{
    const auto home = folder.get().getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    ASSERT_TRUE (home.getChildFile ("notes.txt").replaceWithText ("mine"));
    const ScopedEnvironment homeHere ("HOME", home.getFullPathName());
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.isAChildOf (home)) << documents.getFullPathName();

    windowsMenu.askToSave();
    OpenDialogPlayer player;
    ASSERT_TRUE (player.findDialog()) << "no file dialog on the desktop";
    EXPECT_EQ (player.files().getRoot(), home);
    EXPECT_EQ (player.nameBox().getText(), "");
    player.click (player.actionButton());
    player.press (player.nameBox(), juce::KeyPress::returnKey);
    EXPECT_TRUE (OpenDialogPlayer::dialogOnScreen()) << "a save with no name ended the dialog";
    if (OpenDialogPlayer::dialogOnScreen())
        player.click (player.button (TRANS ("Cancel")));
    OpenDialogPlayer::untilNoDialog();

    EXPECT_FALSE (documents.exists());
    EXPECT_TRUE (shown.empty());
}

// Only a save that went through is remembered: after a save into a folder that does not
// exist, the next dialog starts where the last good one did.
TEST_F (StateDialogTest, AFailedSaveIsNotWhereTheNextDialogStarts)
{
    const auto good = savedSound ("good.state", 5);
    remembered.setValue ("lastStateFile", good.getFullPathName());
    const auto nowhere = folder.get().getChildFile ("missing/dir/x.state");

    nameThroughTheMenu (&slg4::StateFileMenu::askToSave, nowhere);
    ASSERT_EQ (shown.size(), 1u) << "the failed save was not said";
    EXPECT_EQ (remembered.getValue ("lastStateFile"), good.getFullPathName());

    windowsMenu.askToSave();
    OpenDialogPlayer next;
    ASSERT_TRUE (next.findDialog()) << "no file dialog in a folder that exists";
    EXPECT_EQ (next.files().getRoot(), folder.get());
    next.click (next.button (TRANS ("Cancel")));
    OpenDialogPlayer::untilNoDialog();
}

// A pipe's name typed in the save dialog: no question about replacing it, the refusal
// said as a load says it, and the pipe stays a pipe.
TEST_F (StateDialogTest, APipeNamedInTheSaveDialogIsRefusedBeforeAnyQuestion)
{
    const auto pipe = file ("pipe.state");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0) << std::strerror (errno);
    remembered.setValue ("lastStateFile", savedSound ("good.state", 5).getFullPathName());

    nameThroughTheMenu (&slg4::StateFileMenu::askToSave, pipe);

    auto* question = juce::Component::getCurrentlyModalComponent();
    EXPECT_EQ (question, nullptr) << "a question was asked before the refusal";
    if (question != nullptr) // JUCE's question, cancelled so that nothing is replaced
        question->exitModalState (0);
    OpenDialogPlayer::untilNoDialog();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_TRUE (shown[0].text.startsWith ("The chosen item is not a file.")) << shown[0].text;
    struct stat info;
    ASSERT_EQ (::stat (pipe.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

// A file that is there is still asked about, in JUCE's words, before it is replaced.
TEST_F (StateDialogTest, AFileThatIsThereIsAskedAboutBeforeItIsReplaced)
{
    const auto there = savedSound ("there.state", 5);
    remembered.setValue ("lastStateFile", there.getFullPathName());
    processor.applyFactory (9);

    windowsMenu.askToSave();
    OpenDialogPlayer player;
    ASSERT_TRUE (player.findDialog()) << "no file dialog on the desktop";
    player.click (player.nameBox());
    player.type (there.getFileName());
    player.click (player.actionButton());
    kit::pump (100);
    auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr) << "no question before the file was replaced";
    EXPECT_EQ (question->getName(), TRANS ("File already exists"));
    question->exitModalState (1);
    OpenDialogPlayer::untilNoDialog();

    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (contentOf (there), stateOf (processor));
}

// JUCE's list keeps its highlight as a row number: a file that arrives before the
// highlighted one moves the highlight onto itself when the folder is read again (as the
// browser does whenever the application becomes active again). What the player typed stays.
TEST_F (StateDialogTest, ATypedNameSurvivesAReReadThatMovesTheHighlight)
{
    const auto typed = savedSound ("a.state", 5), highlighted = savedSound ("c.state", 9);
    remembered.setValue ("lastStateFile", highlighted.getFullPathName());

    windowsMenu.askToLoad();
    OpenDialogPlayer player;
    ASSERT_TRUE (player.findDialog()) << "no file dialog on the desktop";
    ASSERT_EQ (player.files().getHighlightedFile(), highlighted);
    player.click (player.nameBox());
    player.type (typed.getFullPathName());

    const int rowsBefore = player.list().getModel()->getNumRows();
    const auto newcomer = savedSound ("b.state", 7);
    player.files().refresh();
    // The list is read again in the background, from empty. The row it keeps highlighted
    // then holds another file; where exactly depends on how the rows came in, so the
    // highlight is put on the newcomer as the list itself moves it, not by the player.
    for (int waited = 0; waited < 5000 && player.list().getModel()->getNumRows() != rowsBefore + 1; waited += 20)
        kit::pump (20);
    ASSERT_EQ (player.list().getModel()->getNumRows(), rowsBefore + 1) << "the re-read did not end";
    player.files().getDisplayComponent()->setSelectedFile (newcomer);
    kit::pump (30);
    ASSERT_EQ (player.files().getHighlightedFile(), newcomer) << "the highlight did not move";
    player.click (player.actionButton());
    OpenDialogPlayer::untilNoDialog();

    EXPECT_FALSE (OpenDialogPlayer::dialogOnScreen()) << "the dialog is still on the screen";
    EXPECT_EQ (processor.presetIndex, 5) << "loaded a file the player never named";
}

// The player's own choice in the list puts its name into the box, over what was typed.
TEST_F (StateDialogTest, AClickOrAKeyInTheListNamesTheFile)
{
    const auto above = savedSound ("a.state", 5), highlighted = savedSound ("b.state", 9);
    remembered.setValue ("lastStateFile", highlighted.getFullPathName());
    const std::pair<const char*, std::function<void (OpenDialogPlayer&)>> acts[] = {
        { "a click on the row above", [] (OpenDialogPlayer& player) { player.clickRow (0); } },
        { "the up arrow in the list",
          [] (OpenDialogPlayer& player)
          {
              player.clickHighlightedRow();
              player.press (player.list(), juce::KeyPress::upKey);
          } },
    };
    for (const auto& [what, act] : acts)
    {
        SCOPED_TRACE (what);
        processor.applyFactory (1);
        windowsMenu.askToLoad();
        OpenDialogPlayer player;
        ASSERT_TRUE (player.findDialog()) << "no file dialog on the desktop";
        ASSERT_EQ (player.files().getHighlightedFile(), highlighted);
        player.click (player.nameBox());
        player.type ("typed-over.state");
        act (player);
        EXPECT_EQ (player.nameBox().getText(), above.getFileName());
        player.click (player.actionButton());
        OpenDialogPlayer::untilNoDialog();
        EXPECT_EQ (processor.presetIndex, 5);
        remembered.setValue ("lastStateFile", highlighted.getFullPathName());
    }
}

// A state that cannot be made for want of memory is a failed save like any other: the
// old file stays, nothing is left beside it, and the window shows the system's word.
TEST_F (StateFileMenuTest, ASaveThatRunsOutOfMemoryLeavesTheOldFileAndIsShown)
{
    const auto target = file ("mine.state");
    processor.applyFactory (3);
    ASSERT_TRUE (menu.save (target));
    const auto old = contentOf (target);
    processor.applyFactory (9);

    slg4::FileWriteResult result;
    {
        const slg4test::ScopedAllocationRefusal noMemory (0);
        result = slg4::saveStateFile (target, processor);
    }
    EXPECT_EQ (result.error, ENOMEM);
    EXPECT_EQ (contentOf (target), old);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (slg4::saveFailedMessage (target, result).text.contains (std::strerror (ENOMEM)));

    // With memory the same save goes through.
    EXPECT_TRUE (slg4::saveStateFile (target, processor).ok());
    EXPECT_EQ (contentOf (target), stateOf (processor));
}

TEST_F (StateFileMenuTest, TheMessagesAreInTheWindowsLanguage)
{
    language.svenska();
    const auto notes = file ("anteckningar.txt");
    ASSERT_TRUE (notes.replaceWithText ("Inte ett ljud.\n"));
    EXPECT_EQ (menu.load (notes), StateFileLoad::notAState);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, sprak::test::u8 ("Fel vid inläsning"));
    EXPECT_TRUE (shown[0].text.startsWith (sprak::test::u8 ("Filen är inte ett SLINGREV-tillstånd."))) << shown[0].text;

    // Each text said has its English pair.
    const slg4::StateFileLoadResult refusals[] = { { StateFileLoad::tooLarge, 0 },
                                                   { StateFileLoad::unreadable, ENOENT },
                                                   { StateFileLoad::notAState, 0 },
                                                   { StateFileLoad::notAFile, 0 } };
    std::vector<slg4::StateFileMessage> swedish, english;
    for (const auto& r : refusals)
        swedish.push_back (slg4::loadRefusedMessage (notes, r));
    swedish.push_back (slg4::saveFailedMessage (notes, { ENOSPC }));
    language.engelska();
    for (const auto& r : refusals)
        english.push_back (slg4::loadRefusedMessage (notes, r));
    english.push_back (slg4::saveFailedMessage (notes, { ENOSPC }));
    for (size_t i = 0; i < swedish.size(); ++i)
    {
        EXPECT_NE (swedish[i].title, english[i].title) << i;
        EXPECT_NE (swedish[i].text.upToFirstOccurrenceOf ("\n", false, false),
                   english[i].text.upToFirstOccurrenceOf ("\n", false, false))
            << i;
        EXPECT_TRUE (english[i]
                         .text.upToFirstOccurrenceOf ("\n", false, false)
                         .containsOnly (" !'-.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
            << english[i].text;
    }
}

TEST_F (StateFileMenuTest, ASaveOnAFullDiskLeavesTheOldFileAndIsShown)
{
    SmallTmpfs disk (64);
    if (! disk.mounted())
        GTEST_SKIP() << "needs root to mount a small file system";

    const auto target = disk.root().getChildFile ("mine.state");
    processor.applyFactory (3);
    ASSERT_TRUE (menu.save (target));
    const auto old = contentOf (target);
    ASSERT_EQ (old, stateOf (processor));
    ASSERT_TRUE (shown.empty());

    disk.fillLeaving (0);
    ASSERT_EQ (disk.freeBytes(), 0);
    processor.applyFactory (9);

    EXPECT_FALSE (menu.save (target));
    EXPECT_EQ (contentOf (target).getSize(), old.getSize());
    EXPECT_EQ (contentOf (target), old);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Error whilst saving");
    EXPECT_TRUE (shown[0].text.startsWith ("Couldn't write to the specified file!")) << shown[0].text;
    EXPECT_TRUE (shown[0].text.contains ("No space left on device")) << shown[0].text;
    // Nothing is left beside it.
    EXPECT_EQ (disk.root().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    // Once there is room again, the save works.
    disk.makeRoom();
    shown.clear();
    EXPECT_TRUE (menu.save (target));
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (contentOf (target), stateOf (processor));
}
} // namespace
