#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <cstdint>
#include <optional>

// The Kvl archive file: a 10-byte ArchiveHeader (6-byte magic, 32-bit little-endian
// DirectoryPosition), the entries' data blocks back to back from offset 10, then the directory,
// a run of EntryRecords reaching to the end of the file. The two stored positions count from 1.
namespace kvl {

// The ArchiveKind index is the number the new-archive dialog returns.
enum class ArchiveKind : int16_t { Plain = 0, Compressed = 1, Encrypted = 2, Swap = 3 };

constexpr int HeaderSize = 10;
constexpr int MagicSize = 6;
constexpr int DirectoryPositionOffset = 6;
// A text holds at most 254 bytes: its terminator is looked for within this many bytes.
constexpr int TextWindow = 255;
// Positions and sizes are 32-bit signed; nothing may reach this.
constexpr int64_t PositionLimit = 2147483647;

// "KVL5.0", "KVL6.0", "KVL7.0", "KVL8.0".
QByteArray MagicOf(ArchiveKind kind);
// The current kind a magic names (compared exactly), if any.
std::optional<ArchiveKind> KindFromMagic(const QByteArray &magic);
// "KVL1.0", "KVL2.0" or "KVL3.0": the older kinds only the converter reads.
bool IsOldMagic(const QByteArray &magic);

// The 10 header bytes.
QByteArray EncodeHeader(ArchiveKind kind, int32_t directoryPosition);
QByteArray EncodeHeader(const QByteArray &magic, int32_t directoryPosition);

// One directory record. The texts are stored bytes (no terminator).
struct EntryRecord {
    int32_t dataPosition = 0;  // offset of the first data byte + 1; at least 11
    int32_t storedSize = 0;    // bytes in the data block; at least 1
    QByteArray name;
    QByteArray created;        // d/m/yyyy h:m:s in UTC, no leading zeros
    QByteArray originalSize;   // decimal digits
    QByteArray added;          // local short date, blank, local time

    // An empty name, data position 0 or stored size 0 ends the walk.
    bool isEmpty() const { return name.isEmpty() || dataPosition == 0 || storedSize == 0; }
};

// A record as the walk found it, pointing into the walk's buffer: valid until the next call.
struct RecordView {
    QByteArrayView bytes;  // the whole record: the numbers and the texts with their terminators
    int32_t dataPosition = 0;
    int32_t storedSize = 0;
    QByteArrayView name;
    QByteArrayView created;
    QByteArrayView originalSize;
    QByteArrayView added;

    bool isEmpty() const { return name.isEmpty() || dataPosition == 0 || storedSize == 0; }
};

// The record's bytes: two little-endian numbers, then the four texts each followed by 0x00.
QByteArray EncodeEntryRecord(const EntryRecord &record);

int32_t ReadInt32LE(const char *p);
void AppendInt32LE(QByteArray &out, int32_t value);

// Random access to an archive's bytes as the readers see them: bytes past the end of the file
// read as 0x00. A position before the file's first byte raises error 63 (bad record number).
// Reads are buffered, so a walk over a large directory costs few system calls.
class ArchiveBytes {
public:
    explicit ArchiveBytes(QIODevice &device);

    int64_t length() const { return length_; }
    // n bytes from the 1-based position pos, zero-filled past the end.
    QByteArray read(int64_t pos, int n);
    int32_t readInt32(int64_t pos);
    // The same n bytes without a copy when they lie inside the file: valid until the next call.
    const char *span(int64_t pos, int n);

private:
    QIODevice &device_;
    int64_t length_;
    QByteArray buffer_;
    QByteArray tail_;  // a span that reaches past the end of the file
    int64_t bufferStart_ = 0;  // 0-based offset of buffer_[0]
    int readAhead_ = 0;  // what the last fill asked for

    void fill(int64_t offset, int n);
};

// The directory walk that every reader shares (listing, extracting, converting).
//   DirectoryWalker walk(bytes);
//   if (walk.directoryPosition() == 0) ...no entries...
//   while (walk.next(record)) { ...use record... }
//   if (walk.endedOnEmptyRecord()) ...
// next() raises error 5 when one of a record's texts has no terminator within 255 bytes.
class DirectoryWalker {
public:
    explicit DirectoryWalker(ArchiveBytes &bytes);

    int32_t directoryPosition() const { return directoryPosition_; }
    // Reads the record at the cursor. True: a record to use. False: the walk is over, either
    // past the end of the file or on an empty record (the record is still filled in).
    bool next(EntryRecord &record);
    // The same without copying the record: the view is valid until the next call.
    bool next(RecordView &record);
    bool endedOnEmptyRecord() const { return emptyRecord_; }
    // The 1-based position of the next record.
    int64_t cursor() const { return cursor_; }

private:
    ArchiveBytes &bytes_;
    int32_t directoryPosition_;
    int64_t cursor_;
    bool over_ = false;
    bool emptyRecord_ = false;

};

}  // namespace kvl
