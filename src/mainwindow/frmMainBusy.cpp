// The engine's writes into the busy window frmBusy.
#include "frmMain.h"

#include "FilePictures.h"

void frmMain::SetBusyStepText(const QString &text) { frmBusy.setStepText(text); }
void frmMain::SetBusyProgressMax(int max) { frmBusy.setProgressMax(max); }

void frmMain::SetBusyProgressValue(int value)
{
    busyProgressValue_ = value;
    frmBusy.setProgressValue(value);
}

int frmMain::BusyProgressValue() const { return busyProgressValue_; }
void frmMain::RepaintBusy() { frmBusy.Repaint(); }

void frmMain::SetBusyPicture(int imageListPicture)
{
    frmBusy.setPicture(toolPicture(PictureList::ImageList, imageListPicture));
}
