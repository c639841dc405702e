/*
 * Reads and writes the archive's binary layout: a header of the kind's magic text, then a
 * little-endian directory position, and directory records of two little-endian int32s followed by
 * four zero-terminated texts. ArchiveBytes serves 1-based positions from one buffer over a device,
 * refilling it with a read-ahead that grows while reads move forward. DirectoryWalker takes the
 * directory position from the header through ArchiveBytes and hands out records from there. The
 * records are views into ArchiveBytes' memory, so their texts hold only until the next read. The
 * walk goes on until an empty record or the device's end.
 */
#include "archive/KvlFormat.h"

#include "platform/vb/Error.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace kvl {

namespace {

// The read-ahead: it starts small wherever a read jumps to (the header, the directory) and
// doubles while the reads go on along the file, up to BufferSize.
constexpr int FirstReadAhead = 64 << 10;
constexpr int BufferSize = 1 << 20;
constexpr int errBadRecordNumber = 63;
// The numbers and four texts of a record at their longest.
constexpr int RecordWindow = 8 + 4 * TextWindow;

// The text at p, its terminator within TextWindow bytes.
QByteArrayView textAt(const char *p)
{
    // Each text plus its terminator takes at most TextWindow bytes, so the four texts after the 8
    // bytes of numbers stay within the RecordWindow bytes that next() asked span for.
    const void *zero = std::memchr(p, '\0', TextWindow);
    if (!zero)
        throw vb::Error(vb::errInvalidCall, "DirectoryWalker", "Text without terminator");
    return QByteArrayView(p, static_cast<const char *>(zero) - p);
}

// Indexed by ArchiveKind's value, so the order must follow the enum's; MagicOf and KindFromMagic
// both rely on it.
const char *const CurrentMagics[] = {"KVL5.0", "KVL6.0", "KVL7.0", "KVL8.0"};

}  // namespace

QByteArray MagicOf(ArchiveKind kind)
{
    return QByteArray(CurrentMagics[int(kind)]);
}

std::optional<ArchiveKind> KindFromMagic(const QByteArray &magic)
{
    for (int k = 0; k < 4; ++k) {
        if (magic == CurrentMagics[k])
            return ArchiveKind(k);
    }
    return std::nullopt;
}

bool IsOldMagic(const QByteArray &magic)
{
    // These are only told apart; KindFromMagic gives no kind for them.
    return magic == "KVL1.0" || magic == "KVL2.0" || magic == "KVL3.0";
}

int32_t ReadInt32LE(const char *p)
{
    return qFromLittleEndian<qint32>(p);
}

void AppendInt32LE(QByteArray &out, int32_t value)
{
    char b[4];
    qToLittleEndian<qint32>(value, b);
    out.append(b, 4);
}

QByteArray EncodeHeader(const QByteArray &magic, int32_t directoryPosition)
{
    // The magic is cut or zero-padded to MagicSize, so the header is MagicSize + 4 bytes whatever
    // the magic's length.
    QByteArray out = magic.left(MagicSize);
    out.append(MagicSize - out.size(), '\0');
    AppendInt32LE(out, directoryPosition);
    return out;
}

QByteArray EncodeHeader(ArchiveKind kind, int32_t directoryPosition)
{
    return EncodeHeader(MagicOf(kind), directoryPosition);
}

QByteArray EncodeEntryRecord(const EntryRecord &record)
{
    QByteArray out;
    // 8 bytes for the two numbers, plus one terminator for each of the four texts.
    out.reserve(8 + record.name.size() + record.created.size() + record.originalSize.size()
                + record.added.size() + 4);
    AppendInt32LE(out, record.dataPosition);
    AppendInt32LE(out, record.storedSize);
    for (const QByteArray *text : {&record.name, &record.created, &record.originalSize,
                                   &record.added}) {
        out.append(*text);
        out.append('\0');
    }
    return out;
}

ArchiveBytes::ArchiveBytes(QIODevice &device)
    : device_(device), length_(device.size())
{
}

