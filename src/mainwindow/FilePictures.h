#pragma once

#include <QIcon>
#include <QPixmap>

// The main window's image lists, one place for all of frmMain's pictures.
enum class PictureList;

QPixmap toolPicture(PictureList list, int index);  // ImageList / ImageListGray
QPixmap lightPicture(int index);                   // Lights: 1 grey, 2 green, 3 blue, 4 red
QIcon filePicturesIcon(int index);                 // FilePics, small and large sizes
