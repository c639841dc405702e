#pragma once

#include "dialogs/FolderDialogHost.h"
#include "dialogs/FrmDir.h"

#include <QObject>

#include <memory>

class frmMain;
class KvlAddBatch;
class KvlExtractBatch;

// The main window as the folder dialog sees it, with the one FrmDir and FrmErrors of the
// program. It lives as a child of frmMain and is made on first use (HostOf).
class FrmMainFolderHost : public QObject, public FolderDialogHost {
    Q_OBJECT
public:
    explicit FrmMainFolderHost(frmMain &main);
    ~FrmMainFolderHost() override;

    static FrmMainFolderHost &HostOf(frmMain &main);

    FolderDialogs Folders;

    QWidget *MainWindow() override;
    ArchiveWindow &Window() override;
    int ListCount() const override;
    kvlsupport::EntryName ListName(int row) const override;
    QString StatusText() const override;
    void SetStatusText(const QString &text) override;
    void ShowBusy() override;
    void CloseBusy() override;
    void SetMainEnabled(bool enabled) override;
    void FocusMain() override;
    bool ChkFile(const QString &archive) override;
    bool KvlOpen(const QString &archive) override;
    bool KvlExtract(const QString &archive, const kvlsupport::EntryName &entry,
                    const QString &destination) override;
    bool KvlAdd(const QString &archive, const QString &file, const QString &entry) override;
    void BeginAddBatch(const QString &archive) override;
    void EndAddBatch() override;
    void BeginExtractBatch(const QString &archive) override;
    void EndExtractBatch() override;

private:
    frmMain &main_;
    std::unique_ptr<KvlAddBatch> addBatch_;
    std::unique_ptr<KvlExtractBatch> extractBatch_;
};
