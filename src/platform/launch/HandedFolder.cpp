/*
 * Inspects and empties folders by name without ever following a link. folderKind sorts a name with
 * lstat. emptyAndRemoveFolder opens the folder with O_NOFOLLOW and checks the opened folder
 * itself. It deletes its entries that are not folders through that descriptor, then removes the
 * folder by name. Both first strip trailing slashes, because "name/" resolves a link.
 */
#include "HandedFolder.h"

#include "platform/pathname/PathName.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launch {

namespace {

// The path without trailing separators: "name/" would lead through a link.
QByteArray withoutTrailingSlash(const QString &path)
{
    QByteArray name = pathname::toBytes(path);
    // "size > 1" keeps the root: "/" stays "/", while "a//" becomes "a".
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    return name;
}

bool isOwnFolder(const struct stat &st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Removes every entry of the open folder that is not a folder; false when one stays.
bool unlinkFilesIn(int dirFd)
{
    // closedir closes the descriptor fdopendir was given, so listing a duplicate keeps dirFd open
    // for fstatat and unlinkat and for the caller to close.
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return false;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    bool all = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)
            || ::unlinkat(dirFd, name, 0) != 0)
            all = false;
    }
    ::closedir(dir);
    return all;
}

}  // namespace

FolderKind folderKind(const QString &path)
{
    struct stat st {};
    if (::lstat(withoutTrailingSlash(path).constData(), &st) != 0)
        return errno == ENOENT ? FolderKind::Missing : FolderKind::Other;
    return isOwnFolder(st) ? FolderKind::OwnFolder : FolderKind::Other;
}

bool emptyAndRemoveFolder(const QString &path)
{
    const QByteArray name = withoutTrailingSlash(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // fstat checks the folder that was opened rather than the name again, so the check and the
    // deletions act on the same folder.
    const bool own = ::fstat(fd, &st) == 0 && isOwnFolder(st);
    const bool emptied = own && unlinkFilesIn(fd);
    ::close(fd);
    return emptied && ::rmdir(name.constData()) == 0;
}

}  // namespace launch
