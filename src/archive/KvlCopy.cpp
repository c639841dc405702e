#include "archive/KvlCopy.h"

#include "archive/ArchiveWindow.h"
#include "platform/fs/FdIo.h"
#include "platform/fs/FlushBehind.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"
#include "platform/vb/Faults.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvlcopy {

namespace {

constexpr qint64 AddOnePartLimit = 1000000;
constexpr qint64 SmallPart = 64 * 1024;

[[noreturn]] void readFailed(const OpenFile &f)
{
    throw vb::Error(vb::errDeviceIO, f.path, "Device I/O error");
}
// The system's reason (a full disk, a failing device) goes with the error.
[[noreturn]] void writeFailed(const OpenFile &f)
{
    throw vb::Error(vb::errDiskFull, f.path, QString::fromLocal8Bit(std::strerror(errno)));
}

void writeZeros(const OpenFile &to, off_t at, qint64 n)
{
    if (!fs::writeZerosAt(to.fd, n, at))
        writeFailed(to);
}

// Reads of up to WindowedRead bytes are served from a window of WindowSize bytes. A window pays
// once it serves PayingReads reads; after UnpaidWindows in a row that did not, reads go to the
// file.
constexpr qint64 WindowedRead = 4096;
constexpr qint64 WindowSize = 256 * 1024;
constexpr int PayingReads = 8;
constexpr int UnpaidWindows = 3;

// Up to n bytes from offset `in` into the buffer: fewer only at the end of the file.
qint64 readUpTo(const OpenFile &from, off_t in, char *buffer, qint64 n)
{
    const qint64 done = from.window ? from.window->read(from.fd, in, buffer, n)
                                    : fs::readUpToAt(from.fd, buffer, n, in);
    if (done < 0)
        readFailed(from);
    return done;
}

void writeFrom(const OpenFile &to, off_t out, const char *buffer, qint64 n)
{
    if (!fs::writeAllAt(to.fd, buffer, n, out))
        writeFailed(to);
}

// The same through a buffer, where the kernel cannot copy between the two files or would copy
// slowly.
qint64 copyThroughBuffer(const OpenFile &from, off_t in, const OpenFile &to, off_t out,
                         qint64 n)
{
    QByteArray buffer(int(std::min<qint64>(n, 1 << 20)), Qt::Uninitialized);
    qint64 done = 0;
    while (done < n) {
        const qint64 want = std::min<qint64>(n - done, buffer.size());
        const qint64 got = readUpTo(from, off_t(in + done), buffer.data(), want);
        writeFrom(to, off_t(out + done), buffer.constData(), got);
        done += got;
        if (got < want)
            break;  // the end of the source
    }
    return done;
}

// n bytes by the kernel (copy_file_range), through a buffer where it cannot copy between the
// two files. Returns the bytes copied: fewer at the end of the source.
qint64 copyByKernel(const OpenFile &from, qint64 in, const OpenFile &to, qint64 out, qint64 n)
{
    loff_t src = in, dst = out;
    qint64 done = 0;
    while (done < n) {
        const ssize_t k = ::copy_file_range(from.fd, &src, to.fd, &dst,
                                            size_t(n - done), 0);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS
                      || errno == EOPNOTSUPP))
            return done + copyThroughBuffer(from, off_t(in + done), to, off_t(out + done),
                                            n - done);
        if (k < 0)
            writeFailed(to);
        if (k == 0)
            break;  // the end of the source
        done += k;
        src = in + done;
        dst = out + done;
    }
    return done;
}

// One part: n bytes from offset `in` to offset `out`. A small part goes through a buffer,
// which costs less than setting up a copy between the files in the kernel. So does a part whose
// destination does not start on a page (an entry's data follows the header and the entries
// before it): the kernel then fills every page of the destination from two pieces, which makes
// both its copy and the flush after it slower than one pass through a buffer.
void copyPart(const OpenFile &from, qint64 in, const OpenFile &to, qint64 out, qint64 n)
{
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    vb::faults::beforeRead(from.path);
    vb::faults::beforeWrite(to.path);
    const bool byKernel = n > SmallPart && out % pageSize == 0;
    const qint64 done = byKernel ? copyByKernel(from, in, to, out, n)
                                 : copyThroughBuffer(from, off_t(in), to, off_t(out), n);
    if (done < n)
        writeZeros(to, off_t(out + done), n - done);
}

}  // namespace

