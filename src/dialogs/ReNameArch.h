#pragma once

#include "ArchiveFileForm.h"

// "Rename Archive": a new name for the open archive in its own folder, keeping its extension;
// the archive stays open under the new name.
class ReNameArch : public ArchiveFileForm {
    Q_OBJECT
public:
    ReNameArch(ArchiveSession &session, MainWindowServices &main, QString &dialogFileName,
               QWidget *owner);

    QLineEdit *CurName;
    QLineEdit *NewName;

protected:
    void OKCmd_Click() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void renameTo(const QString &path, const QString &title);
};
