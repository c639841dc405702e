/*
 * Implements 1-based binary file access over POSIX descriptors, keeping a mutex-guarded set of
 * every open BinaryFile. adopt adds an object once its descriptor is open and close removes it;
 * closeAllFiles, openFileCount and isHeldOpen read that set. Opening maps pre-checks and errno to
 * VB errors; get and put work at byte offset position minus 1 and leave pos_ just past the bytes.
 */
#include "BinaryFile.h"

#include "Error.h"
#include "Faults.h"
#include "LargeBuffer.h"
#include "platform/fs/FdIo.h"

#include "platform/pathname/PathName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

std::mutex registryMutex;
std::set<BinaryFile *> &registry()
{
    static std::set<BinaryFile *> files;
    return files;
}

void enlist(BinaryFile *f)
{
    std::lock_guard lock(registryMutex);
    registry().insert(f);
}

void delist(BinaryFile *f)
{
    std::lock_guard lock(registryMutex);
    registry().erase(f);
}

Error openError(int err, const QString &path)
{
    switch (err) {
    case ENOENT:
        return Error(errFileNotFound, path, "File not found");
    case ENOTDIR:
        return Error(errPathNotFound, path, "Path not found");
    default:
        return Error(errPathFileAccess, path, "Path/File access error");
    }
}

// A path with no slash or only a leading one ("b.txt", "/b") has no folder to check; for
// "/a/b.txt" it stats "/a" and wants a directory.
bool parentExists(const QString &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash <= 0)
        return true;
    struct stat st {};
    return ::stat(pathname::toBytes(path.left(slash)).constData(), &st) == 0
           && S_ISDIR(st.st_mode);
}

}  // namespace

BinaryFile::BinaryFile(const QString &path, Access access)
{
    open(path, access);
}

BinaryFile::~BinaryFile()
{
    close();
}

