/*
 * Draws the main window's pictures from the art module: tool pictures from the gray or normal
 * list, status lights, and file icons that join the small and large FilePics sizes.
 */
#include "FilePictures.h"

#include "archive/ArchiveWindow.h"
#include "common/Art.h"

QPixmap toolPicture(PictureList list, int index)
{
    return list == PictureList::ImageListGray ? art::ImageListGray(index) : art::ImageList(index);
}

QPixmap lightPicture(int index)
{
    return art::Lights(index);
}

QIcon filePicturesIcon(int index)
{
    QIcon icon;
    const QPixmap small = art::FilePics(index);
    const QPixmap large = art::FilePicsLarge(index);
    // Only non-null sizes are added, so an index missing from both lists gives a null icon.
    if (!small.isNull())
        icon.addPixmap(small);
    if (!large.isNull())
        icon.addPixmap(large);
    return icon;
}
