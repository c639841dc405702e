#pragma once

#include "ArchiveFileForm.h"

// "Copy Archive": copies the open archive into another folder; the archive stays open where it
// was.
class FrmCopyArch : public ArchiveFolderForm {
    Q_OBJECT
public:
    FrmCopyArch(ArchiveSession &session, MainWindowServices &main, FolderDialogs &folders,
                QString &dialogFileName, QWidget *owner);
};
