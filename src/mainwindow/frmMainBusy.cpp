// The engine's writes into the busy window frmBusy.
#include "frmMain.h"

#include "FilePictures.h"

void frmMain::SetBusyStepText(const QString &text) { busyWindow.setStepText(text); }
void frmMain::SetBusyProgressMax(int max) { busyWindow.setProgressMax(max); }

void frmMain::SetBusyProgressValue(int value)
{
    busyProgressValue_ = value;
    busyWindow.setProgressValue(value);
}

int frmMain::BusyProgressValue() const { return busyProgressValue_; }
void frmMain::RepaintBusy() { busyWindow.Repaint(); }
void frmMain::PaceBusyRepaints() { busyWindow.paceRepaints(); }

void frmMain::SetBusyPicture(int imageListPicture)
{
    // Each picture is loaded once per window; the engine sets one on every archive check.
    QPixmap &picture = busyPictures_[imageListPicture];
    if (picture.isNull())
        picture = toolPicture(PictureList::ImageList, imageListPicture);
    busyWindow.setPicture(picture);
}