void ArchiveBytes::fill(int64_t offset, int n)
{
    // A read inside the buffer or just past its end continues along the file: the read-ahead goes
    // 64 KiB, 128 KiB, and so on up to 1 MiB. Any jump starts again at 64 KiB.
    const bool onward = !buffer_.isEmpty() && offset >= bufferStart_
                        && offset <= bufferStart_ + buffer_.size();
    readAhead_ = onward ? std::min(readAhead_ * 2, BufferSize) : FirstReadAhead;
    bufferStart_ = offset;
    // The buffer keeps its memory from fill to fill: a walk reads into pages it has already.
    buffer_.resize(0);
    if (offset >= length_)
        return;
    // At least n bytes and at least the read-ahead, cut to what is left. For example, a 100 KiB
    // device read at offset 90 KiB for 200 bytes reads 10 KiB.
    const int64_t want = std::min<int64_t>(std::max(n, readAhead_), length_ - offset);
    if (buffer_.capacity() < want)
        buffer_.reserve(want);
    buffer_.resize(want);
    if (!device_.seek(offset)) {
        // Emptied so that bytes that were never read cannot count as buffered.
        buffer_.resize(0);
        throw vb::Error(vb::errDeviceIO, "ArchiveBytes", "Seek failed");
    }
    const qint64 got = device_.read(buffer_.data(), want);
    if (got != want) {
        buffer_.resize(0);
        throw vb::Error(vb::errDeviceIO, "ArchiveBytes", "Device I/O error");
    }
}

QByteArray ArchiveBytes::read(int64_t pos, int n)
{
    if (pos < 1)
        throw vb::Error(errBadRecordNumber, "ArchiveBytes", "Bad record number");
    const int64_t offset = pos - 1;
    // Bytes past the device's end come out as zeros. For example, on a 10-byte device, pos 9 with
    // n 4 copies 2 bytes and leaves 2 zeros.
    const int64_t end = std::min<int64_t>(offset + n, length_);
    const bool inside = offset >= bufferStart_
                        && end <= bufferStart_ + buffer_.size();
    if (!inside && offset < length_)
        fill(offset, n);
    QByteArray out(n, '\0');
    if (offset < length_) {
        const int64_t from = offset - bufferStart_;
        const int64_t have = std::min<int64_t>(end - offset, buffer_.size() - from);
        if (have > 0)
            std::copy_n(buffer_.constData() + from, have, out.data());
    }
    return out;
}

int32_t ArchiveBytes::readInt32(int64_t pos)
{
    return ReadInt32LE(span(pos, 4));
}

const char *ArchiveBytes::span(int64_t pos, int n)
{
    if (pos < 1)
        throw vb::Error(errBadRecordNumber, "ArchiveBytes", "Bad record number");
    const int64_t offset = pos - 1;
    // Near the end, the zero-padded copy in tail_ lets the caller read all n bytes; it holds until
    // the next such span.
    if (offset + n > length_) {
        tail_ = read(pos, n);
        return tail_.constData();
    }
    if (offset < bufferStart_ || offset + n > bufferStart_ + buffer_.size())
        fill(offset, n);
    return buffer_.constData() + (offset - bufferStart_);
}

// The header's offset is 0-based, while positions here are 1-based.
DirectoryWalker::DirectoryWalker(ArchiveBytes &bytes)
    : bytes_(bytes),
      directoryPosition_(bytes.readInt32(DirectoryPositionOffset + 1)),
      cursor_(directoryPosition_)
{
    // A zero position means no directory: the walk ends at once, as at an empty record.
    if (directoryPosition_ == 0) {
        over_ = true;
        emptyRecord_ = true;
    }
}

bool DirectoryWalker::next(EntryRecord &record)
{
    if (over_)
        return false;
    RecordView view;
    const bool used = next(view);
    record.dataPosition = view.dataPosition;
    record.storedSize = view.storedSize;
    // Copied into owned arrays, so the record outlives later buffer refills.
    record.name = view.name.toByteArray();
    record.created = view.created.toByteArray();
    record.originalSize = view.originalSize.toByteArray();
    record.added = view.added.toByteArray();
    return used;
}

bool DirectoryWalker::next(RecordView &record)
{
    if (over_)
        return false;
    const char *start = bytes_.span(cursor_, RecordWindow);
    record.dataPosition = ReadInt32LE(start);
    record.storedSize = ReadInt32LE(start + 4);
    const char *p = start + 8;
    for (QByteArrayView *text : {&record.name, &record.created, &record.originalSize,
                                 &record.added}) {
        *text = textAt(p);
        p += text->size() + 1;
    }
    record.bytes = QByteArrayView(start, p - start);
    cursor_ += p - start;
    // An empty record marks the directory's end and is not given out.
    if (record.isEmpty()) {
        over_ = true;
        emptyRecord_ = true;
        return false;
    }
    // A record reaching past the device's end is still given, but the walk stops after it.
    if (cursor_ > bytes_.length())
        over_ = true;
    return true;
}

}  // namespace kvl
