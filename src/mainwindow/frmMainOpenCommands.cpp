// Opening an entry with its associated program, quick view and virus scan, and the viewer and
// scanner option dialogs. Not written yet: each does nothing.
#include "frmMain.h"

void frmMain::OpenEntryWithAssociation() {}
void frmMain::QuickViewEntry() {}
void frmMain::VirusScanArchive() {}
void frmMain::ShowQuickViewOptions() {}
void frmMain::ShowVirusScanOptions() {}
