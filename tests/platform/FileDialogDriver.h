#pragma once

#include "ModalAnswer.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <functional>

// Answers the next common dialog: lets `inspect` look at it, types `name` into its file-name
// box as a user would (a typed name replaces the file highlighted in the list), then clicks
// `button` ("Open", "Save" or "Cancel"). A null `name` types nothing.
inline void answerFileDialog(const QString &name, const QString &button,
                             std::function<void(QFileDialog *)> inspect = {})
{
    hoxtest::answerNextModal(button, [=](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return;
        if (inspect)
            inspect(dialog);
        if (name.isNull())
            return;
        for (auto *view : dialog->findChildren<QAbstractItemView *>()) {
            if (view->selectionModel())
                view->selectionModel()->clear();
        }
        if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
            edit->setText(name);
    });
}
