/*
 * Tests the new-archive-type dialog FrmNew and the compression dialog FrmCompression through their
 * public widgets, a shared ProgramState and the settings file. Modal runs go through hoxtest's
 * queued answers: a test queues a callback with answerNextModal, then calls ShowFrmNew or
 * ShowFrmCompression, and the callback inspects and drives the dialog while it is shown. The other
 * tests build a dialog directly on the fixture's state and check mouse, keyboard, focus,
 * accessibility and layout behaviour. Each test starts with no queued answers and must end with an
 * empty failure report.
 */
#include "Click.h"
#include "ModalAnswer.h"
#include "WindowFit.h"
#include "TestEnv.h"
#include "archive/ui/FrmCompression.h"
#include "archive/ui/FrmNew.h"
#include "common/Art.h"
#include "common/ProgramState.h"
#include "common/SettingsFile.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

namespace {

// Sends only a key press, straight to the given widget, so it reaches the dialog whichever child
// has the focus.
void pressEscape(QWidget *w)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &key);
}

class NewArchiveDialogsTest : public hoxtest::TestEnv {
protected:
    // The base SetUp runs first because path() and setEnv come from it. Clearing the answers keeps
    // an answer left over from an earlier test from being taken by this one's dialog.
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("HOXLEY_PROGRAM_DIR", path("program/"));
        hoxtest::resetAnswers();
    }
    void TearDown() override
    {
        // Checked before the base teardown, so any answer failure gathered during the test fails
        // that test.
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }
    // Shared by every dialog a test builds, so what one dialog writes is what the test then reads.
    ProgramState state;
};

TEST_F(NewArchiveDialogsTest, FrmNewOpensWithThePlainTypeFramed)
{
    // A stored 2 is ignored: the dialog still opens on kind 0, and OK with no click gives 0 back
    // and stores it.
    state.NewArchiveType = 2;
    hoxtest::answerNextModal("OK", [](QWidget *w) {
        auto *dlg = qobject_cast<FrmNew *>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), "New archive type (Non-Compression archive)");
        EXPECT_TRUE(dlg->OKCmd->isEnabled());
        EXPECT_EQ(dlg->PicImage[0]->BorderStyle(), 1);
        const char *tips[] = {"Kordavel Non-Compression archive", "Kordavel Compression archive",
                              "Kordavel Algorithm encryption archive", "Kordavel Swap archive"};
        // Of the twelve image slots, only the first four hold a kind; slots 4 to 11 are disabled
        // and have no picture.
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(dlg->PicImage[k]->isEnabled(), k < 4) << k;
            EXPECT_EQ(dlg->PicImage[k]->picture().isNull(), k >= 4) << k;
            if (k < 4) {
                EXPECT_EQ(dlg->PicImage[k]->toolTip(), tips[k]);
                EXPECT_EQ(dlg->PicImage[k]->picture().toImage(), art::ArchiveKind(k).toImage());
            }
        }
        // Without a close box, OK is the only way out, as FrmNewHasNoWayOutButOK checks.
        EXPECT_FALSE(dlg->windowFlags() & Qt::WindowCloseButtonHint);
        hoxtest::screenshot(dlg, "FrmNew");
    });
    EXPECT_EQ(ShowFrmNew(state), 0);
    EXPECT_EQ(state.NewArchiveType, 0);
    EXPECT_EQ(hoxtest::answeredCount(), 1);
}

TEST_F(NewArchiveDialogsTest, FrmNewClickingTheSwapImageChoosesKindThree)
{
    hoxtest::answerNextModal("OK", [](QWidget *w) {
        auto *dlg = qobject_cast<FrmNew *>(w);
        ASSERT_TRUE(dlg);
        const char *captions[] = {"New archive type (Non-Compression archive)",
                                  "New archive type (Compression archive)",
                                  "New archive type (Algorithm encryption archive)",
                                  "New archive type (Swap archive)"};
        // In the order 1, 2, 0, 3 each click takes the frame from a different earlier choice. The
        // last click, on 3, is what ShowFrmNew must return.
        for (int k : {1, 2, 0, 3}) {
            hoxtest::clickCentre(dlg->PicImage[k]);
            EXPECT_EQ(dlg->windowTitle(), captions[k]);
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(dlg->PicImage[i]->BorderStyle(), i == k ? 1 : 0) << k << " " << i;
        }
        // An empty, disabled image cannot be chosen.
        hoxtest::clickCentre(dlg->PicImage[7]);
        // The click on empty slot 7 leaves the frame and caption on kind 3.
        EXPECT_EQ(dlg->PicImage[3]->BorderStyle(), 1);
        EXPECT_EQ(dlg->PicImage[7]->BorderStyle(), 0);
        EXPECT_EQ(dlg->windowTitle(), captions[3]);
    });
    EXPECT_EQ(ShowFrmNew(state), 3);
}

