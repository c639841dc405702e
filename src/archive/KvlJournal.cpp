/*
 * Saves and undoes the journal of an add, a file beside the archive that holds what the add will
 * overwrite. write encodes the archive's old length, old directory offset, device, inode, a CRC
 * fingerprint of bytes an add leaves alone, the old header and old directory, then a CRC of all of
 * that, and links it into place; commit flushes the archive and then deletes it. inspect, recover
 * and discardStale first ask nothingThere, then examine sorts what lies at the journal's path into
 * Foreign, Torn or Unfinished. recover writes the saved bytes back for an Unfinished journal and
 * deletes a Torn one; lockExclusively and settleUnderSharedLock run it under the exclusive lock.
 * Fd closes its descriptor when it leaves scope, so early returns release it.
 */
#include "archive/KvlJournal.h"

#include "archive/KvlLock.h"
#include "platform/fs/FdIo.h"
#include "platform/fs/NewFile.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace kvljournal {

namespace {

constexpr char kMagic[] = "HOXJRNL2";
constexpr int kMagicSize = 8;
constexpr int kHeaderSize = 10;
constexpr int kArchiveMagicSize = 6;
// 40 bytes: magic, old length, directory offset, device and inode, each field 8 bytes.
constexpr int kIdentitySize = kMagicSize + 8 + 8 + 8 + 8;  // up to the inode
// 40 + 4 fingerprint bytes + 10 header bytes = 54, the offset where the saved directory begins.
constexpr int kFixedSize = kIdentitySize + 4 + kHeaderSize;
constexpr qint64 kSampleSize = 64 * 1024;

QByteArray nativePath(const QString &path)
{
    return pathname::toBytes(path);
}

void putInt64(QByteArray &out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

void putInt32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// Reads from p[7] down, so p[0] ends up as the lowest byte, matching putInt64.
quint64 getUInt64(const char *p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

quint32 getUInt32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16
           | quint32(quint8(p[3])) << 24;
}

quint32 crcOf(quint32 crc, const char *data, qint64 size)
{
    while (size > 0) {
        // zlib's crc32 takes a uInt length, so the data is fed in pieces of at most 1 GiB; 3 GiB
        // takes three calls.
        const uInt n = uInt(std::min<qint64>(size, 1 << 30));
        crc = quint32(crc32(crc, reinterpret_cast<const Bytef *>(data), n));
        data += n;
        size -= n;
    }
    return crc;
}

quint32 crcOf(const char *data, qint64 size)
{
    // crc32 with a null buffer returns the starting CRC value.
    return crcOf(quint32(crc32(0L, Z_NULL, 0)), data, size);
}

// Every failure in this file is reported as a disk-full error.
[[noreturn]] void fail(const QString &what)
{
    throw vb::Error(vb::errDiskFull, "KvlJournal", what);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes it, reporting whether the close went well.
    bool close()
    {
        // Reports the result of ::close and leaves the wrapper empty, so the destructor closes
        // nothing more.
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

int openArchive(const QString &path, int access)
{
    // O_NONBLOCK keeps a FIFO at the path from blocking the open.
    return ::open(nativePath(path).constData(),
                  access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// The bytes an add never changes: the magic, and the data blocks before the old directory (up
// to 64 KiB from each end of them). False when they cannot be read.
bool fingerprint(int archiveFd, qint64 directoryOffset, quint32 &crc)
{
    QByteArray bytes(kArchiveMagicSize, '\0');
    if (!fs::readAllAt(archiveFd, bytes.data(), kArchiveMagicSize, 0))
        return false;
    // Example: directoryOffset 200000 samples [10, 65546) and [134464, 200000); directoryOffset
    // 50000 gives [10, 50000) and an empty second range, so the two ranges never overlap.
    const qint64 start = kHeaderSize;
    const qint64 firstEnd = std::min(directoryOffset, start + kSampleSize);
    const qint64 lastStart = std::max(firstEnd, directoryOffset - kSampleSize);
    for (const auto &[from, to] : {std::pair{start, firstEnd}, {lastStart, directoryOffset}}) {
        if (to <= from)
            continue;
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(to - from));
        if (!fs::readAllAt(archiveFd, bytes.data() + at, to - from, from))
            return false;
    }
    // One CRC over the magic and both samples laid end to end.
    crc = crcOf(bytes.constData(), bytes.size());
    return true;
}

// The journal's contents when it is whole and its CRC matches.
struct Saved {
    // length and directoryOffset are 0-based byte counts; header is the old 10 header bytes;
    // directory the old directory bytes.
    qint64 length = 0;
    qint64 directoryOffset = 0;
    quint32 fingerprint = 0;
    QByteArray header;
    QByteArray directory;
};

// The state of an archive that an add of the journal's archive can leave behind: never shorter,
// the same magic and data blocks, and the old DirectoryPosition or one past the new data.
bool leftByAnAdd(int archiveFd, const struct stat &archive, const Saved &s)
{
    if (archive.st_size < s.length)
        return false;
    char header[kHeaderSize];
    if (!fs::readAllAt(archiveFd, header, kHeaderSize, 0)
        || std::memcmp(header, s.header.constData(), kArchiveMagicSize) != 0)
        return false;
    // Stored positions are 1-based and signed 32-bit; the cast sign-extends them.
    const qint64 oldPosition = qint32(getUInt32(s.header.constData() + kArchiveMagicSize));
    const qint64 position = qint32(getUInt32(header + kArchiveMagicSize));
    // Example: old directory at offset 1000 gives newData 1001; a new DirectoryPosition of 1001 is
    // refused, one of 1500 fits if the file holds at least 1499 bytes.
    const qint64 newData = s.directoryOffset + 1;  // where the add's data block starts
    const bool headerFits = position == oldPosition
                            || (position > newData && position <= archive.st_size + 1);
    quint32 crc = 0;
    // The fingerprint is read only once the header fits.
    return headerFits && fingerprint(archiveFd, s.directoryOffset, crc) && crc == s.fingerprint;
}

// The caller has checked that all holds at least kFixedSize + 4 bytes, so the fixed fields lie in
// range.
bool parse(const QByteArray &all, Saved &s)
{
    const char *p = all.constData();
    const qint64 body = all.size() - 4;
    s.length = qint64(getUInt64(p + 8));
    s.directoryOffset = qint64(getUInt64(p + 16));
    s.fingerprint = getUInt32(p + kIdentitySize);
    // The saved directory must be exactly length minus directoryOffset: old length 5000 with
    // offset 4800 needs 200 directory bytes, a 258-byte journal.
    if (s.length < kHeaderSize || s.directoryOffset < kHeaderSize
        || s.directoryOffset > s.length || s.length - s.directoryOffset != body - kFixedSize)
        return false;
    s.header = all.mid(kIdentitySize + 4, kHeaderSize);
    s.directory = all.mid(kFixedSize, body - kFixedSize);
    return true;
}

// A regular file owned by us, opened without following a link or blocking on anything else.
int openOurs(const QByteArray &path, struct stat &st)
{
    // lstat refuses links and files of other users before the open; fstat then checks the opened
    // file is the same device and inode, so a swap in between is refused.
    struct stat before {};
    if (::lstat(path.constData(), &before) != 0 || !S_ISREG(before.st_mode)
        || before.st_uid != ::geteuid())
        return -1;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY
                                                | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the journal's identity names the archive (our magic, its device and inode).
bool namesArchive(int journalFd, const struct stat &journal, const struct stat &archive)
{
    char identity[kIdentitySize];
    return journal.st_size >= kIdentitySize
           && fs::readAllAt(journalFd, identity, kIdentitySize, 0)
           && std::memcmp(identity, kMagic, kMagicSize) == 0
           && getUInt64(identity + 24) == quint64(archive.st_dev)
           && getUInt64(identity + 32) == quint64(archive.st_ino);
}

// The identity part a journal of this archive would begin with, written now: the archive is
// as it was when an add was about to journal it (nothing is touched before the journal).
QByteArray identityNow(int archiveFd, const struct stat &archive)
{
    char header[kHeaderSize];
    if (archive.st_size < kHeaderSize || !fs::readAllAt(archiveFd, header, kHeaderSize, 0))
        return {};
    const qint64 position = qint32(getUInt32(header + kArchiveMagicSize));
    QByteArray identity(kMagic, kMagicSize);
    putInt64(identity, quint64(archive.st_size));
    // DirectoryPosition 0 means no directory, so the offset is the old length; otherwise 4801
    // gives offset 4800.
    putInt64(identity, quint64(position == 0 ? archive.st_size : position - 1));
    putInt64(identity, quint64(archive.st_dev));
    putInt64(identity, quint64(archive.st_ino));
    return identity;
}

// A journal an older build began and never finished: shorter than its identity part, mode
// 0600, and its bytes the beginning of what this archive's journal would begin with.
bool cutShortByAnOlderBuild(int journalFd, const struct stat &journal, int archiveFd,
                            const struct stat &archive)
{
    // The mask keeps only permission bits, so the file type does not spoil the 0600 check.
    if (journal.st_size >= kIdentitySize || (journal.st_mode & 07777) != 0600)
        return false;
    char bytes[kIdentitySize];
    const QByteArray identity = identityNow(archiveFd, archive);
    // The journal is shorter than 40 bytes here, so it fits in bytes and only its own length is
    // compared.
    return !identity.isEmpty() && fs::readAllAt(journalFd, bytes, journal.st_size, 0)
           && std::memcmp(bytes, identity.constData(), size_t(journal.st_size)) == 0;
}

// What lies at the journal's path, judged against the archive open at archiveFd.
Found examine(const QString &archivePath, int archiveFd, Saved &saved)
{
    struct stat archive {};
    if (archiveFd < 0 || ::fstat(archiveFd, &archive) != 0 || !S_ISREG(archive.st_mode))
        return Found::Foreign;
    struct stat st {};
    const Fd journal(openOurs(nativePath(journalPath(archivePath)), st));
    if (!journal.ok())
        return Found::Foreign;
    // Checked before namesArchive, which needs the whole 40-byte identity that such a journal
    // lacks.
    if (cutShortByAnOlderBuild(journal.get(), st, archiveFd, archive))
        return Found::Torn;
    if (!namesArchive(journal.get(), st, archive))
        return Found::Foreign;
    // The old directory was part of the archive, which never shrinks while an add runs.
    if (st.st_size > kFixedSize + 4 + archive.st_size)
        return Found::Foreign;
    // It names this archive but cannot even hold the fixed part and the closing CRC.
    if (st.st_size < kFixedSize + 4)
        return Found::Torn;
    QByteArray all(qsizetype(st.st_size), Qt::Uninitialized);
    if (!fs::readAllAt(journal.get(), all.data(), all.size(), 0))
        return Found::Foreign;
    const qint64 body = all.size() - 4;
    // The identity matched, so a broken CRC means the journal was cut off while being written.
    if (crcOf(all.constData(), body) != getUInt32(all.constData() + body))
        return Found::Torn;
    // A whole journal whose contents disagree with themselves or with the archive is left alone,
    // not applied.
    if (!parse(all, saved) || !leftByAnAdd(archiveFd, archive, saved))
        return Found::Foreign;
    return Found::Unfinished;
}

bool nothingThere(const QString &archivePath)
{
    struct stat st {};
    // Only a missing file counts as nothing; any other lstat error, or a dangling link, counts as
    // something there.
    return ::lstat(nativePath(journalPath(archivePath)).constData(), &st) != 0
           && errno == ENOENT;
}

bool restore(int fd, const Saved &s)
{
    // Stops at the first failure; the truncation to the old length drops whatever the add appended
    // past it, and fsync comes last so the restore is on disk before the journal goes.
    return fs::writeAllAt(fd, s.directory.constData(), s.directory.size(), s.directoryOffset)
           && fs::writeAllAt(fd, s.header.constData(), s.header.size(), 0)
           && ::ftruncate(fd, off_t(s.length)) == 0 && ::fsync(fd) == 0;
}

QByteArray encode(const struct stat &archive, quint32 print, qint64 archiveLength,
                  const QByteArray &header, qint64 directoryOffset,
                  const QByteArray &oldDirectory)
{
    QByteArray data;
    data.reserve(kFixedSize + oldDirectory.size() + 4);
    data.append(kMagic, kMagicSize);
    putInt64(data, quint64(archiveLength));
    putInt64(data, quint64(directoryOffset));
    putInt64(data, quint64(archive.st_dev));
    putInt64(data, quint64(archive.st_ino));
    putInt32(data, print);
    // Cut or padded with zeros to exactly 10 bytes so the fields after it keep their offsets.
    data.append(header.left(kHeaderSize).leftJustified(kHeaderSize, '\0'));
    data.append(oldDirectory);
    putInt32(data, crcOf(data.constData(), data.size()));
    return data;
}

}  // namespace

QString journalPath(const QString &archivePath)
{
    return archivePath + ".journal";
}

void write(const QString &archivePath, qint64 archiveLength, const QByteArray &header,
           qint64 directoryOffset, const QByteArray &oldDirectory)
{
    const Fd archive(openArchive(archivePath, O_RDONLY));
    struct stat st {};
    quint32 print = 0;
    // The fingerprint is taken before anything is changed, so leftByAnAdd can later compare the
    // same bytes.
    if (!archive.ok() || ::fstat(archive.get(), &st) != 0
        || !fingerprint(archive.get(), directoryOffset, print))
        fail("cannot read the archive");
    const QByteArray data =
        encode(st, print, archiveLength, header, directoryOffset, oldDirectory);

    // Written whole before it has the journal's name: no kill leaves a part of it there.
    fs::NewFile journal(journalPath(archivePath), 0600);
    if (!journal.ok() || !fs::writeAllAt(journal.fd(), data.constData(), data.size(), 0))
        fail("cannot write the journal");
    if (!journal.linkInPlace())
        fail("cannot put the journal in place");  // whatever is in the way stays
}

void commit(const QString &archivePath)
{
    const int fd = ::open(nativePath(archivePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot reopen the archive");
    // The journal is deleted only after this flush succeeds; on failure it stays for recover.
    const bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    if (!ok)
        fail("cannot flush the archive");
    ::unlink(nativePath(journalPath(archivePath)).constData());
}

bool occupied(const QString &archivePath)
{
    return !nothingThere(archivePath);
}

Found inspect(const QString &archivePath)
{
    if (nothingThere(archivePath))
        return Found::Nothing;
    const Fd archive(openArchive(archivePath, O_RDONLY));
    Saved saved;
    // A failed open gives -1, which examine treats as Foreign.
    return examine(archivePath, archive.get(), saved);
}

Recovery recover(const QString &archivePath)
{
    if (nothingThere(archivePath))
        return Recovery::NoJournal;
    // A read-only archive can still be judged; only an unfinished add of it fails then.
    Fd archive(openArchive(archivePath, O_RDWR));
    const bool writable = archive.ok();
    // Read-only still lets examine sort the journal; only a restore needs write access.
    if (!writable)
        archive.reset(openArchive(archivePath, O_RDONLY));
    Saved saved;
    switch (examine(archivePath, archive.get(), saved)) {
    case Found::Nothing:
    case Found::Foreign:
        return Recovery::LeftAlone;
    case Found::Torn:
        ::unlink(nativePath(journalPath(archivePath)).constData());
        return Recovery::Discarded;
    case Found::Unfinished:
        break;
    }
    bool ok = writable && restore(archive.get(), saved);
    // close runs even after a failed restore; both must succeed before the journal is deleted.
    ok = archive.close() && ok;
    if (!ok)
        return Recovery::Failed;
    ::unlink(nativePath(journalPath(archivePath)).constData());
    return Recovery::RolledBack;
}

void discardStale(const QString &archivePath)
{
    if (nothingThere(archivePath))
        return;
    const Fd archive(openArchive(archivePath, O_RDONLY));
    struct stat ast {}, jst {};
    if (!archive.ok() || ::fstat(archive.get(), &ast) != 0 || !S_ISREG(ast.st_mode))
        return;
    const QByteArray path = nativePath(journalPath(archivePath));
    const Fd journal(openOurs(path, jst));
    // Neither the CRC nor the contents are checked: naming the new file's device and inode is
    // enough.
    if (journal.ok() && namesArchive(journal.get(), jst, ast))
        ::unlink(path.constData());
}

Hold lockExclusively(kvllock::ArchiveLock &lock, const QString &archivePath, bool create)
{
    // Takes the lock only when it is not already held exclusively; recover runs either way.
    if (!lock.held() || lock.mode() != kvllock::Mode::Exclusive) {
        switch (lock.take(archivePath, kvllock::Mode::Exclusive, create)) {
        case kvllock::Outcome::Held:
            break;
        case kvllock::Outcome::Busy:
            return Hold::Busy;
        case kvllock::Outcome::NoFile:
            return Hold::NoFile;
        }
    }
    switch (recover(archivePath)) {
    // An archive that could not be restored is not held: the lock is let go.
    case Recovery::Failed:
        lock.release();
        return Hold::Unrestored;
    // The lock stays held; the file in the journal's place is left alone.
    case Recovery::LeftAlone:
        return Hold::InTheWay;
    // NoJournal, Discarded and RolledBack all leave the archive ready.
    default:
        return Hold::Ready;
    }
}

QString refusalReason(Hold hold, const QString &archivePath)
{
    switch (hold) {
    case Hold::Busy:
        return kvllock::busyReason();
    case Hold::Unrestored:
        return "an earlier add to the archive did not finish and could not be undone";
    case Hold::InTheWay:
        return "the safety copy that an add keeps beside the archive cannot be written, as "
               "another file (" + journalPath(archivePath) + ") is in the way";
    case Hold::Ready:
    case Hold::NoFile:
        break;
    }
    return {};
}

Readiness settleUnderSharedLock(kvllock::ArchiveLock &lock, const QString &archivePath)
{
    const Found found = inspect(archivePath);
    // inspect only reads, so these cases need no exclusive lock.
    if (found == Found::Nothing || found == Found::Foreign)
        return Readiness::Ready;
    if (lock.change(kvllock::Mode::Exclusive) != kvllock::Outcome::Held)
        return Readiness::Busy;
    const Recovery recovery = recover(archivePath);
    // If the lock cannot go back to shared, Busy is returned even though recover has run.
    if (lock.change(kvllock::Mode::Shared) != kvllock::Outcome::Held)
        return Readiness::Busy;
    return recovery == Recovery::Failed ? Readiness::Failed : Readiness::Ready;
}

}  // namespace kvljournal
