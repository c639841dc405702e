#include "FilePictures.h"

#include "archive/ArchiveWindow.h"

namespace {

QPixmap blank(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace

QPixmap toolPicture(PictureList list, int index)
{
    Q_UNUSED(list);
    Q_UNUSED(index);
    return blank(32);
}

QPixmap lightPicture(int index)
{
    Q_UNUSED(index);
    return blank(16);
}

QIcon filePicturesIcon(int index)
{
    Q_UNUSED(index);
    QIcon icon;
    icon.addPixmap(blank(16));
    icon.addPixmap(blank(32));
    return icon;
}
