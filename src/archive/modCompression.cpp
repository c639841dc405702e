#include "archive/modCompression.h"

#include "archive/ArchiveWindow.h"
#include "archive/KvlFormat.h"
#include "archive/KvlSupport.h"
#include "common/MainMod.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/LargeBuffer.h"
#include "platform/vb/Swallowed.h"

#include <QFile>
#include <algorithm>
#include <cmath>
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

void writeWhole(const QString &path, const QByteArray &head, const QByteArray &body)
{
    vb::BinaryFile file(path, vb::BinaryFile::Access::Write);
    if (!head.isEmpty())
        file.put(1, head);
    if (!body.isEmpty())
        file.put(head.size() + 1, body);
    file.close();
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

int32_t CompressFile(const QString &source, const QString &destination, int16_t level,
                     BusyProgress &busy)
{
    startStep(busy, "Compressing file " + FileNameOf(source));
    vb::BinaryFile in(source, vb::BinaryFile::Access::Read);
    const qint64 length = sourceLength(in, "CompressFile");
    busy.SetBusyProgressValue(10);
    QByteArray bytes = in.get(1, length);
    in.close();
    busy.SetBusyProgressValue(30);
    busy.RepaintBusy();

    const int32_t status = CompressBytes(bytes, level);
    busy.SetBusyProgressValue(60);

    // The stale destination goes (any error ignored) and the file is made afresh, so the
    // block is never written through a link or into a file someone else holds.
    kvlsupport::CreateFreshFile(destination);
    QByteArray head;
    kvl::AppendInt32LE(head, int32_t(length));
    writeWhole(destination, head, bytes);
    busy.SetBusyProgressValue(90);

    bytes.clear();
    busy.SetBusyProgressValue(100);
    return status;
}

namespace {

// DecompressFile from the moment the block is read: the array is as long as the block; its last
// four bytes lie past the end and stay zero.
int32_t decompressRead(QByteArray block, const std::function<void(const QByteArray &)> &write,
                       BusyProgress &busy)
{
    const qsizetype length = block.size();
    char head[4] = {};
    std::copy_n(block.constData(), std::min<qsizetype>(length, 4), head);
    const int32_t uncompressedLength = kvl::ReadInt32LE(head);
    block.remove(0, std::min<qsizetype>(length, 4));
    block.append(QByteArray(length - block.size(), '\0'));
    busy.SetBusyProgressValue(60);
    busy.RepaintBusy();

    const int32_t status = DecompressBytes(block, uncompressedLength);

    busy.SetBusyProgressValue(90);
    write(block);

    block.clear();
    busy.SetBusyProgressValue(100);
    return status;
}

}  // namespace

int32_t DecompressFile(const QString &source, const QString &destination, BusyProgress &busy)
{
    startStep(busy, "Decompressing file " + FileNameOf(source));
    vb::BinaryFile in(source, vb::BinaryFile::Access::Read);
    const qint64 length = sourceLength(in, "DecompressFile");
    busy.SetBusyProgressValue(30);
    QByteArray block = in.get(1, length);
    in.close();
    return decompressRead(std::move(block), [&](const QByteArray &bytes) {
        DeleteFileQuiet(destination);
        writeWhole(destination, QByteArray(), bytes);
    }, busy);
}

int32_t DecompressBlock(QByteArray block, const QString &name,
                        const std::function<void(const QByteArray &)> &write, BusyProgress &busy)
{
    startStep(busy, "Decompressing file " + name);
    if (block.isEmpty())
        throw vb::Error(vb::errSubscript, "DecompressFile", "Subscript out of range");
    if (block.size() >= kvl::PositionLimit)
        throw vb::Error(vb::errOverflow, "DecompressFile", "Overflow");
    busy.SetBusyProgressValue(30);
    return decompressRead(std::move(block), write, busy);
}

}  // namespace modCompression
