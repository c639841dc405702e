/*
 * Returns the path unchanged when lstat finds it, else empty text.
 */
#include "ShortPath.h"

#include "platform/pathname/PathName.h"

#include <sys/stat.h>

namespace fs {

QString shortPathName(const QString &longPath)
{
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as existing.
    if (longPath.isEmpty() || ::lstat(pathname::toBytes(longPath).constData(), &st) != 0)
        return QString();
    return longPath;
}

}  // namespace fs
