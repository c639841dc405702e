#include "modSelfExtract.h"

#include "platform/fs/TempFolder.h"
#include "platform/pathname/PathName.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {

namespace {

const char kWorkFolderName[] = "brenmoor";
// mkdtemp's suffix: six letters or digits.
constexpr size_t kSuffixSize = 6;

struct Claim {
    QString folder;
    bool fresh = false;  // a folder of this run's own, removed at its end
    int fd = -1;         // holds the lock for the whole run
};

bool sameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Holds the lock on the shared work folder's name for the whole run (closed at exit).
bool lockSharedFolder(const QString &temp)
{
    const QByteArray lockPath = pathname::toBytes(temp + kWorkFolderName + ".lock");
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
    if (::lstat(pathname::toBytes(folder).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// A descriptor of the real folder of the user's at `path`, locked for the caller and still found
// under that name; -1 when it is anything else or a live run holds it.
int lockFolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0
        && held.st_uid == ::getuid() && ::lstat(path.constData(), &named) == 0
        && sameInode(held, named))
        return fd;
    ::close(fd);
    return -1;
}

bool isFreshFolderName(const char *name)
{
    const size_t prefix = std::strlen(kWorkFolderName);
    if (std::strncmp(name, kWorkFolderName, prefix) != 0 || name[prefix] != '.'
        || std::strlen(name) != prefix + 1 + kSuffixSize)
        return false;
    for (const char *c = name + prefix + 1; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

void removeFolder(const QByteArray &path)
{
    std::error_code error;
    // remove_all removes links themselves and never descends through one.
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), error);
}

// The fresh folders of earlier runs that no live run holds any more.
void removeStaleFolders(const QString &temp)
{
    const QByteArray base = pathname::toBytes(temp);
    DIR *dir = ::opendir(base.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isFreshFolderName(entry->d_name))
            continue;
        const QByteArray path = base + entry->d_name;
        const int fd = lockFolder(path);
        if (fd < 0)
            continue;
        removeFolder(path);
        ::close(fd);
    }
    ::closedir(dir);
}

// A new folder, locked before it is used: a run that finds it unlocked in between removes it
// (it is empty), and another name is taken.
Claim freshFolder(const QString &temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = pathname::toBytes(temp + kWorkFolderName + ".XXXXXX");
        if (!::mkdtemp(name.data()))
            return {};
        const int fd = lockFolder(name);
        if (fd >= 0)
            return {pathname::fromBytes(name), true, fd};
    }
    return {};
}

Claim claimWorkFolder()
{
    const QString temp = GetSystemTempPath();
    removeStaleFolders(temp);
    const QString shared = temp + kWorkFolderName;
    if (sharedFolderUsable(shared) && lockSharedFolder(temp))
        return {shared, false, -1};
    return freshFolder(temp);
}

Claim &claim()
{
    static Claim claimed = claimWorkFolder();
    return claimed;
}

}  // namespace

QString GetSystemTempPath()
{
    return fs::privateTempFolder();
}

QString WorkFolder()
{
    return claim().folder;
}

void releaseWorkFolder()
{
    Claim &claimed = claim();
    if (!claimed.fresh || claimed.fd < 0)
        return;
    removeFolder(pathname::toBytes(claimed.folder));
    ::close(claimed.fd);
    claimed.fd = -1;
}

}  // namespace setup
