// The archive-file commands of the main window: new, open, close and delete the archive, add a
// file, add a directory.
#include "frmMain.h"

#include "FileListView.h"
#include "ToolImage.h"
#include "archive/KvlLock.h"
#include "archive/ui/FrmNew.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "platform/fs/SameFile.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Events.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Swallowed.h"

#include <optional>

namespace {

const char *const archiveFilter = "Hox File (*.Hox)|*.Hox|All files (*.*)|*.*";

void setUpDialog(CommonDialogControl &dialog, int32_t flags, const QString &title,
                 const QString &filter, const QString &defaultExt)
{
    dialog.Flags = flags;
    dialog.DialogTitle = title;
    dialog.Filter = filter;
    dialog.DefaultExt = defaultExt;
    dialog.CancelError = true;
}

// The handler of the add and new commands: a cancelled dialog ends them silently.
void reportUnlessCancelled(frmMain &main, const std::exception &error)
{
    const auto *raised = dynamic_cast<const vb::Error *>(&error);
    if (raised && raised->number == vb::errCancel)
        return;
    main.ShowMessage("An unknown error occured!", 0, 0);
}

}  // namespace

void frmMain::AddSingleFile()
{
    vb::closeAllFiles();
    std::optional<BusyScope> busy;
    try {
        setUpDialog(CommonDialog, 0x180C, "ADD files to archive", "All files (*.*)|*.*", "");
        CommonDialog.ShowOpen();
        const QString path = CommonDialog.FileName;
        // The same file reached under another name is still the open archive.
        if (fs::sameFile(path, state_.CurrentArchivePath)) {
            ShowMessage("You cannot add (" + path + ") as it is the current archive opened.", 0,
                        0);
        } else if (vb::fileLen(path) == 0) {
            ShowMessage("File (" + path + ") selected for adding to archive doesn't appear to "
                        "contain any data. Files must contain at lease (1) byte. This file will "
                        "not be included into the archive.",
                        0, 0);
        } else {
            busy.emplace(*this);
            const bool added =
                session_.add(state_.CurrentArchivePath, path, CommonDialog.FileTitle);
            // The ready lights come once the archive is listed again.
            busy->end(BusyScope::KeepLights);
            // The engine is silent when it refuses a file for a rule of ours: say why.
            if (!added && !state_.AddRefusal.isEmpty())
                ShowMessage("Error, could not add (" + path + ") to the archive: "
                                + state_.AddRefusal + ".",
                            0, 0);
            // Refused because another window is writing the archive: nothing changed here,
            // and the archive cannot be listed before that window is done. The window keeps
            // the archive and its rows as they were.
            if (added || state_.AddRefusal != kvllock::busyReason()) {
                SetMenusFilesPresent();
                session_.open(state_.CurrentArchivePath);
            }
            ReadyLights();
            ListFiles->focusRow(ListFiles->rowOf(CommonDialog.FileTitle));
        }
        state_.StartedFromCommandLine = vbFalse;
        takeFocus();
    } catch (const std::exception &error) {
        vb::noteSwallowed(__func__);
        busy.reset();
        reportUnlessCancelled(*this, error);
    }
}

void frmMain::AddDirectory()
{
    try {
        state_.FolderBrowseTarget = FolderTargetAddFolder;
        folders_.Show(session_, *this, this, true);
    } catch (const std::exception &error) {
        vb::noteSwallowed(__func__);
        reportUnlessCancelled(*this, error);
    }
}

void frmMain::NewArchive()
{
    vb::closeAllFiles();
    try {
        setUpDialog(CommonDialog, 0xC0E, "Save archive file", archiveFilter, ".Hox");
        CommonDialog.ShowSave();
        const QString path = CommonDialog.FileName;
        if (path.isEmpty())
            return;
        state_.CurrentArchiveTitle = CommonDialog.FileTitle;
        ShowArchiveStatus();
        SetMenusNewArchive();
        state_.IsEncrypted = vbFalse;
        state_.IsCompressed = vbFalse;
        // A failed delete leaves the file, which the create then refuses.
        if (FileHasData(path))
            session_.remove(path);
        const bool created = session_.create([this] { ShowFrmNew(state_, this); }, path);
        if (!created) {
            ShowMessage("Error, Unable to create new archive.", 0, 0);
            ResetToNoArchive();
        } else {
            ExtractPic->setToolEnabled(false);
            ExtractPic->setPicture(PictureList::ImageListGray, 3);
            FileInfoPic->setToolEnabled(false);
            FileInfoPic->setPicture(PictureList::ImageListGray, 6);
            AddPic->setToolEnabled(true);
            AddPic->setPicture(PictureList::ImageList, 4);
            ListFiles->clear();
        }
        state_.StartedFromCommandLine = vbFalse;
    } catch (const std::exception &error) {
        vb::noteSwallowed(__func__);
        reportUnlessCancelled(*this, error);
    }
}

void frmMain::OpenArchive()
{
    vb::closeAllFiles();
    // Every error is passed over and the next step runs; a cancel ends the command.
    auto step = [](const auto &f) {
        try {
            f();
        } catch (const std::exception &) {
            vb::noteSwallowed(__func__);
        }
    };
    try {
        setUpDialog(CommonDialog, 0x180C, "Open archive file", archiveFilter, "");
        CommonDialog.ShowOpen();
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        return;
    }
    const QString path = CommonDialog.FileName;
    if (path.isEmpty())
        return;
    step([&] {
        state_.CurrentArchiveTitle = CommonDialog.FileTitle;
        ShowArchiveStatus();
        state_.RowOnAdd = vbFalse;
        SetMenusOpenArchive();
    });
    if (!FileHasData(path))
        return;
    step([&] {
        BusyLights();
        vb::doEvents();
    });
    step([&] {
        if (!session_.open(path))
            ResetToNoArchive();
    });
    step([&] { ReadyLights(); });
    state_.StartedFromCommandLine = vbFalse;
}

void frmMain::CloseArchive()
{
    vb::closeAllFiles();
    ResetToNoArchive();
    ReadyLights();
}

void frmMain::DeleteArchive()
{
    ShowMessage("Are you sure you want to delete this archive?", 2, 1);
    if (state_.MessageResult != 1)
        return;
    QString refusal;
    if (!session_.remove(state_.CurrentArchivePath, &refusal)) {
        // Another window holding the archive is named as the add names it.
        ShowMessage(refusal.isEmpty() ? QString("Error, Could not delete archive.")
                                      : "Error, Could not delete archive: " + refusal + ".",
                    0, 0);
        return;
    }
    ResetToNoArchive();
}
