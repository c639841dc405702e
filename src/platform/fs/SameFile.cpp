/*
 * Two paths name one file when stat, following links, gives equal device and inode.
 */
#include "SameFile.h"

#include "platform/pathname/PathName.h"

#include <sys/stat.h>

namespace fs {

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    // Either stat failing gives false.
    if (::stat(pathname::toBytes(a).constData(), &sa) != 0
        || ::stat(pathname::toBytes(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace fs
