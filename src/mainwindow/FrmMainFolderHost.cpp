/*
 * Exposes frmMain to folder operations through a host object that the window owns. The host
 * forwards list reads, status text, the busy form, enabling and the archive calls. HostOf finds
 * the host by object name among the window's direct children and creates one only when none is
 * found. KvlAdd and KvlExtract use the open batch when its archive matches and fall back to a
 * single call otherwise.
 */
#include "FrmMainFolderHost.h"

#include "FileListView.h"
#include "archive/KvlExtract.h"
#include "archive/KvlOpen.h"
#include "archive/KvlWrite.h"
#include "frmMain.h"

namespace {
const char *const hostName = "FrmMainFolderHost";
}

FrmMainFolderHost::FrmMainFolderHost(frmMain &main)
    : QObject(&main), main_(main)
{
    setObjectName(hostName);
}

FrmMainFolderHost::~FrmMainFolderHost() = default;  // after the batches' complete types

FrmMainFolderHost &FrmMainFolderHost::HostOf(frmMain &main)
{
    // The host is parented to the window, so Qt deletes it along with the window.
    auto *host = main.findChild<FrmMainFolderHost *>(hostName, Qt::FindDirectChildrenOnly);
    return host ? *host : *new FrmMainFolderHost(main);
}

QWidget *FrmMainFolderHost::MainWindow() { return &main_; }
ArchiveWindow &FrmMainFolderHost::Window() { return main_; }
int FrmMainFolderHost::ListCount() const { return main_.ListFiles->count(); }
kvlsupport::EntryName FrmMainFolderHost::ListName(int row) const
{
    return main_.ListFiles->rowName(row);
}

QString FrmMainFolderHost::StatusText() const { return main_.StatusText(); }
void FrmMainFolderHost::SetStatusText(const QString &text) { main_.SetStatusText(text); }
void FrmMainFolderHost::ShowBusy() { main_.frmBusy.Show(); }
void FrmMainFolderHost::CloseBusy() { main_.frmBusy.Close(); }

void FrmMainFolderHost::SetMainEnabled(bool enabled)
{
    main_.setEnabled(enabled);
    // A disabled window shows the wait cursor until it is enabled again.
    if (enabled)
        main_.unsetCursor();
    else
        main_.setCursor(Qt::WaitCursor);
}

void FrmMainFolderHost::FocusMain() { main_.takeFocus(); }

bool FrmMainFolderHost::ChkFile(const QString &archive)
{
    return ::ChkFile(main_.state(), main_, archive);
}

bool FrmMainFolderHost::KvlOpen(const QString &archive)
{
    return ::KvlOpen(main_.state(), main_, archive);
}

bool FrmMainFolderHost::KvlExtract(const QString &archive, const kvlsupport::EntryName &entry,
                                   const QString &destination)
{
    // The batch is used only when the archive path text matches exactly; any other archive gets a
    // one-off extract.
    if (extractBatch_ && extractBatch_->archive() == archive)
        return extractBatch_->KvlExtract(entry, destination);
    return ::KvlExtract(main_.state(), main_, archive, entry, destination);
}

bool FrmMainFolderHost::KvlAdd(const QString &archive, const QString &file, const QString &entry)
{
    if (addBatch_ && addBatch_->archive() == archive)
        return addBatch_->KvlAdd(file, entry);
    return ::KvlAdd(main_.state(), main_, archive, file, entry);
}

void FrmMainFolderHost::BeginAddBatch(const QString &archive)
{
    // Starting a batch ends the previous one first, so at most one add batch is open at a time.
    EndAddBatch();
    addBatch_ = std::make_unique<KvlAddBatch>(main_.state(), main_, archive);
}

void FrmMainFolderHost::EndAddBatch()
{
    // finish runs before the batch is destroyed; the extract batch has no such step and is simply
    // destroyed.
    if (addBatch_)
        addBatch_->finish();
    addBatch_.reset();
}

void FrmMainFolderHost::BeginExtractBatch(const QString &archive)
{
    EndExtractBatch();
    extractBatch_ = std::make_unique<KvlExtractBatch>(main_.state(), main_, archive);
}

void FrmMainFolderHost::EndExtractBatch()
{
    extractBatch_.reset();
}
