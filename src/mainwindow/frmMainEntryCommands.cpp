// The main window's smaller commands: entry properties, refresh, help and the items that only
// show another window. Not written yet: each does nothing.
#include "frmMain.h"

void frmMain::ShowEntryProperties() {}
void frmMain::RefreshArchive() {}
void frmMain::HelpSearch() {}
void frmMain::HelpContents() {}
void frmMain::ShowOptions() {}
void frmMain::ShowMoveArchive() {}
void frmMain::ShowCopyArchive() {}
void frmMain::ShowRenameArchive() {}
void frmMain::ShowConverter() {}
void frmMain::ShowCodingUtility() {}
void frmMain::ShowCompressionOptions() {}
void frmMain::ShowTipOfTheDay() {}
void frmMain::ShowFrequentQuestions() {}
void frmMain::ShowAbout() {}
void frmMain::ShowFileSplitter() {}
void frmMain::ShowInstallCreator() {}
