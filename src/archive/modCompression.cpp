#include "archive/modCompression.h"

#include "archive/ArchiveWindow.h"
#include "archive/KvlFormat.h"
#include "archive/KvlSupport.h"
#include "archive/PieceDeflate.h"
#include "common/MainMod.h"
#include "platform/fs/FdIo.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Faults.h"
#include "platform/vb/LargeBuffer.h"
#include "platform/vb/Swallowed.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <memory>
#include <new>
#include <zlib.h>

namespace modCompression {

namespace {

// Deflate cannot expand data by more than about 1032 to 1, so no valid stream of n bytes
// decompresses to more than this: a larger output buffer would stay unused.
int64_t largestPossibleOutput(int64_t streamLength)
{
    return streamLength * 1040 + 1024;
}

// zlib 1.2.9 and later report the length written also when the stream or its set-up fails.
static_assert(ZLIB_VERNUM >= 0x1290, "zlib 1.2.9 or later");

// The output buffer of capacity + 1 bytes; false for a capacity of -1 (see Capacity) or when
// the memory cannot be had. It is not zeroed: it is cut to the length zlib reports written.
bool outputBuffer(int64_t capacity, QByteArray &out)
{
    if (capacity < 0)
        return false;
    try {
        out = vb::largeBuffer(qsizetype(capacity + 1));
    } catch (const std::bad_alloc &) {
        vb::noteSwallowed(__func__);
        return false;
    }
    return true;
}

// The step text, the progress bar at 0 of 100 and the busy window repainted.
void startStep(BusyProgress &busy, const QString &text)
{
    busy.SetBusyStepText(text);
    busy.SetBusyProgressMax(100);
    busy.SetBusyProgressValue(0);
    busy.RepaintBusy();
}

// The source's length, the length of the array it is read into: an array cannot have length 0,
// and no length of 2,147,483,647 bytes or more fits the format's numbers.
qint64 sourceLength(const vb::BinaryFile &in, const char *procedure)
{
    const qint64 length = in.lof();
    if (length <= 0)
        throw vb::Error(vb::errSubscript, procedure, "Subscript out of range");
    if (length >= kvl::PositionLimit)
        throw vb::Error(vb::errOverflow, procedure, "Overflow");
    return length;
}

}  // namespace

int64_t Capacity(int64_t length)
{
    if (length < 0)
        return -1;
    const double capacity = std::nearbyint(double(length) + double(length) * 0.01 + 12.0);
    if (capacity > double(kvl::PositionLimit))
        return -1;
    return int64_t(capacity);
}

int32_t CompressBytes(QByteArray &bytes, int16_t level)
{
    const int64_t capacity = Capacity(bytes.size());
    QByteArray out;
    if (!outputBuffer(capacity, out))
        return Z_MEM_ERROR;
    uLongf outLength = uLongf(capacity);
    const int status = compress2(reinterpret_cast<Bytef *>(out.data()), &outLength,
                                 reinterpret_cast<const Bytef *>(bytes.constData()),
                                 uLong(bytes.size()), int32_t(level));
    out.truncate(qsizetype(outLength));
    bytes = out;
    return status;
}

int32_t DecompressBytes(QByteArray &bytes, int32_t uncompressedLength)
{
    int64_t capacity = Capacity(uncompressedLength);
    if (capacity >= 0)
        capacity = std::min(capacity, largestPossibleOutput(bytes.size()));
    QByteArray out;
    if (!outputBuffer(capacity, out))
        return Z_MEM_ERROR;
    uLongf outLength = uLongf(capacity);
    const int status = uncompress(reinterpret_cast<Bytef *>(out.data()), &outLength,
                                  reinterpret_cast<const Bytef *>(bytes.constData()),
                                  uLong(bytes.size()));
    out.truncate(qsizetype(outLength));
    bytes = out;
    return status;
}

namespace {

// The input pieces of the file coders: a whole number of the 65,535-byte blocks that level 0
// stores, so that its blocks fall where compress2 puts them (see deflatePieces).
constexpr qint64 CodingPiece = 15 * 65535;
// The output buffer: larger than a piece stored at level 0 with its block headers.
constexpr qint64 OutputPiece = 1 << 20;

static_assert(OutputPiece > CodingPiece + 15 * 5 + 6, "a stored piece fits the output buffer");

using ReadAt = std::function<QByteArray(qint64 at, qint64 n)>;

// Hands the output buffer's bytes on and gives it out again, at most up to the capacity.
void refillOutput(z_stream &zs, QByteArray &out, int64_t capacity, const WritePiece &write)
{
    if (zs.next_out) {
        const qint64 made = qint64(reinterpret_cast<char *>(zs.next_out) - out.data());
        if (made > 0)
            write(out.constData(), made);
    }
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(std::min<int64_t>(out.size(), capacity - int64_t(zs.total_out)));
}

// deflate over one piece until it has taken the piece in (or finished the stream at the last).
int deflatePiece(z_stream &zs, int flush, QByteArray &out, int64_t capacity,
                 const WritePiece &write)
{
    for (;;) {
        if (zs.avail_out == 0)
            refillOutput(zs, out, capacity, write);
        if (zs.avail_out == 0)
            return Z_BUF_ERROR;  // the capacity is used up: what compress2's deflate says
        const int err = deflate(&zs, flush);
        if (flush == Z_NO_FLUSH && zs.avail_in == 0 && (err == Z_BUF_ERROR || zs.avail_out > 0))
            return Z_OK;
        if (err != Z_OK)
            return err;
    }
}

// A large input at a level that compresses, on more than one processor: one zlib stream of
// pieces deflated side by side (piecedeflate::PieceDeflate), output limited to the capacity of
// compress2's buffer as in deflatePieces.
int32_t deflateSideBySide(qint64 length, int level, int64_t capacity, const ReadAt &read,
                          const WritePiece &write,
                          const std::function<void(qint64 done)> &afterPiece)
{
    piecedeflate::PieceDeflate deflater(level, piecedeflate::PieceDeflate::threads());
    int64_t written = 0;
    bool full = false;
    const auto put = [&](const char *data, int64_t n) {
        const int64_t fits = std::min(n, capacity - written);
        if (fits > 0)
            write(data, fits);
        written += std::max<int64_t>(fits, 0);
        full = full || fits < n;
    };
    const QByteArray header = deflater.header();
    put(header.constData(), header.size());
    qint64 done = 0;
    while (done < length && !full) {
        const qint64 n = std::min<qint64>(deflater.roundLength(), length - done);
        const QByteArray round = read(done, n);
        done += n;
        const int err = deflater.deflateRound(round, done == length, put);
        if (err != Z_OK)
            return err;
        afterPiece(done);
    }
    if (!full) {
        const QByteArray trailer = deflater.trailer();
        put(trailer.constData(), trailer.size());
    }
    return full ? Z_BUF_ERROR : Z_OK;
}

// compress2 over `length` bytes read in pieces: deflate with the same level and defaults, the
// last piece with Z_FINISH, output limited to the capacity of compress2's buffer. Every piece
// starts with a fresh output buffer (1 MiB, or the whole capacity when that is less), larger
// than the piece needs: level 0 then cuts its stored blocks at 65,535 bytes, as in compress2's
// one call with all the input.
int32_t deflatePieces(qint64 length, int level, const ReadAt &read, const WritePiece &write,
                      const std::function<void(qint64 done)> &afterPiece)
{
    const int64_t capacity = Capacity(length);
    if (capacity < 0) {
        // CompressBytes leaves the bytes as they were.
        for (qint64 done = 0; done < length; done += CodingPiece) {
            const QByteArray piece = read(done, std::min(CodingPiece, length - done));
            write(piece.constData(), piece.size());
        }
        return Z_MEM_ERROR;
    }
    const bool compresses = level == Z_DEFAULT_COMPRESSION || (level >= 1 && level <= 9);
    if (compresses && length >= piecedeflate::PieceDeflate::From
        && piecedeflate::PieceDeflate::threads() > 1)
        return deflateSideBySide(length, level, capacity, read, write, afterPiece);
    z_stream zs{};
    int err = deflateInit(&zs, level);
    if (err != Z_OK)
        return err;
    const std::unique_ptr<z_stream, int (*)(z_stream *)> end(&zs, deflateEnd);
    QByteArray out(qsizetype(std::clamp<int64_t>(capacity, 1, OutputPiece)), Qt::Uninitialized);
    qint64 done = 0;
    do {
        const qint64 n = std::min(CodingPiece, length - done);
        QByteArray piece = n > 0 ? read(done, n) : QByteArray();
        done += n;
        zs.next_in = reinterpret_cast<Bytef *>(piece.data());
        zs.avail_in = uInt(n);
        refillOutput(zs, out, capacity, write);
        err = deflatePiece(zs, done == length ? Z_FINISH : Z_NO_FLUSH, out, capacity, write);
        afterPiece(done);
    } while (err == Z_OK && done < length);
    refillOutput(zs, out, capacity, write);
    return err == Z_STREAM_END ? Z_OK : err;
}

}  // namespace

int32_t CompressFile(const QString &source, const QString &destination, int16_t level,
                     BusyProgress &busy)
{
    startStep(busy, "Compressing file " + FileNameOf(source));
    vb::BinaryFile in(source, vb::BinaryFile::Access::Read);
    const qint64 length = sourceLength(in, "CompressFile");
    busy.SetBusyProgressValue(10);

    // The stale destination goes (any error ignored) and the file is made afresh, so the
    // block is never written through a link or into a file someone else holds.
    kvlsupport::CreateFreshFile(destination);
    vb::BinaryFile out(destination, vb::BinaryFile::Access::Write);
    QByteArray head;
    kvl::AppendInt32LE(head, int32_t(length));
    out.put(1, head);
    const int32_t status = deflatePieces(
        length, int32_t(level), [&](qint64 at, qint64 n) { return in.get(at + 1, n); },
        [&](const char *data, qint64 n) { out.put(QByteArray::fromRawData(data, int(n))); },
        [&](qint64 done) {
            // From 10 to 30 while the file is read, as when it was read whole.
            busy.SetBusyProgressValue(10 + int(20 * done / length));
            if (done == length)
                busy.RepaintBusy();
        });
    in.close();
    busy.SetBusyProgressValue(60);
    out.close();
    busy.SetBusyProgressValue(90);
    busy.SetBusyProgressValue(100);
    return status;
}

// The inflate stream of a block: uncompress over the block's bytes after its 4-byte head,
// followed by as many zero bytes as the head has (the array's end that lies past the file).
struct BlockInflater::Stream {
    qint64 blockLength = 0;
    WritePiece write;
    qint64 fed = 0;
    char head[4] = {};
    int64_t capacity = 0;
    bool started = false;
    bool passThrough = false;  // no output buffer: DecompressBytes keeps the array
    int err = Z_OK;            // the last inflate result once it is not Z_OK
    z_stream zs{};
    bool initialised = false;
    QByteArray out;

