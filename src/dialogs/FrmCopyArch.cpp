/*
 * Sets up the shared folder form for copying: its texts, the folder dialog's copy mode, and move
 * off, so the archive stays open at its own path.
 */
#include "FrmCopyArch.h"

#include "FrmDir.h"

FrmCopyArch::FrmCopyArch(ArchiveSession &session, MainWindowServices &main,
                         FolderDialogs &folders, QString &dialogFileName, QWidget *owner)
    : ArchiveFolderForm(session, main, folders, dialogFileName, owner,
                        {"Copy Archive (", "Copy location:",
                         "You must enter a path to copy the archive to.", "copy"},
                        FolderTargetCopyArchive, false)
{
    setObjectName("FrmCopyArch");
}