qint64 ReadWindow::read(int fd, qint64 offset, char *buffer, qint64 n)
{
    const qint64 end = start_ + length_;
    const bool holdsTheEnd = length_ < bytes_.size();
    if (length_ > 0 && offset >= start_ && offset <= end && (offset + n <= end || holdsTheEnd))
        return serve(offset, buffer, n);
    if (n > WindowedRead || unpaid_ >= UnpaidWindows)
        return fs::readUpToAt(fd, buffer, n, offset);
    if (!bytes_.isEmpty()) {
        unpaid_ = served_ >= PayingReads ? 0 : unpaid_ + 1;
        if (unpaid_ >= UnpaidWindows)
            return fs::readUpToAt(fd, buffer, n, offset);
    } else {
        bytes_ = QByteArray(WindowSize, Qt::Uninitialized);
    }
    const qint64 got = fs::readUpToAt(fd, bytes_.data(), bytes_.size(), offset);
    length_ = std::max<qint64>(got, 0);
    start_ = offset;
    served_ = 0;
    return got < 0 ? -1 : serve(offset, buffer, n);
}

qint64 ReadWindow::serve(qint64 offset, char *buffer, qint64 n)
{
    const qint64 k = std::min(n, start_ + length_ - offset);
    std::memcpy(buffer, bytes_.constData() + (offset - start_), size_t(k));
    ++served_;
    return k;
}

Fd::Fd(const QString &path, int flags) : file_{-1, path}
{
    file_.fd = ::open(pathname::toBytes(path).constData(), flags | O_CLOEXEC);
    if (file_.fd < 0)
        throw vb::Error(vb::errPathFileAccess, path, "Path/File access error");
}

Fd::~Fd()
{
    ::close(file_.fd);
}

qint64 Fd::length() const
{
    struct stat st {};
    if (::fstat(file_.fd, &st) != 0)
        throw vb::Error(vb::errDeviceIO, file_.path, "Device I/O error");
    return st.st_size;
}

qint64 SliceSize(qint64 n)
{
    return qint64(std::nearbyint(double(n) / 100.0));
}

void CopyBlock(const QString &fromPath, qint64 fromPos, const QString &toPath, qint64 toPos,
               qint64 n, Direction direction, bool swap, BusyProgress &busy)
{
    const Fd from(fromPath, O_RDONLY);
    const Fd to(toPath, O_WRONLY);
    CopyBlock(from.file(), fromPos, to.file(), toPos, n, direction, swap, busy);
}

namespace {

// The parts of a block of n bytes, each given to `part` (offset in the block, length) with the
// progress bar moved as the direction says.
void forEachPart(qint64 n, Direction direction, bool swap, BusyProgress &busy,
                 const std::function<void(qint64 done, qint64 length)> &part)
{
    const bool adding = direction == Direction::Add;
    if (n <= (adding ? AddOnePartLimit : ExtractOnePartLimit)) {
        if (adding) {
            busy.SetBusyProgressMax(1);
            busy.SetBusyProgressValue(0);
        }
        part(0, n);
        if (adding)
            busy.SetBusyProgressValue(1);
    } else if (swap) {
        const qint64 slice = std::max<qint64>(SliceSize(n), 1);
        for (qint64 done = 0; done < n; done += slice)
            part(done, std::min(slice, n - done));
    } else {
        busy.SetBusyProgressMax(int(n));
        const int firstValue = adding ? 1 : 0;
        for (qint64 done = 0; done < n; done += PieceSize) {
            const qint64 length = std::min(PieceSize, n - done);
            busy.SetBusyProgressValue(done + length >= n ? int(n) : int(done + firstValue));
            busy.RepaintBusy();
            part(done, length);
        }
    }
}

// n bytes from offset `in` into the buffer, zeros past the end of the file.
void readInto(const OpenFile &from, off_t in, char *buffer, qint64 n)
{
    const qint64 done = readUpTo(from, in, buffer, n);
    std::fill(buffer + done, buffer + n, '\0');
}

// One part through a buffer of at most a piece, read as one read of the file layer.
void readPart(const OpenFile &from, qint64 in, qint64 n, QByteArray &buffer,
              const std::function<void(char *data, qint64 length, qint64 offset)> &take)
{
    vb::faults::beforeRead(from.path);
    if (buffer.size() < std::min(n, PieceSize))
        buffer = QByteArray(qsizetype(std::min(n, PieceSize)), Qt::Uninitialized);
    for (qint64 done = 0; done < n; done += PieceSize) {
        const qint64 length = std::min(PieceSize, n - done);
        readInto(from, off_t(in + done), buffer.data(), length);
        take(buffer.data(), length, done);
    }
}

}  // namespace