    qint64 headLength() const { return std::min<qint64>(blockLength, 4); }

    void start()
    {
        started = true;
        capacity = Capacity(kvl::ReadInt32LE(head));
        if (capacity >= 0)
            capacity = std::min(capacity, largestPossibleOutput(blockLength));
        if (capacity < 0) {
            passThrough = true;
            err = Z_MEM_ERROR;
            return;
        }
        err = inflateInit(&zs);
        if (err != Z_OK)
            return;
        initialised = true;
        out = QByteArray(qsizetype(std::clamp<int64_t>(capacity, 1, OutputPiece)),
                         Qt::Uninitialized);
    }

    // inflate over the stream bytes; `last` when no more will come. Like uncompress's loop, it
    // stops at the first result other than Z_OK, except that running out of input in the
    // middle only waits for the next piece.
    void pump(const char *data, qint64 n, bool last)
    {
        if (passThrough) {
            write(data, n);
            return;
        }
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        zs.avail_in = uInt(n);
        while (err == Z_OK) {
            if (zs.avail_out == 0)
                refillOutput(zs, out, capacity, write);
            const int r = inflate(&zs, Z_NO_FLUSH);
            if (!last && zs.avail_in == 0 && (r == Z_OK || r == Z_BUF_ERROR)) {
                if (r == Z_OK && zs.avail_out == 0)
                    continue;  // more may come out of what was taken in
                return;
            }
            err = r;
        }
    }

