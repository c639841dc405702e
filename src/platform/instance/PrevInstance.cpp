#include "PrevInstance.h"

#include "platform/fs/TempFolder.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace instance {

namespace {

// A real folder of ours, not reached through a symbolic link, with no access for others.
bool privateFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return ::chmod(name.constData(), 0700) == 0;
}

int openLockFile(const QString &path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

QString lockFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isAbsolute()) {
        try {
            base = fs::privateTempFolder();
        } catch (const vb::Error &) {
            return {};
        }
    }
    const QString folder = QDir::cleanPath(base) + "/hoxley";
    return privateFolder(folder) ? folder : QString();
}

bool otherLockHeld(const QString &folder, const QString &own)
{
    const QStringList names =
        QDir(folder).entryList({"hoxley-*.lock"}, QDir::Files | QDir::Hidden | QDir::System);
    bool held = false;
    for (const QString &name : names) {
        const QString path = folder + "/" + name;
        if (path == own)
            continue;
        const int fd = openLockFile(path, O_RDONLY);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            held = held || errno == EWOULDBLOCK;
        } else {
            // Nobody holds it: its instance has ended.
            ::unlink(QFile::encodeName(path).constData());
        }
        ::close(fd);
    }
    return held;
}

PrevInstance::PrevInstance()
{
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return;
    path_ = folder + QString("/hoxley-%1.lock").arg(::getpid());
    fd_ = openLockFile(path_, O_RDWR | O_CREAT | O_TRUNC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    another_ = otherLockHeld(folder, path_);
}

PrevInstance::~PrevInstance()
{
    if (fd_ < 0)
        return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

}  // namespace instance
