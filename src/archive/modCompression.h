#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class BusyProgress;

// modCompression: the entries of compressed archives, through zlib's compress2 / uncompress.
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
// zlib stream) to the destination, which is replaced. Step text "Compressing file <name>".
// Read and write errors are raised (vb::Error); an empty source raises error 9.
int32_t CompressFile(const QString &source, const QString &destination, int16_t level,
                     BusyProgress &busy);
// Writes the decompressed contents of a CompressedBlock file to the destination, which may be
// the source itself. Step text "Decompressing file <name>".
int32_t DecompressFile(const QString &source, const QString &destination, BusyProgress &busy);
// The same for a block file's bytes held in memory, named `name` in the step text: `write`
// receives the decompressed contents where DecompressFile writes its destination.
int32_t DecompressBlock(QByteArray block, const QString &name,
                        const std::function<void(const QByteArray &)> &write, BusyProgress &busy);

}  // namespace modCompression
