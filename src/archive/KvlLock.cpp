#include "archive/KvlLock.h"

#include "platform/pathname/PathName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvllock {

namespace {

int flockOperation(Mode mode)
{
    return (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
}

bool lockFd(int fd, Mode mode)
{
    for (;;) {
        if (::flock(fd, flockOperation(mode)) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The file to lock, open for reading; a FIFO or device never blocks the open and is refused.
int openRegular(const QString &path, bool create)
{
    const QByteArray name = pathname::toBytes(path);
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name.constData(), flags);
    if (fd < 0 && errno == ENOENT && create)
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The open file is still the one the path names: another window may have deleted or replaced
// it (a delete, a rename) between the open and the lock.
bool stillNamedBy(int fd, const QString &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(pathname::toBytes(path).constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

ArchiveLock::~ArchiveLock()
{
    release();
}

Outcome ArchiveLock::take(const QString &path, Mode mode, bool create)
{
    // A file that went from its path before it was locked is let go and the path looked at
    // again; a path that keeps changing under the lock counts as a busy one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        release();
        fd_ = openRegular(path, create);
        if (fd_ < 0)
            return Outcome::NoFile;
        if (!lockFd(fd_, mode)) {
            release();
            return Outcome::Busy;
        }
        if (stillNamedBy(fd_, path)) {
            locked_ = true;
            mode_ = mode;
            return Outcome::Held;
        }
    }
    release();
    return Outcome::Busy;
}

Outcome ArchiveLock::change(Mode mode)
{
    if (!held())
        return Outcome::NoFile;
    if (mode == mode_)
        return Outcome::Held;
    if (lockFd(fd_, mode)) {
        mode_ = mode;
        return Outcome::Held;
    }
    // flock drops the old lock before it tries the new one: take the old one back if it can
    // still be had.
    locked_ = lockFd(fd_, mode_);
    return Outcome::Busy;
}

void ArchiveLock::release()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing the only descriptor of the open file ends its lock
    fd_ = -1;
    locked_ = false;
}

QString busyText(const QString &archivePath)
{
    return "The archive (" + archivePath + ") is in use by another Kordavel window. Please try "
           "again when it has finished.";
}

QString busyReason()
{
    return "the archive is in use by another Kordavel window. Please try again when it has "
           "finished";
}

}  // namespace kvllock
