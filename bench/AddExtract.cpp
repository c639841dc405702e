// One archive operation per run, so that bench/run.d/20-add-extract.sh can time it and read its
// peak memory beside the standard tools:
//   hoxley_bench_kvl create <plain|compressed|encrypted|swap> <archive>
//   hoxley_bench_kvl add <archive> <file> [level]
//   hoxley_bench_kvl extract <archive> <entry> <destination>
//   hoxley_bench_kvl corpus <bytes> <file>     writes a compressible text corpus
//   hoxley_bench_kvl bomb <bytes> <archive>    writes a compressed archive whose one entry,
//                                              bomb.bin, expands to that many zero bytes
//   hoxley_bench_kvl idle                      sets up as the others do and ends: the
//                                              program's idle size
// Exit status 0 on success.
#include "BenchWindow.h"
#include "archive/KvlExtract.h"
#include "archive/KvlFormat.h"
#include "archive/KvlOpen.h"
#include "archive/KvlWrite.h"
#include "archive/modEncrypt.h"
#include "common/ProgramState.h"
#include "platform/fs/TempFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <zlib.h>

namespace {

int writeCorpus(qint64 size, const QString &path)
{
    static const char *const words[] = {
        "archive", "entry", "the", "of", "and", "compressed", "folder", "window", "data",
        "byte", "a", "to", "in", "file", "list", "open", "add", "extract", "swap", "key",
        "program", "settings", "value", "text", "size", "ratio", "packed", "number", "is"};
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    quint32 x = 12345;
    QByteArray buffer;
    qint64 written = 0;
    while (written < size) {
        buffer.clear();
        while (buffer.size() < (1 << 20)) {
            x = x * 1664525u + 1013904223u;
            buffer += words[(x >> 16) % (sizeof words / sizeof *words)];
            buffer += (x & 0x1f) == 0 ? "\n" : (x & 0x3f) == 1 ? QByteArray::number(x % 997) + " "
                                                                : QByteArray(" ");
        }
        const qint64 n = std::min<qint64>(buffer.size(), size - written);
        out.write(buffer.constData(), n);
        written += n;
    }
    return 0;
}

// The entry's block: the length, then the zeros deflated at level 9 a piece at a time.
QByteArray bombBlock(qint64 size)
{
    QByteArray block;
    kvl::AppendInt32LE(block, int32_t(size));
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK)
        return QByteArray();
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out(1 << 20, Qt::Uninitialized);
    int err = Z_OK;
    for (qint64 fed = 0; err != Z_STREAM_END;) {
        const qint64 n = std::min<qint64>(zeros.size(), size - fed);
        fed += n;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = uInt(n);
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = uInt(out.size());
            err = deflate(&zs, fed == size ? Z_FINISH : Z_NO_FLUSH);
            block.append(out.constData(), out.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0 && err == Z_OK);
    }
    deflateEnd(&zs);
    return block;
}

int writeBomb(qint64 size, const QString &path)
{
    const QByteArray block = bombBlock(size);
    const int32_t position = kvl::HeaderSize + 1;
    const kvl::EntryRecord record{position, int32_t(block.size()), "bomb.bin", "1/1/2001 0:0:0",
                                  QByteArray::number(size), "01/01/2001 00:00:00"};
    QFile out(path);
    if (block.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    out.write(kvl::EncodeHeader(kvl::ArchiveKind::Compressed, position + int32_t(block.size())));
    out.write(block);
    out.write(kvl::EncodeEntryRecord(record));
    return out.error() == QFileDevice::NoError ? 0 : 1;
}

int16_t kindIndex(const QString &name)
{
    const QStringList kinds{"plain", "compressed", "encrypted", "swap"};
    return int16_t(kinds.indexOf(name));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    ProgramState state;
    BenchWindow window;
    state.TempFolder = fs::privateTempFolder();
    state.ArchiveKey = archivekey::LoadArchiveKey();
    if (a.size() == 4 && a[1] == "create") {
        const int16_t kind = kindIndex(a[2]);
        if (kind < 0)
            return 2;
        return KvlCreate(state, window, [&] { state.NewArchiveType = kind; }, a[3]) ? 0 : 1;
    }
    if ((a.size() == 4 || a.size() == 5) && a[1] == "add") {
        if (a.size() == 5)
            state.CompressionLevel = int16_t(a[4].toInt());
        // The kind flags come from the archive, as after opening it.
        if (!KvlValid(state, window, a[2]))
            return 1;
        return KvlAdd(state, window, a[2], a[3], QFileInfo(a[3]).fileName()) ? 0 : 1;
    }
    if (a.size() == 5 && a[1] == "extract") {
        // The kind flags come from the archive, as after opening it.
        if (!KvlValid(state, window, a[2]))
            return 1;
        return KvlExtract(state, window, a[2], a[3], a[4]) ? 0 : 1;
    }
    if (a.size() == 4 && a[1] == "bomb")
        return writeBomb(a[2].toLongLong(), a[3]);
    if (a.size() == 2 && a[1] == "idle")
        return 0;
    if (a.size() == 4 && a[1] == "corpus")
        return writeCorpus(a[2].toLongLong(), a[3]);
    std::fprintf(stderr, "usage: see the head of bench/AddExtract.cpp\n");
    return 2;
}
