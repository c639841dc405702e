/*
 * Implements Visual Basic's file statements over POSIX calls and turns each failure into a
 * vb::Error through fail. kill splits the path, lists matches with matchingFiles and deletes each
 * through deleteOne, whose refusal rules in refusalOf are also what mayKillFile checks; killFile
 * handles a name without wildcards. fileCopy checks both ends, then streams bytes with
 * copyFileBytes, which calls the fault seam before every read and write.
 */
#include "FileOps.h"

#include "BinaryFile.h"
#include "Error.h"
#include "Faults.h"
#include "Wildcard.h"
#include "platform/fs/FdIo.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Swallowed.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

QByteArray native(const QString &path)
{
    return pathname::toBytes(path);
}

// lstat does not follow a link, so Kill and Name see the link itself; isDir below uses stat and
// follows it.
bool lstatOf(const QString &path, struct stat &st)
{
    return ::lstat(native(path).constData(), &st) == 0;
}

bool isDir(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void splitPath(const QString &path, QString &folder, QString &name)
{
    const int slash = path.lastIndexOf('/');
    // "a.txt" gives folder "." and name "a.txt", "/x" gives "/" and "x", and "d/" gives "d" and an
    // empty name.
    folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    name = path.mid(slash + 1);
}

[[noreturn]] void fail(int number, const QString &path, const char *text)
{
    throw Error(number, path, text);
}

// The error Kill gives for the file it found (its lstat in st), before it tries to delete it;
// 0 when it goes on.
int refusalOf(const QString &path, const struct stat &st)
{
    // A link is deleted without checking its own mode bits or whether it is held open.
    if (S_ISLNK(st.st_mode))
        return 0;
    if (!(st.st_mode & S_IWUSR))
        return errPathFileAccess;
    return isHeldOpen(path) ? errFileAlreadyOpen : 0;
}

void deleteOne(const QString &path)
{
    struct stat st {};
    if (!lstatOf(path, st))
        fail(errFileNotFound, path, "File not found");
    if (const int refusal = refusalOf(path, st))
        fail(refusal, path,
             refusal == errFileAlreadyOpen ? "File already open" : "Path/File access error");
    if (::unlink(native(path).constData()) != 0)
        fail(errPathFileAccess, path, "Path/File access error");
}

// FileCopy's pieces: each one read and one write of the file layer.
constexpr qint64 kFileCopyPiece = 1 << 16;

}  // namespace

qint64 copyFileBytes(int from, const QString &source, int to, qint64 at,
                     const QString &destination, qint64 piece)
{
    QByteArray buffer(qsizetype(piece), Qt::Uninitialized);
    for (qint64 done = 0;;) {
        faults::beforeRead(source);
        // done is both the read offset and the byte count so far; a read of 0 ends the copy.
        const qint64 n = fs::readUpToAt(from, buffer.data(), piece, done);
        if (n < 0)
            fail(errDeviceIO, destination, "Device I/O error");
        if (n == 0)
            return done;
        faults::beforeWrite(destination);
        // With at 100 and 65536-byte pieces, the second write starts at 65636.
        if (!fs::writeAllAt(to, buffer.constData(), n, at + done))
            fail(errDiskFull, destination, "Disk full");
        done += n;
    }
}

