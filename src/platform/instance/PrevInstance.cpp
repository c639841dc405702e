#include "PrevInstance.h"

#include "platform/fs/AtomicFile.h"
#include "platform/fs/TempFolder.h"
#include "platform/pathname/PathName.h"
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
    const QByteArray name = pathname::toBytes(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return ::chmod(name.constData(), 0700) == 0;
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

PrevInstance::PrevInstance()
{
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return;
    const QString path = folder + "/instances";
    // One start at a time: the test and the change to the shared lock are one step for the
    // others, which cannot try the file meanwhile.
    const fs::FileLock turn(path);
    if (!turn.isLocked())
        return;
    fd_ = ::open(pathname::toBytes(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                 0600);
    if (fd_ < 0)
        return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        another_ = errno == EWOULDBLOCK;
    if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

PrevInstance::~PrevInstance()
{
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace instance
