#include "ModalAnswer.h"
#include "platform/msgbox/SystemMsgBox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace win;

namespace {

QStringList captions(QWidget *w)
{
    QStringList out;
    for (QAbstractButton *b : qobject_cast<QMessageBox *>(w)->buttons())
        out << b->text().remove('&');
    out.sort();
    return out;
}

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

}  // namespace
