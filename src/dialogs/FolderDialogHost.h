#pragma once

#include "archive/KvlSupport.h"

#include <QString>

class ArchiveWindow;
class QWidget;

// What the folder dialog, its batches and the error list need from the main window: the list,
// the status line, the busy window, the window's own state and the archive engine's
// operations (each on the open archive, returning True on success). frmMain provides it.
class FolderDialogHost {
public:
    virtual ~FolderDialogHost() = default;

    // frmMain: the owner of the dialogs; its messages, lights, busy text and menu sets.
    virtual QWidget *MainWindow() = 0;
    virtual ArchiveWindow &Window() = 0;

    // ListFiles: the number of rows and a row's entry name (its stored bytes, which find the
    // entry, and the text they show), in the present order.
    virtual int ListCount() const = 0;
    virtual kvlsupport::EntryName ListName(int row) const = 0;

    // Status bar panel 1.
    virtual QString StatusText() const = 0;
    virtual void SetStatusText(const QString &text) = 0;

    // frmBusy shown modeless / closed (closing a closed one does nothing).
    virtual void ShowBusy() = 0;
    virtual void CloseBusy() = 0;
    // The main window enabled with the normal pointer, or disabled with the hourglass.
    virtual void SetMainEnabled(bool enabled) = 0;
    virtual void FocusMain() = 0;

    virtual bool ChkFile(const QString &archive) = 0;
    virtual bool KvlOpen(const QString &archive) = 0;
    virtual bool KvlExtract(const QString &archive, const kvlsupport::EntryName &entry,
                            const QString &destination) = 0;
    virtual bool KvlAdd(const QString &archive, const QString &file, const QString &entry) = 0;
    // The add batch: the KvlAdd calls on `archive` until EndAddBatch form one batch of the
    // engine (KvlAddBatch), which writes the directory once, at its end. Without a batch each
    // KvlAdd stands alone, as here by default.
    virtual void BeginAddBatch(const QString &archive) { Q_UNUSED(archive); }
    virtual void EndAddBatch() {}
    // The extract batch: the KvlExtract calls on `archive` until EndExtractBatch form one batch
    // of the engine (KvlExtractBatch), which locks the archive and walks its directory once.
    virtual void BeginExtractBatch(const QString &archive) { Q_UNUSED(archive); }
    virtual void EndExtractBatch() {}
};
