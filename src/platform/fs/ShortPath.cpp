#include "ShortPath.h"

#include <sys/stat.h>

namespace fs {

QString shortPathName(const QString &longPath)
{
    struct stat st {};
    if (longPath.isEmpty() || ::lstat(longPath.toLocal8Bit().constData(), &st) != 0)
        return QString();
    return longPath;
}

}  // namespace fs
