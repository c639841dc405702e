/*
 * Shows the two unzip questions as windows owned by the widget given at construction. The QPointer
 * becomes null if that widget is destroyed, and the boxes then have no owner.
 */
#include "installcreator/zip/ui/ZipPromptWindows.h"

#include "platform/msgbox/SystemMsgBox.h"
#include "platform/ui/Modal.h"

#include <QInputDialog>
#include <QLineEdit>

ZipPromptWindows::ZipPromptWindows(QString programTitle, QWidget *owner)
    : programTitle_(std::move(programTitle)), owner_(owner)
{
}

ZipPrompts::Answer ZipPromptWindows::askYesNoCancel(const QString &text, const QString &title)
{
    // Any result other than Yes or No, closing the box included, is answered as Cancel.
    switch (win::MsgBox(text, win::vbYesNoCancel | win::vbExclamation, title, owner_)) {
    case win::vbYes: return Answer::Yes;
    case win::vbNo: return Answer::No;
    default: return Answer::Cancel;
    }
}

QString ZipPromptWindows::askPassword(const QString &prompt)
{
    QInputDialog box(owner_);
    box.setWindowTitle(programTitle_);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(QLineEdit::Password);
    box.setWindowModality(Qt::ApplicationModal);
    if (ui::runModal(box) != QDialog::Accepted)
        return {};
    QString typed = box.textValue();
    // The field is emptied after its text is taken, so the box no longer holds the password.
    box.setTextValue(QString());
    return typed;
}
