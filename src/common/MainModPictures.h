#pragma once

#include "platform/ui/PictureBox.h"

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

// MainMod's two picture helpers.

// Draws the path's large shell icon onto the picture box at 0, 0, over what is there; the box
// is not cleared.
void DrawFileIcon(const QString &path, ui::PictureBox &box);

// The place and size (twips) FitPicture gives a picture of this size (HiMetric) in a box of this
// size (twips): the longer side fills the box less 240 twips, the other keeps the proportions,
// the picture centred. A step that fails (division by zero, overflow) keeps its previous value,
// 0 at the start; the size is not clamped to the box.
QRect FitPictureGeometry(QSize boxTwips, QSize pictureHiMetric);
// A picture's size in HiMetric units (1/100 mm) at 96 dots per inch.
QSize HiMetricSize(const QPixmap &picture);
// Paints the whole picture into the box at FitPictureGeometry; returns that geometry.
QRect FitPicture(ui::PictureBox &box, const QPixmap &picture);