WriteBehind::WriteBehind(const OpenFile &to, qint64 start, Direction direction)
    : to_(to), pushed_(start), on_(direction == Direction::Add)
{
}

WriteBehind::~WriteBehind() = default;

void WriteBehind::writtenTo(qint64 end)
{
    if (!on_ || end - pushed_ < Step)
        return;
    if (!flusher_)
        flusher_ = std::make_unique<fs::FlushBehind>(to_.fd);
    // Only requests: a failure shows at the add's own flush, which waits for the data.
    if (flusher_->started())
        flusher_->request();
    else
        ::sync_file_range(to_.fd, off_t(pushed_), off_t(end - pushed_), SYNC_FILE_RANGE_WRITE);
    pushed_ = end;
}

void CopyBlock(const OpenFile &from, qint64 fromPos, const OpenFile &to, qint64 toPos, qint64 n,
               Direction direction, bool swap, BusyProgress &busy)
{
    const qint64 in = fromPos - 1, out = toPos - 1;
    WriteBehind behind(to, out, direction);
    forEachPart(n, direction, swap, busy, [&](qint64 done, qint64 length) {
        copyPart(from, in + done, to, out + done, length);
        behind.writtenTo(out + done + length);
    });
}

void CodeBlock(const OpenFile &from, qint64 fromPos, const OpenFile &to, qint64 toPos,
               qint64 n, Direction direction, bool swap, BusyProgress &busy,
               const PartCoder &code)
{
    const qint64 in = fromPos - 1, out = toPos - 1;
    QByteArray buffer;
    WriteBehind behind(to, out, direction);
    forEachPart(n, direction, swap, busy, [&](qint64 done, qint64 length) {
        readPart(from, in + done, length, buffer, [&](char *data, qint64 k, qint64 at) {
            code(data, k);
            if (at == 0)
                vb::faults::beforeWrite(to.path);
            writeFrom(to, off_t(out + done + at), data, k);
        });
        behind.writtenTo(out + done + length);
    });
}

void CodeBlock(const QString &fromPath, qint64 fromPos, const QString &toPath, qint64 toPos,
               qint64 n, Direction direction, bool swap, BusyProgress &busy,
               const PartCoder &code)
{
    const Fd from(fromPath, O_RDONLY);
    const Fd to(toPath, O_WRONLY);
    CodeBlock(from.file(), fromPos, to.file(), toPos, n, direction, swap, busy, code);
}

void ReadBlock(const OpenFile &from, qint64 fromPos, qint64 n, Direction direction, bool swap,
               BusyProgress &busy, const PartReader &take)
{
    const qint64 in = fromPos - 1;
    QByteArray buffer;
    forEachPart(n, direction, swap, busy, [&](qint64 done, qint64 length) {
        readPart(from, in + done, length, buffer, [&](char *data, qint64 k, qint64 at) {
            take(data, k, done + at);
        });
    });
}

}  // namespace kvlcopy
