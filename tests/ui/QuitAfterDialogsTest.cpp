// A quit asked for while a dialog is open (QuitAfterDialogs): the dialog closes first, a
// second request meanwhile joins the first, and a retry still pending when the quitter
// goes never runs.
#include "EditorTestKit.h"
#include "QuitAfterDialogs.h"

#include <gtest/gtest.h>

namespace
{
// A window of its own on the desktop, modal; `ended` gets its modal result.
struct OpenDialog
{
    OpenDialog()
    {
        window.setSize (200, 100);
        window.addToDesktop (0);
        window.enterModalState (false, juce::ModalCallbackFunction::create ([this] (int result) { ended = result; }));
    }
    ~OpenDialog() { window.exitModalState (0); }

    juce::Component window;
    int ended = -1;
};

TEST (QuitAfterDialogs, ASecondRequestWhileADialogClosesJoinsTheFirst)
{
    int quits = 0;
    slg4::QuitAfterDialogs quitter ([&quits] { ++quits; });
    OpenDialog dialog;

    quitter.request();
    EXPECT_EQ (quits, 0) << "quit with a dialog open";
    // The dialog is closed already (its ending runs next): nothing is open any more.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    quitter.request();
    EXPECT_EQ (quits, 0) << "the second request did not wait for the first";

    for (int waited = 0; waited < 5000 && quits == 0; waited += 10)
        kit::pump (10);
    EXPECT_EQ (dialog.ended, 0) << "the dialog's ending did not run";
    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (quitter.pending());

    // Without a dialog, a quit is at once.
    quitter.request();
    EXPECT_EQ (quits, 2);
}

TEST (QuitAfterDialogs, ARetryPendingWhenTheQuitterGoesNeverRuns)
{
    int quits = 0;
    OpenDialog dialog;
    {
        slg4::QuitAfterDialogs quitter ([&quits] { ++quits; });
        quitter.request();
        ASSERT_TRUE (quitter.pending());
    }
    kit::pump (3 * slg4::QuitAfterDialogs::kRetryMs);
    EXPECT_EQ (dialog.ended, 0);
    EXPECT_EQ (quits, 0);
}
} // namespace