TEST_F(NewArchiveDialogsTest, FrmNewHasNoWayOutButOK)
{
    FrmNew dlg(state);
    dlg.show();
    // Neither Escape nor close() hides the dialog, so it is still visible afterwards.
    pressEscape(&dlg);
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    hoxtest::clickCentre(dlg.PicImage[2]);
    dlg.OKCmd->click();
    EXPECT_FALSE(dlg.isVisible());
    // Clicking OK on a dialog built directly still stores the chosen kind in the shared state.
    EXPECT_EQ(state.NewArchiveType, 2);
}

// The keys go where the keyboard sends them: to the dialog's focus widget.
void typeKey(QWidget *dialog, Qt::Key key)
{
    // With no active window there may be no focus widget, and the assertion then stops the helper.
    QWidget *target = dialog->focusWidget();
    ASSERT_TRUE(target);
    QTest::keyClick(target, key);
}

TEST_F(NewArchiveDialogsTest, FrmNewChoosesEachKindByKeyboardAlone)
{
    // Each pass queues one more answer, so the running count after kind k is k + 1.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        // No button is named, so the dialog has to be ended inside the callback, by the Return
        // typed at its end.
        hoxtest::answerNextModal("", [kind](QWidget *w) {
            auto *dlg = qobject_cast<FrmNew *>(w);
            ASSERT_TRUE(dlg);
            // The focus is given when the window becomes active, which may come after it
            // shows on a loaded machine.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
            EXPECT_EQ(dlg->focusWidget(), dlg->PicImage[0]);
            // Past the last kind the arrow stays on it; back again to the kind wanted.
            for (int i = 0; i < 5; ++i)
                typeKey(dlg, Qt::Key_Right);
            EXPECT_EQ(dlg->focusWidget(), dlg->PicImage[3]);
            // For kind 1 the trace is i=3 Left to slot 2, then i=2 Up to slot 1, so Left and Up
            // both step back.
            for (int i = 3; i > kind; --i)
                typeKey(dlg, i % 2 ? Qt::Key_Left : Qt::Key_Up);
            EXPECT_EQ(dlg->focusWidget(), dlg->PicImage[kind]);
            // Moving the focus does not choose; Space does.
            EXPECT_EQ(dlg->PicImage[0]->BorderStyle(), 1);
            typeKey(dlg, Qt::Key_Space);
            EXPECT_EQ(dlg->PicImage[kind]->BorderStyle(), 1);
            EXPECT_EQ(dlg->windowTitle().contains("Non-Compression"), kind == 0);
            // Return, on the picture, is the dialog's default button.
            typeKey(dlg, Qt::Key_Return);
        });
        EXPECT_EQ(ShowFrmNew(state), kind);
        EXPECT_EQ(hoxtest::answeredCount(), kind + 1);
    }
}

TEST_F(NewArchiveDialogsTest, FrmNewPicturesTakeTheTabFocusWithAVisibleMark)
{
    FrmNew dlg(state);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.PicImage[2]->setFocus();
    // Grabbed while the picture has the focus, so the grab after Tab shows whether the focus mark
    // went away.
    const QImage focused = dlg.PicImage[2]->grab().toImage();
    typeKey(&dlg, Qt::Key_Tab);
    EXPECT_EQ(dlg.focusWidget(), dlg.PicImage[3]);
    EXPECT_NE(dlg.PicImage[2]->grab().toImage(), focused) << "the focus mark went with the focus";
    typeKey(&dlg, Qt::Key_Tab);
    // From slot 3, Tab skips the eight empty pictures and lands on OK.
    EXPECT_EQ(dlg.focusWidget(), dlg.OKCmd) << "the empty pictures take no focus";
}

TEST_F(NewArchiveDialogsTest, FrmNewPicturesAreNamedChoicesToAssistiveTools)
{
    FrmNew dlg(state);
    dlg.show();
    const char *names[] = {"Kordavel Non-Compression archive", "Kordavel Compression archive",
                           "Kordavel Algorithm encryption archive", "Kordavel Swap archive"};
    // The order 2, 0, 3, 1 makes each press take the checked state from a different earlier
    // choice.
    for (int k : {2, 0, 3, 1}) {
        SCOPED_TRACE(k);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(dlg.PicImage[k]);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::RadioButton);
        EXPECT_EQ(a->text(QAccessible::Name), names[k]);
        EXPECT_TRUE(a->state().checkable);
        ASSERT_TRUE(a->actionInterface());
        EXPECT_TRUE(a->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.PicImage[i])->state().checked,
                      i == k)
                << i;
        }
        EXPECT_EQ(dlg.PicImage[k]->BorderStyle(), 1);
    }
}

