/*
 * Tests win::MsgBox, which shows a QMessageBox for VB-style flags and returns the vb answer for
 * the button clicked. hoxtest::answerNextModal clicks a named button on the next modal box and
 * first runs a check on it. In the last test, environment variables make MsgBox log each box to a
 * file and take answers from a list, so no box is shown.
 */
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "platform/msgbox/SystemMsgBox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace win;

namespace {

// Returns the button texts without their '&' markers and sorted, so the comparison does not depend
// on the order in which the box lays out its buttons.
QStringList captions(QWidget *w)
{
    QStringList out;
    for (QAbstractButton *b : qobject_cast<QMessageBox *>(w)->buttons())
        out << b->text().remove('&');
    out.sort();
    return out;
}

// Each flag set must show exactly its buttons and return the answer for the one clicked. With no
// title given, the box shows "Hoxley 1.0". An empty answerFailures() means the box was found and
// the named button clicked.
TEST(SystemMsgBoxTest, ButtonSetsGiveVbAnswers)
{
    struct Case {
        int flags;
        QStringList buttons;
        QString click;
        int answer;
    } cases[] = {
        {vbOKOnly, {"OK"}, "OK", vbOK},
        {vbOKCancel, {"Cancel", "OK"}, "Cancel", vbCancel},
        {vbAbortRetryIgnore, {"Abort", "Ignore", "Retry"}, "Ignore", vbIgnore},
        {vbYesNoCancel | vbQuestion, {"Cancel", "No", "Yes"}, "Yes", vbYes},
        {vbYesNo | vbExclamation, {"No", "Yes"}, "No", vbNo},
        {vbRetryCancel | vbCritical, {"Cancel", "Retry"}, "Retry", vbRetry},
    };
    for (const Case &c : cases) {
        hoxtest::resetAnswers();
        hoxtest::answerNextModal(c.click, [&](QWidget *w) {
            EXPECT_EQ(captions(w), c.buttons) << c.flags;
            EXPECT_EQ(w->windowTitle(), "Hoxley 1.0");
        });
        EXPECT_EQ(MsgBox("Question?", c.flags), c.answer) << c.flags;
        EXPECT_EQ(hoxtest::answerFailures(), "");
    }
}

TEST(SystemMsgBoxTest, IconTitleAndDefaultButton)
{
    // With no button name given, the check clicks the default button itself. vbDefaultButton2
    // makes No, the second button, the default.
    hoxtest::answerNextModal("", [](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        EXPECT_EQ(box->windowTitle(), "Installer");
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->text(), "Incorrect Format:\n\nHKEY_X\\");
        EXPECT_EQ(box->defaultButton()->text().remove('&'), "No");
        box->defaultButton()->click();
    });
    EXPECT_EQ(MsgBox("Incorrect Format:\n\nHKEY_X\\", vbYesNo | vbInformation | vbDefaultButton2,
                     "Installer"),
              vbNo);
}

class SystemMsgBoxSeamTest : public hoxtest::TestEnv {};

TEST_F(SystemMsgBoxSeamTest, ChildProcessSeamLogsAndAnswersFromTheEnvironment)
{
    const QString log = path("boxes.log");
    setEnv("HOXLEY_TEST_MSGBOX", log);
    // One word is taken per box and matched without case or '&'. "abort" matches nothing on a
    // Yes/No box, so that box gives vbNo, its default button. The fourth box, with no word left,
    // gives vbOK.
    setEnv("HOXLEY_TEST_ANSWERS", "no,&CANCEL,abort");
    hoxtest::resetAnswers();
    const struct {
        int flags;
        int answer;
    } boxes[] = {{vbYesNo | vbQuestion, vbNo},
                 {vbOKCancel, vbCancel},
                 {vbYesNo | vbDefaultButton2, vbNo},  // "abort" is not in the set
                 {vbOKOnly | vbCritical, vbOK}};       // no word left
    for (const auto &b : boxes)
        EXPECT_EQ(MsgBox("Incorrect Format:\n\nHKEY_X\\", b.flags), b.answer) << b.flags;
    // Each log line holds the button set, the icon flag, the text with its line breaks written as
    // "\n", and the button chosen. The third line shows that vbDefaultButton2 is not logged.
    EXPECT_EQ(readFile(log), "4\t32\tIncorrect Format:\\n\\nHKEY_X\\\tNo\n"
                             "1\t0\tIncorrect Format:\\n\\nHKEY_X\\\tCancel\n"
                             "4\t0\tIncorrect Format:\\n\\nHKEY_X\\\tNo\n"
                             "0\t16\tIncorrect Format:\\n\\nHKEY_X\\\tOK\n");
    // A count of zero shows that no modal box was answered, so MsgBox showed no box.
    EXPECT_EQ(hoxtest::answeredCount(), 0);
}

}  // namespace
