#include "NewFile.h"

#include "FdIo.h"
#include "ScratchRecord.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"
#include "platform/vb/Faults.h"
#include "platform/vb/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

constexpr qint64 kPiece = 1 << 20;

// Six characters of the unique-name alphabet mkstemp uses.
QByteArray uniqueSuffix()
{
    static const char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(6, '\0');
    for (char &c : suffix)
        c = alphabet[QRandomGenerator::global()->bounded(62)];
    return suffix;
}

bool syncFolder(const QByteArray &folder)
{
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    const bool ok = ::fsync(dfd) == 0;
    ::close(dfd);
    return ok;
}

}  // namespace

int linkUnnamed(int fd, const char *path)
{
    // Whether the descriptor can be linked directly: unknown (-1) until a link succeeds one way.
    static std::atomic<int> direct{-1};
    const int known = direct.load(std::memory_order_relaxed);
    if (known != 0) {
        if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) {
            direct.store(1, std::memory_order_relaxed);
            return 0;
        }
        // Refused for want of the privilege: ENOENT (or EPERM), as for a missing folder.
        if (known == 1 || (errno != ENOENT && errno != EPERM))
            return -1;
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0)
        return -1;
    if (known == -1)
        direct.store(0, std::memory_order_relaxed);
    return 0;
}

NewFile::NewFile(const QString &target, mode_t mode, Bits bits)
{
    place(target);
    // An unnamed file can only be named through /proc; without it the file is named at once.
    // Whether the process has /proc is looked at once.
    static const bool procFd = ::access("/proc/self/fd", X_OK) == 0;
    const mode_t made = bits == Bits::LessUmask ? mode & 07777 : 0600;
    if (procFd)
        fd_ = ::open(folder_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, made);
    if (fd_ < 0) {
        const QString leaf = QFileInfo(target).fileName();
        makeUniquely(folder_ + "/." + pathname::toBytes(leaf) + '.', made);
        if (fd_ < 0)
            return;
    }
    if (bits == Bits::Exact && ::fchmod(fd_, mode & 07777) != 0) {
        const int saved = errno;
        forgetName();
        ::close(fd_);
        fd_ = -1;
        errno = saved;
    }
}

NewFile::NewFile(const QString &target, Unnamed unnamed) : fd_(unnamed.fd)
{
    place(target);
}

void NewFile::place(const QString &target)
{
    const QFileInfo info(target);
    target_ = pathname::toBytes(info.absoluteFilePath());
    folder_ = pathname::toBytes(info.absolutePath());
}

// Makes the file exclusively under a unique name beside the target, noted before it exists:
// a run killed between the two leaves an empty file that the next start knows for its own.
void NewFile::makeUniquely(const QByteArray &base, mode_t mode)
{
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = base + uniqueSuffix();
        const quint64 coming = noteComing(pathname::fromBytes(name));
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        const int saved = errno;
        if (fd_ >= 0) {
            named_ = name;
            note_ = noteBeside(fd_, pathname::fromBytes(named_));
        }
        forgetBeside(coming);
        errno = saved;
        if (fd_ >= 0 || saved != EEXIST)
            return;
    }
    errno = EEXIST;
}

NewFile::~NewFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    forgetName();
}

void NewFile::forgetName()
{
    if (!named_.isEmpty())
        ::unlink(named_.constData());
    named_.clear();
    forgetBeside(note_);
    note_ = 0;
}

qint64 NewFile::copyFrom(int from, qint64 at)
{
    return vb::copyFileBytes(from, pathname::fromBytes(target_), fd_, at,
                             pathname::fromBytes(target_), kPiece);
}

void NewFile::writeAt(const QByteArray &bytes, qint64 at)
{
    const QString path = pathname::fromBytes(target_);
    vb::faults::beforeWrite(path);
    if (!writeAllAt(fd_, bytes.constData(), bytes.size(), at))
        throw vb::Error(vb::errDiskFull, path, "Disk full");
}

bool NewFile::flush()
{
    return fd_ >= 0 && ::fsync(fd_) == 0;
}

// Gives the unnamed file a unique name beside the target, noted first.
bool NewFile::nameUniquely()
{
    const QString leaf = QFileInfo(pathname::fromBytes(target_)).fileName();
    const QByteArray base = folder_ + "/." + pathname::toBytes(leaf) + '.';
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = base + uniqueSuffix();
        named_ = name;
        note_ = noteBeside(fd_, pathname::fromBytes(name));
        if (linkUnnamed(fd_, name.constData()) == 0)
            return true;
        const int saved = errno;
        named_.clear();
        forgetBeside(note_);
        note_ = 0;
        if (saved != EEXIST) {
            errno = saved;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool NewFile::linkUnflushed()
{
    if (named_.isEmpty()) {
        if (linkUnnamed(fd_, target_.constData()) != 0)
            return false;
    } else if (::link(named_.constData(), target_.constData()) != 0) {
        return false;
    }
    forgetName();
    ::close(fd_);
    fd_ = -1;
    return true;
}

bool NewFile::linkInPlace()
{
    if (!flush() || !linkUnflushed())
        return false;
    // Others rely on the name once it is there: a name the disk may lose is taken back.
    if (syncFolder(folder_))
        return true;
    const int saved = errno;
    ::unlink(target_.constData());
    errno = saved;
    return false;
}

bool NewFile::replaceTarget()
{
    if (!flush() || !replaceFlushedTarget())
        return false;
    syncFolder(folder_);  // the rename is done; a folder that cannot be flushed changes nothing
    return true;
}

bool NewFile::replaceFlushedTarget()
{
    if (fd_ < 0 || (named_.isEmpty() && !nameUniquely()))
        return false;
    if (::rename(named_.constData(), target_.constData()) != 0)
        return false;
    named_.clear();
    forgetName();
    ::close(fd_);
    fd_ = -1;
    return true;
}

}  // namespace fs
