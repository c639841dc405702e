/*
 * Drives the message box through ShowMessage and checks both how a shown box looked and what it
 * answered. hoxtest::answerNextModal queues a callback that runs while the box is modal. The
 * callback reads the box through look or presses keys on it, then the named caption is clicked,
 * ShowMessage returns, and the test reads state.MessageResult and the calls RecordingLights saw.
 * Some tests build frmMessageBox directly and call fill, with no modal run. Each test starts with
 * the answer queue reset, and teardown fails it on any answering failure that was recorded.
 */
#include "common/ProgramState.h"
#include "common/StatusLights.h"
#include "common/frmMessageBox.h"
#include "common/mdbMsgBox.h"
#include "platform/ui/Modal.h"
#include "platform/vb/Error.h"

#include "ModalAnswer.h"
#include "WindowFit.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Records each light change in call order, so a test can check that every box is wrapped in
// exactly one busy followed by one ready.
struct RecordingLights : StatusLights {
    QStringList calls;
    void BusyLights() override { calls << "busy"; }
    void ReadyLights() override { calls << "ready"; }
};

// What a shown box looked like.
struct BoxView {
    QStringList captions;  // visible buttons, left to right
    // Captions of the visible buttons whose font is bold; the cases expect exactly one, the last
    // caption.
    QStringList bold;
    QString focused;
    // Indexes into imgIcon of the pictures that are visible; empty when none is shown.
    QList<int> icons;  // visible pictures
    QString message;
    QString title;
    // True only while the box is modal and is also the application's active modal widget.
    bool modal = false;
};

// Returns an all-empty view when w is not a frmMessageBox, so a wrong window fails the comparisons
// instead of crashing.
BoxView look(QWidget *w)
{
    BoxView v;
    auto box = qobject_cast<frmMessageBox *>(w);
    if (!box)
        return v;
    // Walks PctButton from index 2 down to 0, so captions come out in the order the cases compare
    // as left to right.
    for (int i = 2; i >= 0; --i) {
        QPushButton *b = box->PctButton[i];
        if (b->isVisible()) {
            v.captions << b->text();
            if (b->font().bold())
                v.bold << b->text();
        }
    }
    if (auto f = qobject_cast<QPushButton *>(box->focusWidget()))
        v.focused = f->text();
    for (int i = 0; i < 4; ++i) {
        if (box->imgIcon[i]->isVisible())
            v.icons << i;
    }
    v.message = box->lblMessage->text();
    v.title = box->windowTitle();
    // Checks both conditions because a modal flag alone does not show that this box is the one
    // that holds the modal loop.
    v.modal = box->isModal() && QApplication::activeModalWidget() == box;
    return v;
}

void pressKey(QWidget *w, int key)
{
    // Sends to the focused widget when there is one, so Return reaches the focused button;
    // otherwise it goes to the box itself.
    QWidget *target = w->focusWidget() ? w->focusWidget() : w;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { hoxtest::resetAnswers(); }
    // An empty string means no queued answer went wrong, such as a caption that no visible button
    // had.
    void TearDown() override { EXPECT_EQ(hoxtest::answerFailures(), QString()); }

    // Shows a box, looks at it and clicks `answer`; returns what it looked like.
    BoxView showAndAnswer(int buttons, int icon, const QString &answer,
                          const QString &shot = {})
    {
        BoxView seen;
        // The callback runs while ShowMessage is blocked on the shown box, so seen is filled
        // before ShowMessage returns it.
        hoxtest::answerNextModal(answer, [&](QWidget *w) {
            seen = look(w);
            if (!shot.isEmpty())
                hoxtest::screenshot(w, shot);
        });
        ShowMessage(state, &lights, "Message text", buttons, icon);
        return seen;
    }

    ProgramState state;
    RecordingLights lights;
};

