// DecompressBytes over arbitrary streams and lengths; the first four input bytes are the
// uncompressed length. Whatever decompresses must compress and decompress back to itself.
#include "archive/modCompression.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const int32_t length = qFromLittleEndian<qint32>(data);
    QByteArray bytes(reinterpret_cast<const char *>(data) + 4, qsizetype(size - 4));
    const int32_t status = modCompression::DecompressBytes(bytes, length);
    if (status != Z_OK)
        return 0;
    if (bytes.size() > modCompression::Capacity(length))
        abort();
    QByteArray again = bytes;
    if (modCompression::CompressBytes(again, 6) != Z_OK)
        abort();
    if (modCompression::DecompressBytes(again, int32_t(bytes.size())) != Z_OK || again != bytes)
        abort();
    return 0;
}
