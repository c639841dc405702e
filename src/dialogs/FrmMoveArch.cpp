/*
 * Sets up the shared archive-folder form for moving: its caption, prompt, empty-path message, verb
 * "move" and the move folder target.
 */
#include "FrmMoveArch.h"

#include "FrmDir.h"

FrmMoveArch::FrmMoveArch(ArchiveSession &session, MainWindowServices &main,
                         FolderDialogs &folders, QString &dialogFileName, QWidget *owner)
    : ArchiveFolderForm(session, main, folders, dialogFileName, owner,
                        {"Move Archive (", "New location:",
                         "You must enter a path to move the archive to.", "move"},
                        FolderTargetMoveArchive, true)
{
    setObjectName("FrmMoveArch");
}