TEST_F(MessageBoxTest, ButtonSetsLeftToRightBoldFocusAndAnswers)
{
    struct Case {
        int buttons;
        QStringList captions;
        QString focused;
        QString click;
        int16_t answer;
    };
    // Example: buttons 1 shows Cancel then OK, with focus on Cancel and OK bold; clicking Cancel
    // stores 3, clicking OK stores 0.
    const Case cases[] = {
        {0, {"OK"}, "OK", "OK", 0},
        {1, {"Cancel", "OK"}, "Cancel", "Cancel", 3},
        {1, {"Cancel", "OK"}, "Cancel", "OK", 0},
        {2, {"No", "Yes"}, "No", "Yes", 1},
        {2, {"No", "Yes"}, "No", "No", 2},
        {3, {"Cancel", "No", "Yes"}, "Cancel", "Cancel", 3},
        {4, {"Cancel", "Retry"}, "Cancel", "Retry", 4},
        {5, {"Abort", "Ignore", "Retry"}, "Abort", "Abort", 6},
        {5, {"Abort", "Ignore", "Retry"}, "Abort", "Ignore", 5},
        {5, {"Abort", "Ignore", "Retry"}, "Abort", "Retry", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("buttons %1, click %2").arg(c.buttons).arg(c.click).toStdString());
        // Set to 99, which is no answer code, so a box that writes no result is caught.
        state.MessageResult = 99;
        const BoxView v = showAndAnswer(c.buttons, msgbox::IconError, c.click,
                                        QString("frmMessageBox-buttons%1").arg(c.buttons));
        EXPECT_EQ(v.captions, c.captions);
        EXPECT_EQ(v.bold, QStringList{c.captions.last()});
        EXPECT_EQ(v.focused, c.focused);
        EXPECT_EQ(v.title, "Hoxley");
        EXPECT_EQ(v.message, "Message text");
        EXPECT_TRUE(v.modal);
        EXPECT_EQ(state.MessageResult, c.answer);
    }
}

TEST_F(MessageBoxTest, IconsShowOnePictureOrNone)
{
    const QList<int> expected[] = {{0}, {1}, {2}, {3}, {}};
    // Codes 0 to 3 each show the one picture of that index; code 4 shows none.
    for (int icon = 0; icon <= 4; ++icon) {
        SCOPED_TRACE(icon);
        const BoxView v = showAndAnswer(msgbox::OK, icon, "OK",
                                        QString("frmMessageBox-icon%1").arg(icon));
        EXPECT_EQ(v.icons, expected[icon]);
    }
}

TEST_F(MessageBoxTest, AssistiveToolsHearAnAlertWithTheKindOfItsPicture)
{
    // The spoken kind depends on the buttons as well as the picture: icon 1 is Warning with OK
    // alone but Question with OK/Cancel or Yes/No; icon 2 likewise.
    const struct {
        int buttons;
        int icon;
        const char *kind;
    } cases[] = {{0, 0, "Error"},    {2, 0, "Error"},    {0, 1, "Warning"},
                 {2, 1, "Question"}, {1, 1, "Question"}, {3, 2, "Question"},
                 {0, 2, "Warning"},  {0, 3, "Information"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("buttons %1, icon %2").arg(c.buttons).arg(c.icon).toStdString());
        frmMessageBox box(state, nullptr);
        box.fill("Message text", c.buttons, c.icon);
        // The box is shown without ShowMessage, so no answer is queued and the box closes when it
        // goes out of scope.
        box.show();
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&box);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::AlertMessage);
        EXPECT_EQ(a->text(QAccessible::Name), "Hoxley");
        EXPECT_EQ(a->text(QAccessible::Description), "Message text");
        QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(box.imgIcon[c.icon]);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->text(QAccessible::Name), c.kind);
        EXPECT_FALSE(picture->state().invisible);
        // The picture must be a child of the alert, and not merely exist, for the kind to be heard
        // with it.
        EXPECT_EQ(a->indexOfChild(picture) >= 0, true);
    }
}

TEST_F(MessageBoxTest, CautionPicturesOneAndTwoAreTheSame)
{
    frmMessageBox box(state, nullptr);
    // Pictures are compared as images, so two labels with equal pixels count as the same even if
    // they hold separate pixmaps.
    EXPECT_EQ(box.imgIcon[1]->pixmap().toImage(), box.imgIcon[2]->pixmap().toImage());
    EXPECT_NE(box.imgIcon[0]->pixmap().toImage(), box.imgIcon[1]->pixmap().toImage());
    EXPECT_NE(box.imgIcon[3]->pixmap().toImage(), box.imgIcon[1]->pixmap().toImage());
}

