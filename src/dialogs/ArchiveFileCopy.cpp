#include "ArchiveFileCopy.h"

#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "archive/KvlLock.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "common/mdbMsgBox.h"
#include "platform/fs/SameFile.h"
#include "platform/vb/BinaryFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archivefile {

namespace {

qsizetype lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
}

Result failed(const QString &reason)
{
    return {Outcome::Failed, reason};
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies every byte of `from` (from its start) into `to`.
bool copyBytes(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || !writeAll(to, buffer, n))
            return false;
    }
}

// A new file of a unique name beside `target`, its bytes those of `from`, with the mode bits of
// `from`; its path in `scratch`. Nothing is left when it fails.
bool writeScratchCopy(int from, const QString &target, QString &scratch)
{
    const QFileInfo info(target);
    QByteArray name = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(from, &st) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0
              && copyBytes(from, fd) && ::fsync(fd) == 0;
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(name.constData());
        errno = saved;
        return false;
    }
    scratch = QFile::decodeName(name);
    return true;
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

QString folderOf(const QString &path)
{
    return path.left(lastSeparator(path) + 1);
}

QString nameOf(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith('/') || folder.endsWith('\\'))
        return folder + name;
    return folder + "/" + name;
}

Result copyArchive(const QString &source, const QString &target, bool move,
                   const ReplaceQuestion &askReplace, const std::function<void()> &afterCopy)
{
    vb::closeAllFiles();
    kvllock::ArchiveLock lock;
    switch (lock.take(source, kvllock::Mode::Exclusive)) {
    case kvllock::Outcome::Held:
        break;
    case kvllock::Outcome::Busy:
        return failed(kvllock::busyReason());
    case kvllock::Outcome::NoFile:
        return failed("the archive cannot be read");
    }
    if (fs::sameFile(source, target))
        return failed("the target is the archive itself");
    if (QFileInfo(target).isDir())
        return failed("a folder of that name is in the way");
    if (exists(target) && !(askReplace && askReplace(target)))
        return {Outcome::Declined, {}};
    QString scratch;
    if (!writeScratchCopy(lock.fd(), target, scratch))
        return failed(systemReason());
    if (::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData())
        != 0) {
        const QString reason = systemReason();
        ::unlink(QFile::encodeName(scratch).constData());
        return failed(reason);
    }
    if (move)
        CloseAllAndDelete(source);
    if (afterCopy)
        afterCopy();
    return {Outcome::Copied, {}};
}

ReplaceQuestion askInMessageBox(ArchiveSession &session)
{
    return [&session](const QString &target) {
        session.window().ShowMessage("The file (" + target
                                         + ") already exists. Do you want to replace it?",
                                     msgbox::YesNo, msgbox::IconCaution);
        return session.state().MessageResult == msgbox::AnswerYes;
    };
}

}  // namespace archivefile
