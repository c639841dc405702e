/*
 * Keeps pictures in insertion order; the 1-based index a caller sees is the list position plus
 * one, so add returns the new count and the first picture added gets 1.
 */
#include "ImageList.h"

#include "platform/vb/Error.h"

namespace ui {

int ImageList::add(const QPixmap &picture)
{
    pictures_.append(picture);
    return count();
}

void ImageList::addFiles(const QStringList &paths)
{
    for (const QString &p : paths) {
        QPixmap pm(p);
        if (pm.isNull())
            throw vb::Error(481, p, "Invalid picture");
        add(pm);
    }
}

QPixmap ImageList::picture(int index) const
{
    if (index < 1 || index > count())
        throw vb::Error(errIndexOutOfBounds, "ImageList", "Index out of bounds");
    return pictures_[index - 1];
}

}  // namespace ui
