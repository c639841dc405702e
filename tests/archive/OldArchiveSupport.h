#pragma once

// The tests' own writer of old archives and reader of current ones, written from the formats
// alone: no engine code. Old archives: the 10-byte header ("KVL1.0" plain, "KVL2.0" a
// CompressedBlock per entry, "KVL3.0" RC4 of the key started afresh per entry), the data, then
// records of data position, stored size and one terminated name. Current archives: the same
// header with "KVL5.0" to "KVL8.0" and records with four terminated texts.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>
#include <zlib.h>

namespace oldkvl {

using Entry = QPair<QByteArray, QByteArray>;  // stored name, decoded bytes

inline QByteArray int32le(qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    return QByteArray(b, 4);
}

inline qint32 int32At(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

inline QByteArray rc4(const QByteArray &key, QByteArray data)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uchar(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + uchar(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    int i = 0, j = 0;
    for (char &c : data) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        c = char(uchar(c) ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return data;
}

inline QByteArray compressedBlock(const QByteArray &data)
{
    uLongf n = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(n), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &n,
              reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 6);
    out.resize(qsizetype(n));
    return int32le(qint32(data.size())) + out;
}

inline QByteArray inflateBlock(const QByteArray &block)
{
    const qint32 length = int32At(block, 0);
    if (length < 0 || block.size() < 4)
        return "<bad block>";
    QByteArray out(length + 1, '\0');
    uLongf n = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &n,
                   reinterpret_cast<const Bytef *>(block.constData()) + 4,
                   uLong(block.size() - 4))
        != Z_OK)
        return "<bad block>";
    out.resize(qsizetype(n));
    return out;
}

// The stored form of the bytes in an archive of this magic.
inline QByteArray encode(const QByteArray &magic, const QByteArray &data, const QByteArray &key)
{
    if (magic == "KVL2.0" || magic == "KVL6.0")
        return compressedBlock(data);
    if (magic == "KVL3.0" || magic == "KVL7.0")
        return rc4(key, data);
    return data;
}

// One old record as stored.
inline QByteArray oldRecord(qint32 position, qint32 size, const QByteArray &name)
{
    return int32le(position) + int32le(size) + name + '\0';
}

// An old archive holding the entries in order.
inline QByteArray oldArchive(const QByteArray &magic, const QList<Entry> &entries,
                             const QByteArray &key = "QUIVERLY")
{
    QByteArray data, directory;
    qint32 position = 11;
    for (const Entry &e : entries) {
        const QByteArray block = encode(magic, e.second, key);
        directory += oldRecord(position, qint32(block.size()), e.first);
        data += block;
        position += qint32(block.size());
    }
    return magic + int32le(entries.isEmpty() ? 0 : position) + data + directory;
}

// A current archive's entries, decoded; `ok` false when its layout does not hold.
inline QList<Entry> readCurrent(const QByteArray &raw, const QByteArray &key, bool &ok,
                                QByteArray *magic = nullptr)
{
    ok = raw.size() >= 10;
    QList<Entry> out;
    if (!ok)
        return out;
    const QByteArray m = raw.left(6);
    if (magic)
        *magic = m;
    const qint32 dp = int32At(raw, 6);
    if (dp == 0)
        return out;
    qsizetype at = dp - 1;
    while (ok && at < raw.size()) {
        const qint32 position = int32At(raw, at), size = int32At(raw, at + 4);
        at += 8;
        QList<QByteArray> texts;
        for (int t = 0; t < 4 && ok; ++t) {
            const qsizetype zero = raw.indexOf('\0', at);
            ok = zero >= 0;
            texts << raw.mid(at, zero - at);
            at = zero + 1;
        }
        ok = ok && position >= 11 && size >= 1 && position - 1 + size <= dp - 1;
        if (!ok)
            break;
        const QByteArray block = raw.mid(position - 1, size);
        QByteArray decoded = block;
        if (m == "KVL6.0")
            decoded = inflateBlock(block);
        else if (m == "KVL7.0")
            decoded = rc4(key, block);
        out << Entry{texts[0], decoded};
    }
    return out;
}

}  // namespace oldkvl
