// The engine's writes into the busy window frmBusy. The busy window is not written yet: the
// writes are kept so the progress value reads back as last set.
#include "frmMain.h"

void frmMain::SetBusyStepText(const QString &text) { Q_UNUSED(text); }
void frmMain::SetBusyProgressMax(int max) { Q_UNUSED(max); }
void frmMain::SetBusyProgressValue(int value) { busyProgressValue_ = value; }
int frmMain::BusyProgressValue() const { return busyProgressValue_; }
void frmMain::RepaintBusy() {}
void frmMain::SetBusyPicture(int imageListPicture) { Q_UNUSED(imageListPicture); }
