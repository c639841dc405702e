#pragma once

#include "ArchiveFileForm.h"

// "Move Archive": moves the open archive into another folder; it stays open there.
class FrmMoveArch : public ArchiveFolderForm {
    Q_OBJECT
public:
    FrmMoveArch(ArchiveSession &session, MainWindowServices &main, FolderDialogs &folders,
                QString &dialogFileName, QWidget *owner);
};
