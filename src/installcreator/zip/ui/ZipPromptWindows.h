#pragma once

#include "installcreator/zip/ZipPrompts.h"

#include <QPointer>
#include <QString>

class QWidget;

// The unzip callbacks' questions in windows: the system's message box, and an input box whose
// field masks what is typed, titled with the program's title.
class ZipPromptWindows : public ZipPrompts {
public:
    explicit ZipPromptWindows(QString programTitle, QWidget *owner = nullptr);

    Answer askYesNoCancel(const QString &text, const QString &title) override;
    QString askPassword(const QString &prompt) override;

private:
    QString programTitle_;
    QPointer<QWidget> owner_;
};