QStringList matchingFiles(const QString &folder, const QString &pattern, bool includeHidden)
{
    // Read by descriptor, so that every name comes as the bytes it has; anything but a folder
    // counts (a link that leads nowhere too), links are followed.
    QStringList names;
    const int fd = ::open(native(folder.isEmpty() ? "." : folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Once fdopendir succeeds the descriptor belongs to dir and closedir closes it; an unreadable
    // folder gives an empty list.
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == ".." || (name.startsWith('.') && !includeHidden))
            continue;
        struct stat st {};
        // Flag 0 follows links: a link to a folder is skipped, and a dangling link fails fstatat
        // and is kept.
        if (::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            continue;
        const QString text = pathname::fromBytes(name);
        if (matchesWildcard(pattern, text))
            names << text;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

void kill(const QString &pathPattern)
{
    QString folder, pattern;
    splitPath(pathPattern, folder, pattern);
    // The folder is checked first, so a missing folder gives 76 even when nothing would match.
    if (!isDir(folder))
        fail(errPathNotFound, pathPattern, "Path not found");
    if (!hasWildcards(pattern)) {
        killFile(pathPattern);
        return;
    }
    const QStringList names = matchingFiles(folder, pattern);
    if (names.isEmpty())
        fail(errFileNotFound, pathPattern, "File not found");
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    // The first refusal throws, so earlier matches stay deleted and later ones are left untouched.
    for (const QString &n : names)
        deleteOne(prefix + n);
}

void killFile(const QString &path)
{
    QString folder, leaf;
    splitPath(path, folder, leaf);
    if (!isDir(folder))
        fail(errPathNotFound, path, "Path not found");
    struct stat st {};
    // A dangling link still counts through lstat; an empty name ("dir/") or a folder gives 53.
    if (leaf.isEmpty() || !lstatOf(path, st) || S_ISDIR(st.st_mode))
        fail(errFileNotFound, path, "File not found");
    deleteOne(path);
}

bool mayKillFile(const QString &path)
{
    QString folder, leaf;
    splitPath(path, folder, leaf);
    struct stat st {};
    // Repeats the checks of killFile and deleteOne without throwing; the unlink itself can still
    // fail later.
    return isDir(folder) && !leaf.isEmpty() && lstatOf(path, st) && !S_ISDIR(st.st_mode)
           && refusalOf(path, st) == 0;
}

void fileCopy(const QString &source, const QString &destination)
{
    struct stat src {};
    // ENOTDIR means a folder part of the path is a file, and is reported as 76.
    if (::stat(native(source).constData(), &src) != 0 || S_ISDIR(src.st_mode))
        fail(errno == ENOTDIR ? errPathNotFound : errFileNotFound, source, "File not found");
    QString folder, leaf;
    splitPath(destination, folder, leaf);
    if (!isDir(folder))
        fail(errPathNotFound, destination, "Path not found");
    struct stat dst {};
    if (::stat(native(destination).constData(), &dst) == 0) {
        // The same device and inode means destination and source are one file, also through a
        // link, and truncating it would wipe the source.
        if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)
            || (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino))
            fail(errPathFileAccess, destination, "Path/File access error");
        if (isHeldOpen(destination))
            fail(errFileAlreadyOpen, destination, "File already open");
    }
    if (isHeldOpen(source))
        fail(errFileAlreadyOpen, source, "File already open");
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail(errPathFileAccess, source, "Path/File access error");
    // Truncation comes only after every check; a new file takes the source's permission bits,
    // under the umask.
    const int out = ::open(native(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                           src.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        fail(errPathFileAccess, destination, "Path/File access error");
    }
    try {
        copyFileBytes(in, source, out, 0, destination, kFileCopyPiece);
    } catch (...) {
        // Both descriptors are closed before the error is rethrown.
        vb::noteSwallowed(__func__);
        ::close(in);
        ::close(out);
        throw;
    }
    ::close(in);
    // A failing close can report a write that failed late, so it counts as disk full.
    if (::close(out) != 0)
        fail(errDiskFull, destination, "Disk full");
}

void mkDir(const QString &path)
{
    if (::mkdir(native(path).constData(), 0777) == 0)
        return;
    // ENOENT or ENOTDIR means a missing parent (76); EEXIST and the rest give 75.
    fail(errno == ENOENT || errno == ENOTDIR ? errPathNotFound : errPathFileAccess, path,
          errno == ENOENT ? "Path not found" : "Path/File access error");
}

void rmDir(const QString &path)
{
    if (::rmdir(native(path).constData()) == 0)
        return;
    fail(errno == ENOENT || errno == ENOTDIR ? errPathNotFound : errPathFileAccess, path,
          errno == ENOENT ? "Path not found" : "Path/File access error");
}

void name(const QString &oldPath, const QString &newPath)
{
    struct stat st {};
    if (!lstatOf(oldPath, st))
        fail(errFileNotFound, oldPath, "File not found");
    // lstat again, so a target that is a dangling link still counts as existing.
    if (lstatOf(newPath, st))
        fail(errFileExists, newPath, "File already exists");
    if (isHeldOpen(oldPath))
        fail(errFileAlreadyOpen, oldPath, "File already open");
    // ENOENT, for instance from a missing target folder, gives 76 naming the new path.
    if (::rename(native(oldPath).constData(), native(newPath).constData()) != 0)
        fail(errno == ENOENT ? errPathNotFound : errPathFileAccess, newPath,
              "Path/File access error");
}

qint64 fileLen(const QString &path)
{
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        fail(errFileNotFound, path, "File not found");
    return st.st_size;
}

bool isReadOnly(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode)
           && !(st.st_mode & S_IWUSR);
}

}  // namespace vb
