#pragma once

#include "archive/ModConvertArch.h"
#include "archive/ui/FrmConvertLoader.h"
#include "platform/dialogs/CommonDialog.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

class ArchiveSession;
class MainWindowServices;

// The archive converter: its load asks for an old archive and lists its entries; Convert
// extracts them into a work folder of their own, asks for the new type, writes the new archive
// there and puts a complete copy of it in the old file's place. The old file is replaced only
// when every entry was extracted and added and the new archive, opened through the engine,
// lists every one of them with its name and size; otherwise it stays as it was.
class FrmConvert : public QDialog {
    Q_OBJECT
public:
    FrmConvert(ArchiveSession &session, MainWindowServices &main, QWidget *parent = nullptr);

    QTreeWidget *ListFiles;
    QLabel *Label1;
    QPushButton *CmdCancel;
    QPushButton *OKCmd;
    CommonDialogControl Dlg;

    // The load: false when the window closed during it (no file chosen, or not an old archive).
    bool load();
    // The work folder of the running (or last) conversion; empty before one began.
    const QString &workFolder() const { return workFolder_; }

    // How many work-folder names Convert draws before it gives up.
    static constexpr int WorkFolderDraws = 1000;

    void OKCmd_Click();

public slots:
    void done(int result) override;

signals:
    // Convert showed the progress window, which outlives this window.
    void progressWindowShown(FrmConvertLoader *window);

private:
    ArchiveSession &session_;
    MainWindowServices &main_;
    ConverterState conv_;
    OldListing listing_;
    QString workFolder_;
    std::vector<ConvertedEntry> extracted_;  // every entry extracted, as the new archive holds it
    QPointer<FrmConvertLoader> loader_;

    void fillList();
    void makeWorkFolder();
    bool extractAll(QStringList &files);
    bool writeNewArchive(const QStringList &files, QString &newArchive);
    void stopAndComeBack(const QString &message);
    void showMessage(const QString &message);
};

// The File menu's converter: shows FrmConvert modally, owned by `owner`; `finished` runs once
// the converter window and its progress window are both gone.
void ShowFrmConvert(ArchiveSession &session, MainWindowServices &main, QWidget *owner,
                    std::function<void()> finished);
