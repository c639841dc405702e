#pragma once

#include "ModalAnswer.h"

#include <QFileDialog>
#include <QLineEdit>
#include <functional>

// Answers the next common dialog: types `name` into its file-name box, lets `inspect` look at
// the dialog, then clicks `button` ("Open", "Save" or "Cancel").
inline void answerFileDialog(const QString &name, const QString &button,
                             std::function<void(QFileDialog *)> inspect = {})
{
    hoxtest::answerNextModal(button, [=](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return;
        if (inspect)
            inspect(dialog);
        if (!name.isNull()) {
            if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
                edit->setText(name);
        }
    });
}