TEST_F(NewArchiveDialogsTest, FrmCompressionSelectsTheCurrentLevel)
{
    struct Case {
        int16_t level;
        int option;
    } cases[] = {{9, 0}, {6, 1}, {-1, 2}, {3, 3}, {1, 4}, {0, 5}, {5, 2}, {-7, 2}};
    for (const Case &c : cases) {
        state.CompressionLevel = c.level;
        FrmCompression dlg(state);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dlg.CmOpt01[i]->isChecked(), i == c.option) << c.level << " " << i;
    }
    state.CompressionLevel = 1;
    FrmCompression dlg(state);
    EXPECT_EQ(dlg.windowTitle(), "Compression");
    EXPECT_EQ(dlg.Frame1->title(), "Compression options");
    EXPECT_EQ(dlg.CmOpt01[4]->text(), "Low compression (Fastest)");
    dlg.show();
    hoxtest::screenshot(&dlg, "FrmCompression");
}

TEST_F(NewArchiveDialogsTest, FrmCompressionOKWritesTheLevel)
{
    struct Case {
        int option;
        int16_t level;
        QByteArray text;
    } cases[] = {{2, -1, "-1"}, {5, 0, "0"}, {4, 1, "1"}, {0, 9, "9"}};
    for (const Case &c : cases) {
        // Reset to 6 on every pass so each click is a real change from the stored level.
        state.CompressionLevel = 6;
        hoxtest::answerNextModal("OK", [&](QWidget *w) {
            auto *dlg = qobject_cast<FrmCompression *>(w);
            ASSERT_TRUE(dlg);
            dlg->CmOpt01[c.option]->click();
        });
        ShowFrmCompression(state);
        EXPECT_EQ(state.CompressionLevel, c.level);
        // The whole file is one Compression section with CRLF line ends, and each OK replaces the
        // level written by the pass before.
        EXPECT_EQ(readFile(settings::SettingsFilePath()),
                  "[Compression]\r\nLevel=" + c.text + "\r\n");
        EXPECT_EQ(settings::ReadSetting(settings::kCompression, settings::kLevel), c.text);
    }
}

TEST_F(NewArchiveDialogsTest, FrmCompressionCloseBoxAndEscapeChangeNothing)
{
    state.CompressionLevel = 3;
    FrmCompression dlg(state);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    // Escape acts as the close box: the window goes, and the level chosen is not taken.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        dlg.show();
        // Choosing option 0 (level 9) before leaving shows that the choice is dropped. The second
        // pass shows the same dialog again.
        dlg.CmOpt01[0]->click();
        if (escape)
            pressEscape(&dlg);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(state.CompressionLevel, 3);
        // Leaving without OK writes no settings file at all.
        EXPECT_FALSE(QFile::exists(settings::SettingsFilePath()));
    }
}

}  // namespace

namespace {

// The caption a window manager cuts to its title bar is shown whole inside the dialog too, for
// each type; both dialogs fit their texts at 8, 12 and 16 points.
TEST_F(NewArchiveDialogsTest, EveryTypesCaptionIsReadWholeAtTheDesktopsFont)
{
    // Called for each page by misfitsAtDesktopSizes. Page 0 also checks the caption as the dialog
    // first shows it, before anything is clicked, and returning false after page 3 ends the pages.
    const auto eachType = [](QWidget &window, int page) {
        auto &dialog = static_cast<FrmNew &>(window);
        if (page == 0)
            EXPECT_EQ(dialog.TypeCaption->text(), "New archive type (Non-Compression archive)");
        if (page > 3)
            return false;
        // Choosing the kind through its handler puts that kind's caption in both the title and
        // TypeCaption, which must then match.
        dialog.PicImage_Click(page);
        EXPECT_EQ(dialog.TypeCaption->text(), dialog.windowTitle());
        return true;
    };
    // The compression dialog has no page callback, so it is checked in its single state.
    const std::vector<hoxtest::WindowToFit> windows = {
        {"new archive", [this] { return std::make_unique<FrmNew>(state); }, eachType},
        {"compression", [this] { return std::make_unique<FrmCompression>(state); }},
    };
    // Each misfit is one line of text, so an empty joined string means every window fits at every
    // size tried.
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}

}  // namespace
