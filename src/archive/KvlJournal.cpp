#include "archive/KvlJournal.h"

#include "platform/vb/Error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace kvljournal {

namespace {

constexpr char kMagic[] = "HOXJRNL1";
constexpr int kMagicSize = 8;
constexpr int kHeaderSize = 10;
constexpr int kFixedSize = kMagicSize + 8 + 8 + kHeaderSize;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

void putInt64(QByteArray &out, qint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((quint64(v) >> (8 * i)) & 0xff));
}

qint64 getInt64(const char *p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    return qint64(v);
}

quint32 crcOf(const char *data, qint64 size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        uInt n = uInt(std::min<qint64>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), n);
        data += n;
        size -= n;
    }
    return quint32(crc);
}

bool writeAll(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool syncFolderOf(const QString &path)
{
    int dfd = ::open(nativePath(QFileInfo(path).absolutePath()).constData(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    bool ok = ::fsync(dfd) == 0;
    ::close(dfd);
    return ok;
}

[[noreturn]] void fail(const QString &what)
{
    throw vb::Error(vb::errDiskFull, "KvlJournal", what);
}

// The journal's contents when it is whole and its CRC matches; empty otherwise.
struct Saved {
    bool valid = false;
    qint64 length = 0;
    qint64 directoryOffset = 0;
    QByteArray header;
    QByteArray directory;
};

Saved readJournal(int fd)
{
    Saved s;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kFixedSize + 4)
        return s;
    QByteArray all;
    all.resize(qsizetype(st.st_size));
    qint64 got = 0;
    while (got < all.size()) {
        ssize_t n = ::pread(fd, all.data() + got, size_t(all.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return s;
        got += n;
    }
    const char *p = all.constData();
    qint64 body = all.size() - 4;
    quint32 stored = quint32(quint8(p[body])) | quint32(quint8(p[body + 1])) << 8
                     | quint32(quint8(p[body + 2])) << 16 | quint32(quint8(p[body + 3])) << 24;
    if (std::memcmp(p, kMagic, kMagicSize) != 0 || crcOf(p, body) != stored)
        return s;
    s.length = getInt64(p + 8);
    s.directoryOffset = getInt64(p + 16);
    if (s.length < kHeaderSize || s.directoryOffset < kHeaderSize || s.directoryOffset > s.length
        || s.length - s.directoryOffset != body - kFixedSize)
        return s;
    s.header = all.mid(24, kHeaderSize);
    s.directory = all.mid(kFixedSize, body - kFixedSize);
    s.valid = true;
    return s;
}

bool restore(int fd, const Saved &s)
{
    return writeAll(fd, s.directory.constData(), s.directory.size(), s.directoryOffset)
           && writeAll(fd, s.header.constData(), s.header.size(), 0)
           && ::ftruncate(fd, off_t(s.length)) == 0 && ::fsync(fd) == 0;
}

// The archive an add was interrupted in: the add only ever grows the file and never changes
// the magic, so anything else is not the archive this journal was written for.
bool belongsTo(int fd, const Saved &s)
{
    struct stat st {};
    char magic[6] = {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= s.length
           && ::pread(fd, magic, 6, 0) == 6 && std::memcmp(magic, s.header.constData(), 6) == 0;
}

}  // namespace

QString journalPath(const QString &archivePath)
{
    return archivePath + ".journal";
}

void write(const QString &archivePath, qint64 archiveLength, const QByteArray &header,
           qint64 directoryOffset, const QByteArray &oldDirectory)
{
    const QString path = journalPath(archivePath);
    QByteArray data;
    data.reserve(kFixedSize + oldDirectory.size() + 4);
    data.append(kMagic, kMagicSize);
    putInt64(data, archiveLength);
    putInt64(data, directoryOffset);
    data.append(header.left(kHeaderSize).leftJustified(kHeaderSize, '\0'));
    data.append(oldDirectory);
    quint32 crc = crcOf(data.constData(), data.size());
    for (int i = 0; i < 4; ++i)
        data.append(char((crc >> (8 * i)) & 0xff));

    int fd = ::open(nativePath(path).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot create the journal");
    bool ok = writeAll(fd, data.constData(), data.size(), 0) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || !syncFolderOf(path)) {
        ::unlink(nativePath(path).constData());
        fail("cannot write the journal");
    }
}

void commit(const QString &archivePath)
{
    int fd = ::open(nativePath(archivePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot reopen the archive");
    bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    if (!ok)
        fail("cannot flush the archive");
    ::unlink(nativePath(journalPath(archivePath)).constData());
}

Recovery recover(const QString &archivePath)
{
    const QByteArray jpath = nativePath(journalPath(archivePath));
    int jfd = ::open(jpath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (jfd < 0) {
        if (errno == ENOENT)
            return Recovery::NoJournal;
        // A symbolic link or another odd thing where our journal belongs: never ours.
        struct stat st {};
        if (::lstat(jpath.constData(), &st) == 0 && !S_ISREG(st.st_mode)
            && ::unlink(jpath.constData()) == 0)
            return Recovery::Discarded;
        return Recovery::Failed;
    }
    Saved saved = readJournal(jfd);
    ::close(jfd);
    if (!saved.valid) {
        ::unlink(jpath.constData());
        return Recovery::Discarded;
    }
    int fd = ::open(nativePath(archivePath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return Recovery::Failed;
    if (!belongsTo(fd, saved)) {
        ::close(fd);
        ::unlink(jpath.constData());
        return Recovery::Discarded;
    }
    bool ok = restore(fd, saved);
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        return Recovery::Failed;
    ::unlink(jpath.constData());
    return Recovery::RolledBack;
}

}  // namespace kvljournal

bool KvlRecoverJournal(const QString &archivePath)
{
    return kvljournal::recover(archivePath) != kvljournal::Recovery::Failed;
}