    int32_t finish()
    {
        if (!started)
            start();
        const QByteArray zeros(headLength(), '\0');
        if (passThrough) {
            pump(zeros.constData(), zeros.size(), true);
            return Z_MEM_ERROR;
        }
        if (initialised) {
            pump(zeros.constData(), zeros.size(), true);
            refillOutput(zs, out, capacity, write);
        }
        return err == Z_STREAM_END                             ? Z_OK
               : err == Z_NEED_DICT                            ? Z_DATA_ERROR
               : err == Z_BUF_ERROR && int64_t(zs.total_out) < capacity ? Z_DATA_ERROR
                                                               : err;
    }
};

BlockInflater::BlockInflater(qint64 blockLength, WritePiece write) : z_(std::make_unique<Stream>())
{
    if (blockLength <= 0)
        throw vb::Error(vb::errSubscript, "DecompressFile", "Subscript out of range");
    if (blockLength >= kvl::PositionLimit)
        throw vb::Error(vb::errOverflow, "DecompressFile", "Overflow");
    z_->blockLength = blockLength;
    z_->write = std::move(write);
}

BlockInflater::~BlockInflater()
{
    if (z_->initialised)
        inflateEnd(&z_->zs);
}

void BlockInflater::feed(const char *data, qint64 n)
{
    Stream &z = *z_;
    n = std::min(n, z.blockLength - z.fed);
    while (n > 0 && z.fed < 4) {
        z.head[z.fed++] = *data++;
        --n;
    }
    if (z.fed < z.headLength())
        return;
    if (!z.started)
        z.start();
    if (n <= 0 || (z.err != Z_OK && !z.passThrough))
        return;
    z.fed += n;
    z.pump(data, n, false);
}

int32_t BlockInflater::finish()
{
    return z_->finish();
}

namespace {

// A source read by its descriptor alone, outside the file layer's open files, so that its name
// can be deleted while it is read. Each piece counts as one read of the file layer.
class ReadDescriptor {
public:
    explicit ReadDescriptor(const QString &path)
        : path_(path), fd_(::open(pathname::toBytes(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0)
            throw vb::Error(vb::errPathFileAccess, path, "Path/File access error");
    }
    ~ReadDescriptor() { ::close(fd_); }

    // The path names the file read (device and inode).
    bool sameFileAs(const QString &path) const
    {
        struct stat mine {}, other {};
        return ::fstat(fd_, &mine) == 0
               && ::stat(pathname::toBytes(path).constData(), &other) == 0
               && mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
    }
    ReadDescriptor(const ReadDescriptor &) = delete;
    ReadDescriptor &operator=(const ReadDescriptor &) = delete;

    // n bytes from the 0-based offset; zeros past the end.
    QByteArray get(qint64 at, qint64 n) const
    {
        vb::faults::beforeRead(path_);
        QByteArray bytes(qsizetype(n), '\0');
        if (fs::readUpToAt(fd_, bytes.data(), n, at) < 0)
            throw vb::Error(vb::errDeviceIO, path_, "Device I/O error");
        return bytes;
    }

private:
    QString path_;
    int fd_;
};

// DecompressFile's steps from the moment its source is open: the pieces fed, then the status.
int32_t decompressFed(BlockInflater &inflater, const std::function<void()> &feed,
                      BusyProgress &busy)
{
    busy.SetBusyProgressValue(30);
    feed();
    busy.SetBusyProgressValue(60);
    busy.RepaintBusy();
    const int32_t status = inflater.finish();
    busy.SetBusyProgressValue(90);
    busy.SetBusyProgressValue(100);
    return status;
}

}  // namespace

int32_t DecompressFile(const QString &source, const QString &destination, BusyProgress &busy)
{
    startStep(busy, "Decompressing file " + FileNameOf(source));
    qint64 length = 0;
    {
        const vb::BinaryFile opened(source, vb::BinaryFile::Access::Read);
        length = sourceLength(opened, "DecompressFile");
    }
    // The source stays readable through its descriptor once its name is gone, so it may be the
    // destination itself. The destination is made afresh: never partly overwritten.
    const ReadDescriptor in(source);
    DeleteFileQuiet(destination);
    // A destination that could not be deleted (held open) is never written over the source
    // while it is still being read.
    if (in.sameFileAs(destination))
        throw vb::Error(vb::errPathFileAccess, destination, "Path/File access error");
    vb::BinaryFile out(destination, vb::BinaryFile::Access::Write);
    BlockInflater inflater(length, [&](const char *data, qint64 n) {
        out.put(QByteArray::fromRawData(data, int(n)));
    });
    const int32_t status = decompressFed(inflater, [&] {
        for (qint64 done = 0; done < length; done += CodingPiece) {
            if (done > 0)
                busy.SetBusyProgressValue(30 + int(30 * done / length));
            const QByteArray piece = in.get(done, std::min(CodingPiece, length - done));
            inflater.feed(piece.constData(), piece.size());
        }
    }, busy);
    out.close();
    return status;
}

int32_t DecompressBlock(BlockInflater &inflater, const QString &name, BusyProgress &busy)
{
    startStep(busy, "Decompressing file " + name);
    return decompressFed(inflater, [] {}, busy);
}

}  // namespace modCompression
