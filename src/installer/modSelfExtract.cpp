#include "modSelfExtract.h"

#include "platform/fs/TempFolder.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {

namespace {

const char kWorkFolderName[] = "brenmoor";

// Holds the lock on the shared work folder's name for the whole run (closed at exit).
bool lockSharedFolder(const QString &temp)
{
    const QByteArray lockPath = QFile::encodeName(temp + kWorkFolderName + ".lock");
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;  // the descriptor stays open: the lock is this run's
}

// The shared folder is usable when missing (it is created later) or a real folder of the user's.
bool sharedFolderUsable(const QString &folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

QString freshFolder(const QString &temp)
{
    QByteArray name = QFile::encodeName(temp + kWorkFolderName + ".XXXXXX");
    if (!::mkdtemp(name.data()))
        return {};
    return QFile::decodeName(name);
}

QString claimWorkFolder()
{
    const QString temp = GetSystemTempPath();
    const QString shared = temp + kWorkFolderName;
    if (sharedFolderUsable(shared) && lockSharedFolder(temp))
        return shared;
    return freshFolder(temp);
}

}  // namespace

QString GetSystemTempPath()
{
    return fs::privateTempFolder();
}

QString WorkFolder()
{
    static const QString folder = claimWorkFolder();
    return folder;
}

}  // namespace setup