void BinaryFile::open(const QString &path, Access access)
{
    if (isOpen())
        throw Error(errFileAlreadyOpen, path, "File already open");
    const QByteArray native = pathname::toBytes(path);
    if (path.isEmpty())
        throw Error(errBadFileNameOrNumber, path, "Bad file name or number");
    if (access == Access::Read) {
        openForReading(path, native);
        return;
    }
    // Checked before opening so that a missing folder gives Path not found rather than the File
    // not found that ENOENT maps to.
    if (!parentExists(path))
        throw Error(errPathNotFound, path, "Path not found");
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw Error(errPathFileAccess, path, "Path/File access error");
    // A file without a write permission bit is read-only, also for root.
    if (exists && access != Access::Read && !(st.st_mode & S_IWUSR))
        throw Error(errPathFileAccess, path, "Path/File access error");
    // No O_TRUNC: opening an existing file for Write or ReadWrite keeps its contents. The 0666
    // mode applies only to a created file, less the umask.
    const int flags = access == Access::Read    ? O_RDONLY
                      : access == Access::Write ? O_WRONLY | O_CREAT
                                                : O_RDWR | O_CREAT;
    const int fd = ::open(native.constData(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        throw openError(errno, path);
    // Device and inode come from the open descriptor, so they describe the file actually opened.
    struct stat opened {};
    ::fstat(fd, &opened);
    adopt(fd, path, opened);
}

void BinaryFile::openForReading(const QString &path, const QByteArray &native)
{
    // Opened first and checked after, with the errors of checking first: opening for reading
    // changes nothing, and the file's own status comes with the open file.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved first because parentExists calls stat, which may overwrite it.
        const int err = errno;
        if (!parentExists(path))
            throw Error(errPathNotFound, path, "Path not found");
        throw openError(err, path);
    }
    struct stat opened {};
    ::fstat(fd, &opened);
    // On POSIX a directory opens read-only without error, so it is rejected here and its
    // descriptor closed.
    if (S_ISDIR(opened.st_mode)) {
        ::close(fd);
        throw Error(errPathFileAccess, path, "Path/File access error");
    }
    adopt(fd, path, opened);
}

void BinaryFile::adopt(int fd, const QString &path, const struct stat &opened)
{
    fd_ = fd;
    path_ = path;
    pos_ = 1;
    eof_ = false;
    dev_ = opened.st_dev;
    ino_ = opened.st_ino;
    enlist(this);
}

void BinaryFile::close()
{
    if (!isOpen())
        return;
    delist(this);
    ::close(fd_);
    fd_ = -1;
    dev_ = ino_ = 0;
}

void BinaryFile::requireOpen(const char *op) const
{
    if (!isOpen())
        throw Error(errBadFileNameOrNumber, op, "Bad file name or number");
}

void BinaryFile::checkPosition(qint64 position) const
{
    if (position < 1)
        throw Error(errBadRecordNumber, path_, "Bad record number");
}

qint64 BinaryFile::lof() const
{
    requireOpen("LOF");
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw Error(errDeviceIO, path_, "Device I/O error");
    return st.st_size;
}

void BinaryFile::seek(qint64 position)
{
    requireOpen("Seek");
    checkPosition(position);
    pos_ = position;
}

QByteArray BinaryFile::get(qint64 position, qint64 count)
{
    requireOpen("Get");
    checkPosition(position);
    if (count < 0)
        throw Error(errInvalidCall, path_, "Invalid procedure call or argument");
    faults::beforeRead(path_);
    // Only the bytes past the end are zeroed; the rest is read over at once.
    QByteArray out = largeBuffer(count);
    // Position 1 is byte offset 0. In a 10-byte file get(9, 4) reads 2 bytes, zeroes the last 2,
    // sets EOF and leaves the position at 13.
    const qint64 done = fs::readUpToAt(fd_, out.data(), count, position - 1);
    if (done < 0)
        throw Error(errDeviceIO, path_, "Device I/O error");
    if (done < count)
        std::memset(out.data() + done, 0, size_t(count - done));
    // Only a short read sets EOF: reading exactly up to the last byte leaves it false, as does a
    // count of 0.
    eof_ = done < count;
    pos_ = position + count;
    return out;
}

uint8_t BinaryFile::getByte(qint64 position)
{
    return uint8_t(get(position, 1)[0]);
}

int16_t BinaryFile::getInteger(qint64 position)
{
    const QByteArray b = get(position, 2);
    // Low byte first: bytes 0x34 0x12 give 0x1234, bytes 0xFF 0xFF give -1.
    return int16_t(uint8_t(b[0]) | uint16_t(uint8_t(b[1])) << 8);
}

int32_t BinaryFile::getLong(qint64 position)
{
    const QByteArray b = get(position, 4);
    uint32_t v = 0;
    // Built from the last byte down, so bytes 78 56 34 12 give 0x12345678.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[i]);
    return int32_t(v);
}

void BinaryFile::put(qint64 position, const QByteArray &bytes)
{
    requireOpen("Put");
    checkPosition(position);
    faults::beforeWrite(path_);
    // EBADF (a descriptor opened for Read) gives Bad file mode; any other failure is reported as
    // Disk full.
    if (!fs::writeAllAt(fd_, bytes.constData(), bytes.size(), position - 1))
        throw Error(errno == EBADF ? errBadFileMode : errDiskFull, path_,
                    errno == EBADF ? "Bad file mode" : "Disk full");
    pos_ = position + bytes.size();
}

void BinaryFile::putInteger(qint64 position, int16_t value)
{
    const uint16_t v = uint16_t(value);
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    put(position, QByteArray(b, 2));
}

void BinaryFile::putLong(qint64 position, int32_t value)
{
    const uint32_t v = uint32_t(value);
    const char b[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
    put(position, QByteArray(b, 4));
}

void closeAllFiles()
{
    // Copies the set under the lock and closes outside it: close takes the same non-recursive
    // mutex through delist, and erasing from the live set would invalidate this loop's iterator.
    std::set<BinaryFile *> files;
    {
        std::lock_guard lock(registryMutex);
        files = registry();
    }
    for (BinaryFile *f : files)
        f->close();
}

int openFileCount()
{
    std::lock_guard lock(registryMutex);
    return int(registry().size());
}

bool isHeldOpen(const QString &path)
{
    struct stat st {};
    // stat follows symbolic links and the match is by device and inode, so another name for an
    // open file also counts; a path that cannot be stat'ed gives false.
    if (::stat(pathname::toBytes(path).constData(), &st) != 0)
        return false;
    std::lock_guard lock(registryMutex);
    for (BinaryFile *f : registry())
        if (f->device() == quint64(st.st_dev) && f->inode() == quint64(st.st_ino))
            return true;
    return false;
}

}  // namespace vb
