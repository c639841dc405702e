// BlockInflater over arbitrary blocks fed in pieces of arbitrary sizes must give what
// DecompressBytes gives for the block read whole: the same status and the same bytes. The
// first input byte chooses the piece sizes, the rest is the block (its first four bytes the
// uncompressed length).
#include "archive/modCompression.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned seed = data[0];
    const QByteArray block(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    const qsizetype headLength = std::min<qsizetype>(block.size(), 4);
    const QByteArray head = block.left(headLength) + QByteArray(4 - headLength, '\0');
    QByteArray whole = block.mid(headLength) + QByteArray(headLength, '\0');
    const int32_t expected =
        modCompression::DecompressBytes(whole, qFromLittleEndian<qint32>(head.constData()));

    QByteArray streamed;
    modCompression::BlockInflater inflater(block.size(), [&](const char *bytes, qint64 n) {
        streamed.append(bytes, qsizetype(n));
    });
    unsigned x = seed * 2654435761u + 1;
    for (qsizetype done = 0; done < block.size();) {
        x = x * 1664525u + 1013904223u;
        const qsizetype n = std::min<qsizetype>(block.size() - done, 1 + (x >> 16) % 700);
        inflater.feed(block.constData() + done, n);
        done += n;
    }
    if (inflater.finish() != expected || streamed != whole)
        abort();
    return 0;
}
