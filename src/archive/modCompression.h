#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class BusyProgress;

// modCompression: the entries of compressed archives, through zlib. CompressBytes and
// DecompressBytes make one call of compress2 / uncompress; the file coders stream through
// deflate / inflate in pieces and give the same bytes and statuses with constant memory.
// The results are zlib status codes (0 = Z_OK), passed back unchanged; a status other than 0
// means the bytes produced are not a valid result and must not be kept.
namespace modCompression {

// The output capacity for n input bytes (compression) or an uncompressed length L
// (decompression): n + n x 0.01 + 12, halves to even, in 64-bit arithmetic. -1 when the length is
// negative or the capacity passes 2,147,483,647.
int64_t Capacity(int64_t length);

// Replaces bytes by their zlib stream at the level (9, 6, -1, 3, 1, 0).
int32_t CompressBytes(QByteArray &bytes, int16_t level);
// Replaces bytes by what uncompress gives with the capacity of uncompressedLength. A negative
// or absurd length gives Z_MEM_ERROR and leaves the bytes as they were.
int32_t DecompressBytes(QByteArray &bytes, int32_t uncompressedLength);

// Writes the CompressedBlock of the source file (its length, 32-bit little-endian, then the
// zlib stream) to the destination, which is made afresh. Step text "Compressing file <name>";
// the progress bar moves once per piece read. The bytes and the status are those of
// CompressBytes over the whole file. Read and write errors are raised (vb::Error); an empty
// source raises error 9.
int32_t CompressFile(const QString &source, const QString &destination, int16_t level,
                     BusyProgress &busy);
// Writes the decompressed contents of a CompressedBlock file to the destination, which may be
// the source itself (the open source is read on once its name was deleted). Step text
// "Decompressing file <name>"; the bytes and the status are those of DecompressBytes.
int32_t DecompressFile(const QString &source, const QString &destination, BusyProgress &busy);

// The output of the streaming coders: the next bytes, right after those given before.
using WritePiece = std::function<void(const char *data, qint64 n)>;

// Decodes a CompressedBlock of blockLength bytes fed to it piece by piece, giving exactly what
// DecompressBytes gives for the block read whole (the same status and the same bytes, also for
// truncated, damaged or over-long streams), without holding the block or its contents: the
// output goes to `write` as it is made, in parts of up to 1 MiB.
class BlockInflater {
public:
    // An empty block raises error 9, one of 2,147,483,647 bytes or more error 6.
    BlockInflater(qint64 blockLength, WritePiece write);
    ~BlockInflater();
    BlockInflater(const BlockInflater &) = delete;
    BlockInflater &operator=(const BlockInflater &) = delete;

    // The next bytes of the block. Bytes past blockLength are ignored.
    void feed(const char *data, qint64 n);
    // The block is complete (missing bytes count as zeros): the zlib status.
    int32_t finish();

    struct Stream;

private:
    std::unique_ptr<Stream> z_;
};

// DecompressFile's steps from the moment its source was read, for a block the caller fed to the
// inflater beforehand (while copying it in): the step text "Decompressing file <name>", the
// progress bar as DecompressFile moves it, and the status.
int32_t DecompressBlock(BlockInflater &inflater, const QString &name, BusyProgress &busy);

}  // namespace modCompression
