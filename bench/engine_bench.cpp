// Timing program for the archive engine, driven by bench/run.d/10-engine.sh:
//   engine_bench corpus <file> <megabytes>    writes a compressible text corpus
//   engine_bench crypt <in> <out>             CryptBytes with ArchiveKey's default key
//   engine_bench zlib <file> <level>          CompressBytes and DecompressBytes
//   engine_bench make-kvl <file> <entries>    a plain archive of one-byte entries
//   engine_bench list <file>                  KvlOpen into an in-memory list
// Each timing prints "<what> <seconds> <MB/s or rows>" on one line.
#include "BenchWindow.h"
#include "archive/KvlFormat.h"
#include "archive/KvlOpen.h"
#include "archive/modCompression.h"
#include "archive/modEncrypt.h"
#include "common/ProgramState.h"

#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double now()
{
    using namespace std::chrono;
    // Seconds on the steady clock, which never goes backwards; only the difference between two
    // calls is used.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QByteArray readAll(const char *path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        // Any unreadable input ends the process with status 2, the same status as a usage error.
        std::exit(2);
    }
    return f.readAll();
}

void writeAll(const char *path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", path);
        std::exit(2);
    }
}

double megabytes(qsizetype n)
{
    // Divides by 1024 × 1024, so the printed MB/s rates count 1048576-byte megabytes.
    return double(n) / (1024.0 * 1024.0);
}

int corpus(const char *path, int mb)
{
    QByteArray out;
    // mb megabytes as bytes: 2 gives 2097152.
    out.reserve(qsizetype(mb) << 20);
    uint32_t seed = 12345;
    const char *words[] = {"archive", "entry", "the", "of", "compressed", "data", "file",
                           "window", "list", "size", "and", "a", "directory", "record"};
    while (out.size() < (qsizetype(mb) << 20)) {
        // A linear congruential step from a fixed seed, so every run writes the same corpus.
        seed = seed * 1103515245 + 12345;
        // 14 is the number of words in the table.
        out += words[(seed >> 16) % 14];
        // About one word in eleven ends a line.
        out += (seed >> 8) % 11 == 0 ? '\n' : ' ';
        if ((seed >> 4) % 7 == 0)
            out += QByteArray::number((seed >> 12) % 10000);
    }
    // The loop can pass the target by a word or a number, so the tail is cut to exactly mb << 20
    // bytes.
    out.truncate(qsizetype(mb) << 20);
    writeAll(path, out);
    return 0;
}

int cryptFile(const char *in, const char *out)
{
    QByteArray bytes = readAll(in);
    BenchWindow busy;
    // Only CryptBytes is timed; reading and writing the files are not.
    const double t0 = now();
    modEncrypt::CryptBytes(bytes, "QUIVERLY", in, 1, busy);
    const double t = now() - t0;
    writeAll(out, bytes);
    std::printf("crypt %.6f %.1f\n", t, megabytes(bytes.size()) / t);
    return 0;
}

int zlib(const char *path, int level)
{
    const QByteArray plain = readAll(path);
    QByteArray bytes = plain;
    double t0 = now();
    // status collects both calls' results with |, so a failure in either makes it nonzero and the
    // round trip fails.
    int status = modCompression::CompressBytes(bytes, int16_t(level));
    const double tc = now() - t0;
    const qsizetype packed = bytes.size();
    t0 = now();
    status |= modCompression::DecompressBytes(bytes, int32_t(plain.size()));
    const double td = now() - t0;
    // Besides both statuses being zero, the decompressed bytes must equal the input byte for byte.
    if (status != 0 || bytes != plain) {
        std::fprintf(stderr, "zlib round trip failed at level %d\n", level);
        return 1;
    }
    // The last field is the packed size as a share of the input: 262144 packed bytes of 1048576
    // print 25.0%.
    std::printf("compress %.6f %.1f %.1f%%\n", tc, megabytes(plain.size()) / tc,
                100.0 * double(packed) / double(plain.size()));
    std::printf("decompress %.6f %.1f\n", td, megabytes(plain.size()) / td);
    return 0;
}

int makeKvl(const char *path, int entries)
{
    // Entry k's one byte 'x' sits at position 11 + k, and the header gets 11 + entries, one past
    // the last entry's position: with 3 entries the positions are 11, 12, 13 and the header value
    // is 14.
    QByteArray file = kvl::EncodeHeader(kvl::ArchiveKind::Plain, 11 + entries);
    file += QByteArray(entries, 'x');
    for (int k = 0; k < entries; ++k) {
        // Names run entry-0.txt, entry-1.txt and so on; every record shares the same dates and the
        // size "1".
        file += kvl::EncodeEntryRecord({11 + k, 1, QByteArray("entry-%1.txt").replace(
                                                        "%1", QByteArray::number(k)),
                                        "7/3/2001 17:5:9", "1", "07/03/2001 18:05:12"});
    }
    writeAll(path, file);
    return 0;
}

int list(const char *path)
{
    ProgramState state;
    BenchWindow window;
    // Only KvlOpen is timed; the row count comes from the rows BenchWindow collected.
    const double t0 = now();
    const bool listed = KvlOpen(state, window, QFile::decodeName(path));
    const double t = now() - t0;
    if (!listed)
        return 1;
    std::printf("list %.6f %zu\n", t, window.rows.size());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // With no arguments the command is empty and falls through to the usage message.
    const QByteArray command = argc > 1 ? argv[1] : "";
    if (command == "corpus" && argc == 4)
        return corpus(argv[2], std::atoi(argv[3]));
    if (command == "crypt" && argc == 4)
        return cryptFile(argv[2], argv[3]);
    if (command == "zlib" && argc == 4)
        return zlib(argv[2], std::atoi(argv[3]));
    if (command == "make-kvl" && argc == 4)
        return makeKvl(argv[2], std::atoi(argv[3]));
    if (command == "list" && argc == 3)
        return list(argv[2]);
    std::fprintf(stderr, "usage: engine_bench corpus|crypt|zlib|make-kvl|list ...\n");
    return 2;
}