TEST_F(MessageBoxTest, EnterPressesFocusedButtonEscapeDoesNothing)
{
    struct Case {
        int buttons;
        int16_t answer;
    };
    for (const Case c : {Case{msgbox::YesNo, msgbox::AnswerNo}, Case{msgbox::OK, msgbox::AnswerOK},
                         Case{msgbox::AbortIgnoreRetry, msgbox::AnswerAbort}}) {
        SCOPED_TRACE(c.buttons);
        state.MessageResult = 99;
        bool stillOpenAfterEscape = false;
        hoxtest::answerNextModal("", [&](QWidget *w) {
            // Escape goes first; processEvents lets any reaction to it happen before the box is
            // checked to be still open with the result unchanged.
            pressKey(w, Qt::Key_Escape);
            QApplication::processEvents();
            stillOpenAfterEscape = w->isVisible() && state.MessageResult == 99;
            // Return presses the focused button, which the first test shows is the leftmost one:
            // No, OK and Abort for these three sets.
            pressKey(w, Qt::Key_Return);
        });
        ShowMessage(state, &lights, "Enter", c.buttons, msgbox::IconCaution);
        EXPECT_TRUE(stillOpenAfterEscape);
        EXPECT_EQ(state.MessageResult, c.answer);
    }
}

TEST_F(MessageBoxTest, WindowCloseRequestIsIgnored)
{
    bool stillOpen = false;
    hoxtest::answerNextModal("Yes", [&](QWidget *w) {
        w->close();
        // Read straight after close(), so the box has to refuse the close request for this to stay
        // true.
        stillOpen = w->isVisible();
    });
    ShowMessage(state, &lights, "Close?", msgbox::YesNo, msgbox::IconCaution);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(state.MessageResult, msgbox::AnswerYes);
}

TEST_F(MessageBoxTest, EveryCallMakesAFreshWindowAndSetsTheLights)
{
    QPointer<QWidget> first;
    hoxtest::answerNextModal("Retry", [&](QWidget *w) { first = w; });
    ShowMessage(state, &lights, "first", msgbox::AbortIgnoreRetry, msgbox::IconInformation);
    // Lets any deferred deletion run; QPointer turns null only once the widget is destroyed.
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull()) << "the box must be destroyed once answered";

    const BoxView second = showAndAnswer(msgbox::OK, msgbox::IconNone, "OK");
    EXPECT_EQ(second.captions, QStringList{"OK"});
    EXPECT_TRUE(second.icons.isEmpty());
    // Two boxes give two busy/ready pairs, in this order and with nothing in between.
    EXPECT_EQ(lights.calls, (QStringList{"busy", "ready", "busy", "ready"}));
    EXPECT_EQ(hoxtest::answeredCount(), 2);
}

TEST_F(MessageBoxTest, ButtonsCodeOutsideTheTableShowsOneOK)
{
    // Codes below 0 and at or above 6 fall back to the OK set and store AnswerOK.
    for (int buttons : {-1, 6, 1000}) {
        SCOPED_TRACE(buttons);
        state.MessageResult = 99;
        const BoxView v = showAndAnswer(buttons, msgbox::IconError, "OK");
        EXPECT_EQ(v.captions, QStringList{"OK"});
        EXPECT_EQ(v.focused, "OK");
        EXPECT_EQ(state.MessageResult, msgbox::AnswerOK);
    }
}

