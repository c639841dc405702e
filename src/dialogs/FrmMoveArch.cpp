#include "FrmMoveArch.h"

#include "FrmDir.h"

FrmMoveArch::FrmMoveArch(ArchiveSession &session, MainWindowServices &main,
                         FolderDialogs &folders, CommonDialogControl &commonDialog,
                         QWidget *owner)
    : ArchiveFolderForm(session, main, folders, commonDialog, owner,
                        {"Move Archive (", "New location:",
                         "You must enter a path to move the archive to.", "move"},
                        FolderTargetMoveArchive, true)
{
    setObjectName("FrmMoveArch");
}
