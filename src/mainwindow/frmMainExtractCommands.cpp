// The extract commands of the main window. Not written yet: each does nothing.
#include "frmMain.h"

void frmMain::ExtractSelected() {}
void frmMain::ExtractAll() {}
