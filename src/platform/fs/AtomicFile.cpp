/*
 * A symbolic link is resolved to the file it leads to, so the lock and the replacement both act on
 * the real file and leave the link in place. replaceFileAtomically chooses the permission bits,
 * writes the bytes through a NewFile and asks it to replace the target only after the write
 * succeeded; the first failing step ends the chain.
 */
#include "AtomicFile.h"

#include "FdIo.h"
#include "NewFile.h"
#include "platform/pathname/PathName.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

mode_t modeFor(const QByteArray &path, int mode)
{
    // An explicit mode keeps only the permission, set-id and sticky bits.
    if (mode != kKeepMode)
        return mode_t(mode) & 07777;
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and restored at once; with umask
    // 022 a new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

QString writeTarget(const QString &path)
{
    const QFileInfo info(path);
    // A dangling link has an empty canonical path, so the link's own absolute path is used.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        return info.canonicalFilePath();
    return info.absoluteFilePath();
}

FileLock::FileLock(const QString &path)
{
    const QFileInfo info(writeTarget(path));
    const QByteArray name =
        pathname::toBytes(info.absolutePath() + "/." + info.fileName() + ".lock");
    // flock waits until any other holder lets go. If it fails, the descriptor is closed and
    // isLocked reports false. The lock file is never removed.
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool replaceFileAtomically(const QString &path, const QByteArray &bytes, int mode)
{
    const QString target = writeTarget(path);
    NewFile file(target, modeFor(pathname::toBytes(target), mode));
    return file.ok() && writeAll(file.fd(), bytes.constData(), bytes.size())
           && file.replaceTarget();
}

}  // namespace fs
