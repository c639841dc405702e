/*
 * Shows a QMessageBox driven by VB MsgBox flags. The low four bits pick the button set, bits 4 to
 * 6 the icon, and bits 8 to 11 the default button. Each added button is paired with its VB answer
 * code. The test seam is asked first, and its index picks the code without any window. Otherwise
 * the box runs modally and the clicked button's code is returned.
 */
#include "SystemMsgBox.h"

#include "TestAnswers.h"
#include "platform/ui/Modal.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace win {

namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonSpec> buttonSet(int set)
{
    using B = QMessageBox;
    switch (set) {
    case vbOKCancel: return {{B::Ok, vbOK}, {B::Cancel, vbCancel}};
    case vbAbortRetryIgnore: return {{B::Abort, vbAbort}, {B::Retry, vbRetry}, {B::Ignore, vbIgnore}};
    case vbYesNoCancel: return {{B::Yes, vbYes}, {B::No, vbNo}, {B::Cancel, vbCancel}};
    case vbYesNo: return {{B::Yes, vbYes}, {B::No, vbNo}};
    case vbRetryCancel: return {{B::Retry, vbRetry}, {B::Cancel, vbCancel}};
    default: return {{B::Ok, vbOK}};
    }
}

QMessageBox::Icon iconOf(int flags)
{
    // For vbYesNo + vbQuestion = 36, 36 & 0x70 = 32 gives Question, and 36 & 0x0F = 4 gives the
    // Yes/No set.
    switch (flags & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The captions Windows gives its buttons, whatever language Qt would choose.
QString captionOf(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return "OK";
    case QMessageBox::Cancel: return "Cancel";
    case QMessageBox::Abort: return "&Abort";
    case QMessageBox::Retry: return "&Retry";
    case QMessageBox::Ignore: return "&Ignore";
    case QMessageBox::Yes: return "&Yes";
    case QMessageBox::No: return "&No";
    default: return {};
    }
}

}  // namespace

int MsgBox(const QString &prompt, int flags, const QString &title, QWidget *owner)
{
    QMessageBox box(owner);
    box.setWindowTitle(title.isEmpty() ? QString(kDefaultMsgBoxTitle) : title);
    box.setText(prompt);
    box.setIcon(iconOf(flags));
    box.setWindowModality(Qt::ApplicationModal);
    const std::vector<ButtonSpec> specs = buttonSet(flags & 0x0F);
    std::vector<std::pair<QAbstractButton *, int>> answers;
    for (const ButtonSpec &s : specs) {
        QPushButton *b = box.addButton(s.button);
        b->setText(captionOf(s.button));
        answers.emplace_back(b, s.answer);
    }
    // vbDefaultButton2 = 256 gives index 1, the second button; an index past the set, such as 2
    // with OK/Cancel, falls back to the first.
    size_t def = size_t((flags & 0xF00) >> 8);
    if (def >= answers.size())
        def = 0;
    box.setDefaultButton(static_cast<QPushButton *>(answers[def].first));
    QStringList captions;
    for (const auto &a : answers)
        captions << a.first->text();
    const int seamAnswer =
        msgbox::answerFromEnvironment(captions, int(def), flags & 0x0F, flags & 0x70, prompt);
    if (seamAnswer >= 0)
        return answers[size_t(seamAnswer)].second;
    // The answer for a box closed without a button: Cancel when the set has it, the lone button's
    // answer for a one-button set, and otherwise 0, which makes the last line return the first
    // button's answer.
    int cancel = specs.size() == 1 ? specs[0].answer : 0;
    for (const ButtonSpec &s : specs) {
        if (s.answer == vbCancel)
            cancel = vbCancel;
    }
    ui::runModal(box);
    for (auto &[button, answer] : answers) {
        if (box.clickedButton() == button)
            return answer;
    }
    return cancel ? cancel : answers.front().second;
}

}  // namespace win
