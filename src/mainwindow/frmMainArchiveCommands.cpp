// The archive-file commands of the main window: new, open, close and delete the archive, add a
// file, add a directory. Not written yet: each does nothing.
#include "frmMain.h"

void frmMain::NewArchive() {}
void frmMain::OpenArchive() {}
void frmMain::CloseArchive() {}
void frmMain::DeleteArchive() {}
void frmMain::AddSingleFile() {}
void frmMain::AddDirectory() {}