TEST_F(MessageBoxTest, IconCodeOutsideTheTableRaisesAndShowsNothing)
{
    for (int icon : {-1, 5}) {
        SCOPED_TRACE(icon);
        lights.calls.clear();
        try {
            ShowMessage(state, &lights, "bad", msgbox::OK, icon);
            ADD_FAILURE() << "no error raised";
        } catch (const vb::Error &e) {
            // The error is raised before the busy light is set and before any box is shown, as the
            // next two checks require.
            EXPECT_EQ(e.number, 340);
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(lights.calls.isEmpty());
    }
}

TEST_F(MessageBoxTest, ModalHookCanAnswerInTheUsersPlace)
{
    QString seen;
    // setModalHook returns the previous hook so it can be restored; while installed, the hook's
    // answer replaces the user's click.
    auto previous = ui::setModalHook([&](QWidget &w) -> std::optional<int> {
        seen = static_cast<frmMessageBox &>(w).lblMessage->text();
        return msgbox::AnswerNo;
    });
    ShowMessage(state, &lights, "Replace it?", msgbox::YesNo, msgbox::IconCaution);
    ui::setModalHook(previous);
    EXPECT_EQ(seen, "Replace it?");
    EXPECT_EQ(state.MessageResult, msgbox::AnswerNo);
    // The lights are still switched even though no box was shown to the user.
    EXPECT_EQ(lights.calls, (QStringList{"busy", "ready"}));
}

TEST_F(MessageBoxTest, ChildProcessSeamLogsAndAnswersFromTheEnvironment)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("boxes.log");
    // With these variables set, each box writes one tab-separated log line (buttons, icon, message
    // with its newline escaped, answer) and takes its answer from the next word in the list.
    qputenv("HOXLEY_TEST_MSGBOX", log.toLocal8Bit());
    qputenv("HOXLEY_TEST_ANSWERS", "no,CANCEL,retry");
    const struct {
        int buttons;
        int16_t answer;
    } boxes[] = {{msgbox::YesNo, msgbox::AnswerNo},
                 {msgbox::OKCancel, msgbox::AnswerCancel},
                 {msgbox::YesNo, msgbox::AnswerYes},  // "retry" is not in the set
                 {msgbox::OK, msgbox::AnswerOK}};      // no word left
    for (const auto &b : boxes) {
        ShowMessage(state, &lights, "line one\nline two", b.buttons, msgbox::IconCaution);
        EXPECT_EQ(state.MessageResult, b.answer);
    }
    qunsetenv("HOXLEY_TEST_MSGBOX");
    qunsetenv("HOXLEY_TEST_ANSWERS");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "2\t1\tline one\\nline two\tNo\n"
              "1\t1\tline one\\nline two\tCancel\n"
              "2\t1\tline one\\nline two\tYes\n"
              "0\t1\tline one\\nline two\tOK\n");
    // No box went through the modal answering helpers; all four were answered from the
    // environment.
    EXPECT_EQ(hoxtest::answeredCount(), 0);
    EXPECT_EQ(lights.calls.count("busy"), 4);
    EXPECT_EQ(lights.calls.last(), "ready");
}

TEST(AnswerCodeOf, CaptionsAreExactAndCaseSensitive)
{
    const std::pair<const char *, int> cases[] = {
        {"OK", 0},    {"Yes", 1},    {"No", 2},    {"Cancel", 3}, {"Retry", 4},
        {"Ignore", 5}, {"Abort", 6}, {"ok", 7},    {"YES", 7},    {"", 7},
    };
    // Only the exact captions map to 0 to 6; any other text, including a different case or an
    // empty string, gives 7.
    for (const auto &[caption, code] : cases)
        EXPECT_EQ(AnswerCodeOf(caption), code) << caption;
}

}  // namespace

namespace {

// A question with three buttons, then with the widest captions, at 8, 12 and 16 points.
TEST_F(MessageBoxTest, TheBoxFitsItsTextsAtTheDesktopsFont)
{
    // The factory builds the first state of the box; the page callback refills the same window for
    // page 1 and returns false once there are no more pages.
    const std::vector<hoxtest::WindowToFit> windows = {
        {"message box", [this] {
             auto box = std::make_unique<frmMessageBox>(state, &lights);
             box->fill("The archive has been changed. Do you want to keep it?", 3, 1);
             return box;
         },
         [](QWidget &window, int page) {
             if (page > 1)
                 return false;
             static_cast<frmMessageBox &>(window).fill("Could not read the file.", 5, 0);
             return true;
         }},
    };
    // An empty joined string means no text was clipped at any of the desktop font sizes tried.
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}

}  // namespace
