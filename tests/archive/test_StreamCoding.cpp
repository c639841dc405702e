// The coders that work in pieces against zlib's and the cipher's one-shot calls: the same bytes
// and statuses for sizes around every piece boundary, every level, random and text data,
// damaged streams, and what each failure leaves on disk; a bomb extracts with constant memory.
#include "KvlTestSupport.h"

#include "archive/KvlExtract.h"
#include "archive/KvlOpen.h"
#include "archive/modCompression.h"
#include "archive/modEncrypt.h"
#include "archive/PieceDeflate.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Faults.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using kvl::ArchiveKind;
using namespace kvltest;

namespace {

QByteArray head(qint64 length)
{
    QByteArray h;
    kvl::AppendInt32LE(h, int32_t(length));
    return h;
}

// compress2 into a buffer of n + n x 0.01 + 12 bytes, the block's head in front.
QByteArray compress2Block(const QByteArray &plain, int level, int &status)
{
    const qint64 n = plain.size();
    uLongf length = uLongf(std::nearbyint(double(n) + double(n) * 0.01 + 12.0));
    QByteArray out(qsizetype(length), '\0');
    status = compress2(reinterpret_cast<Bytef *>(out.data()), &length,
                       reinterpret_cast<const Bytef *>(plain.constData()), uLong(n), level);
    out.truncate(qsizetype(length));
    return head(n) + out;
}

// What decompressing the block read whole gives: DecompressBytes over the bytes after the head
// and as many zeros as the head has.
QByteArray oneShotRestore(const QByteArray &block, int &status)
{
    const qint64 headLength = std::min<qint64>(block.size(), 4);
    QByteArray h = block.left(headLength) + QByteArray(4 - headLength, '\0');
    QByteArray bytes = block.mid(headLength) + QByteArray(headLength, '\0');
    status = modCompression::DecompressBytes(bytes, kvl::ReadInt32LE(h.constData()));
    return bytes;
}

// A zlib stream written with a preset dictionary: inflate asks for it.
QByteArray dictionaryStream(const QByteArray &plain)
{
    z_stream zs{};
    deflateInit(&zs, 6);
    const QByteArray dictionary = "quick brown fox";
    deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(dictionary.constData()),
                         uInt(dictionary.size()));
    QByteArray out(plain.size() + 100, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

bool nonDecreasing(const std::vector<int> &values)
{
    return std::is_sorted(values.begin(), values.end());
}

class StreamCoding : public EngineTest {
protected:
    // A compressed archive whose one entry "e.bin" stores the block as it stands.
    QString archiveOfBlock(const QByteArray &block, const QString &name)
    {
        const QByteArray record = kvl::EncodeEntryRecord(
            {kvl::HeaderSize + 1, qint32(block.size()), "e.bin", "7/3/2001 17:5:9", "1", "now"});
        return writeFile(name, kvl::EncodeHeader(ArchiveKind::Compressed,
                                                 kvl::HeaderSize + 1 + qint32(block.size()))
                                   + block + record);
    }
    QStringList tempFiles() const { return QDir(state.TempFolder).entryList(QDir::Files); }
};

}  // namespace

// Around the stored blocks (65,535), the coders' input pieces (15 x 65,535), the copy's pieces
// (1,000,000) and the output buffer (1 MiB), up to 3 MiB: the file coders give compress2's
// block byte for byte at every level, and the block decompresses to the file.
TEST_F(StreamCoding, CompressFileGivesCompress2sBlockAtEveryLevel)
{
    const qint64 sizes[] = {1,       5,       65535,   65536,   131070,  983024,  983025,
                            983026,  1000000, 1000001, 1048576, 1966050, 1966051, 3 << 20};
    const QByteArray noise = noiseBytes(3 << 20, 5), text = textBytes(3 << 20);
    FakeArchiveWindow busy;
    for (qint64 size : sizes) {
        for (const QByteArray *data : {&noise, &text}) {
            const QByteArray plain = data->left(size);
            const QString source = writeFile("in.bin", plain);
            for (int16_t level : {9, 6, -1, 3, 1, 0}) {
                SCOPED_TRACE(QString("%1 bytes of %2, level %3")
                                 .arg(size)
                                 .arg(data == &noise ? "noise" : "text")
                                 .arg(level)
                                 .toStdString());
                int expected = 0;
                const QByteArray reference = compress2Block(plain, level, expected);
                ASSERT_EQ(expected, Z_OK);
                busy.progressValues.clear();
                ASSERT_EQ(modCompression::CompressFile(source, path("b.blk"), level, busy), Z_OK);
                const QByteArray block = readFile(path("b.blk"));
                ASSERT_EQ(block.size(), reference.size());
                ASSERT_TRUE(block == reference);
                EXPECT_TRUE(nonDecreasing(busy.progressValues));
                // The bar moves at least once per piece read.
                EXPECT_GE(busy.progressValues.size(), size_t(5 + size / 983025));

                ASSERT_EQ(modCompression::DecompressFile(path("b.blk"), path("out"), busy),
                          Z_OK);
                ASSERT_TRUE(readFile(path("out")) == plain);
            }
        }
    }
}

// From 4 MiB on, a level that compresses deflates pieces side by side: the block is one zlib
// stream with the level's header that zlib's uncompress restores (its Adler-32 checked), about
// as long as compress2's, and the same bytes whatever the number of threads; level 0 and a
// refused level stay compress2's block. A read that fails part-way raises, and ends the threads.
TEST_F(StreamCoding, ALargeFileIsOneStreamOfPiecesDeflatedSideBySide)
{
    using piecedeflate::PieceDeflate;
    const qint64 from = PieceDeflate::From, piece = PieceDeflate::Piece;
    const qint64 round = piece * PieceDeflate::threads();
    const qint64 ragged = from + round + piece / 3;
    const QByteArray noise = noiseBytes(ragged, 7), text = textBytes(ragged);
    struct Case {
        qint64 size;
        const QByteArray *data;
        int16_t level;
    } const cases[] = {{from, &text, 9},   {from, &text, 6},      {from, &text, -1},
                       {from, &text, 1},   {from, &noise, 6},     {from + 1, &text, 6},
                       {ragged, &text, 6}, {ragged, &noise, 1},   {from, &text, 0},
                       {from, &text, 10}};
    FakeArchiveWindow busy;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 bytes of %2, level %3")
                         .arg(c.size)
                         .arg(c.data == &noise ? "noise" : "text")
                         .arg(c.level)
                         .toStdString());
        const QByteArray plain = c.data->left(c.size);
        const QString source = writeFile("in.bin", plain);
        int expected = 0;
        const QByteArray reference = compress2Block(plain, c.level, expected);
        const int status = modCompression::CompressFile(source, path("b.blk"), c.level, busy);
        const QByteArray block = readFile(path("b.blk"));
        if (c.level == 0 || c.level == 10) {
            EXPECT_EQ(status, expected);
            EXPECT_TRUE(block == reference);
            continue;
        }
        ASSERT_EQ(status, Z_OK);
        EXPECT_EQ(block.left(6), reference.left(6));  // the length and the zlib header
        // Each piece ends its last block on a byte boundary and starts a new one.
        EXPECT_LE(block.size(), reference.size() + reference.size() / 500 + 40 * (c.size / piece + 1));
        uLongf length = uLongf(plain.size());
        QByteArray restored(plain.size(), '\0');
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(restored.data()), &length,
                             reinterpret_cast<const Bytef *>(block.constData() + 4),
                             uLong(block.size() - 4)),
                  Z_OK);
        ASSERT_EQ(qint64(length), plain.size());
        ASSERT_TRUE(restored == plain);
    }

    const auto deflateOn = [&](int threads) {
        PieceDeflate deflater(6, threads);
        QByteArray out = deflater.header();
        for (qint64 at = 0; at < text.size(); at += deflater.roundLength())
            EXPECT_EQ(deflater.deflateRound(text.mid(at, deflater.roundLength()),
                                            at + deflater.roundLength() >= text.size(),
                                            [&](const char *data, int64_t n) {
                                                out.append(data, qsizetype(n));
                                            }),
                      Z_OK);
        return out + deflater.trailer();
    };
    EXPECT_TRUE(deflateOn(1) == deflateOn(3));

    const QString source = writeFile("in.bin", text);
    vb::faults::reset();
    vb::faults::failNthRead(2);
    EXPECT_THROW(modCompression::CompressFile(source, path("b.blk"), 6, busy), vb::Error);
    vb::faults::reset();
}

// A level zlib refuses: compress2's status, and a block of the head alone.
TEST_F(StreamCoding, ARefusedLevelGivesCompress2sStatus)
{
    const QByteArray plain = textBytes(5000);
    const QString source = writeFile("in.txt", plain);
    FakeArchiveWindow busy;
    for (int16_t level : {10, -2}) {
        int expected = 0;
        const QByteArray reference = compress2Block(plain, level, expected);
        EXPECT_EQ(modCompression::CompressFile(source, path("b.blk"), level, busy), expected);
        EXPECT_EQ(expected, Z_STREAM_ERROR);
        EXPECT_EQ(readFile(path("b.blk")), reference);
        EXPECT_EQ(reference, head(5000));
    }
}

// Good, truncated, corrupt, over-long and lying blocks: DecompressFile and the extraction give
// the status, length and bytes of uncompress over the whole block. A failed extraction leaves
// neither the destination nor any other file behind.
TEST_F(StreamCoding, DamagedBlocksDecodeAsWhenReadWhole)
{
    const QByteArray plain = textBytes(2500000) + noiseBytes(1200000, 3) + textBytes(300000);
    int status = 0;
    const QByteArray good = compress2Block(plain, 6, status);
    ASSERT_EQ(status, Z_OK);
    const QByteArray stored = compress2Block(plain.left(200000), 0, status);
    const qint64 n = good.size();
    auto damaged = [](QByteArray b, qint64 at, char value) {
        b[at] = value;
        return b;
    };
    const struct {
        const char *what;
        QByteArray block;
    } cases[] = {
        {"good", good},
        {"stored", stored},
        {"stored, cut inside a block", stored.left(100000)},
        {"one byte", good.left(1)},
        {"three bytes", good.left(3)},
        {"the head alone", good.left(4)},
        {"the zlib header alone", good.left(6)},
        {"cut after 100 bytes", good.left(100)},
        {"cut in the middle", good.left(n / 2)},
        {"cut at a piece boundary", good.left(983025 + 4)},
        {"without its check value", good.left(n - 4)},
        {"one check byte short", good.left(n - 1)},
        {"bad zlib header", damaged(good, 4, '\x12')},
        {"corrupt in the middle", damaged(good, n / 3, char(good[n / 3] ^ 0x5a))},
        {"corrupt check value", damaged(good, n - 2, char(good[n - 2] ^ 1))},
        {"trailing garbage", good + "garbage!" + noiseBytes(1100000, 8)},
        {"length too small", head(1000000) + good.mid(4)},
        {"length zero", head(0) + good.mid(4)},
        {"length negative", head(-5) + good.mid(4)},
        {"length too large", head(2000000000) + good.mid(4)},
        {"preset dictionary", head(plain.size()) + dictionaryStream(plain.left(300000))},
        {"no stream at all", head(100) + noiseBytes(50000, 4)},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int expected = 0;
        const QByteArray reference = oneShotRestore(c.block, expected);
        const QString block = writeFile(QString("b%1.blk").arg(++k), c.block);
        FakeArchiveWindow busy;
        EXPECT_EQ(modCompression::DecompressFile(block, path("out"), busy), expected);
        EXPECT_TRUE(readFile(path("out")) == reference);

        const QString archive = archiveOfBlock(c.block, QString("a%1.Kvl").arg(k));
        ASSERT_TRUE(KvlValid(state, window, archive));
        const QString folder = path(QString("x%1").arg(k));
        QDir().mkpath(folder);
        const QString destination = folder + "/e.bin";
        EXPECT_EQ(KvlExtract(state, window, archive, "e.bin", destination), expected == Z_OK);
        if (expected == Z_OK)
            EXPECT_TRUE(readAll(destination) == reference);
        else
            EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                  | QDir::Hidden).isEmpty());
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

// An extracted compressed entry moves the bar at least once per piece while it is copied out,
// then shows DecompressFile's step.
TEST_F(StreamCoding, CompressedExtractionStepsAndProgress)
{
    const QByteArray plain = noiseBytes(2600000, 2);
    const QString archive = newArchive(ArchiveKind::Compressed);
    ASSERT_TRUE(KvlAdd(state, window, archive, writeFile("in/e.bin", plain), "e.bin"));
    const qint64 stored = KvlOpen(state, window, archive) ? window.rows[0].packed.section('(', 1)
                                                               .section(')', 0, 0).toLongLong()
                                                         : 0;
    ASSERT_GT(stored, 2000000);
    window.calls.clear();
    window.progressValues.clear();
    ASSERT_TRUE(KvlExtract(state, window, archive, "e.bin", path("out/e.bin")));
    EXPECT_EQ(readAll(path("out/e.bin")), plain);
    EXPECT_EQ(window.calls.filter("Step("),
              (QStringList{"Step(Extracting e.bin)", "Step(Decompressing file e.bin)"}));
    EXPECT_EQ(window.progressValues,
              (std::vector<int>{0, 1000000, int(stored), 0, 30, 60, 90, 100}));
}

// Encrypted entries are enciphered and deciphered in pieces: the stored block is CryptBytes of
// the whole file, the extraction gives the file back, and no copy stays in the temp folder.
TEST_F(StreamCoding, EncryptedEntriesAreCryptBytesOfTheWholeFile)
{
    const QString archive = newArchive(ArchiveKind::Encrypted);
    FakeArchiveWindow busy;
    qint64 position = kvl::HeaderSize;
    int k = 0;
    for (qint64 size : {1, 100001, 1000000, 1000001, 2500000}) {
        SCOPED_TRACE(size);
        const QByteArray plain = noiseBytes(size, 11) + "";
        const QString name = QString("e%1.bin").arg(++k);
        ASSERT_TRUE(KvlAdd(state, window, archive, writeFile("in/" + name, plain), name));
        QByteArray reference = plain;
        modEncrypt::CryptBytes(reference, archivekey::DefaultKey, "x", 1, busy);
        EXPECT_TRUE(readAll(archive).mid(position, size) == reference);
        position += size;
        EXPECT_TRUE(tempFiles().isEmpty());

        ASSERT_TRUE(KvlExtract(state, window, archive, kvlsupport::EntryName(name),
                               path("out/" + name)));
        EXPECT_TRUE(readAll(path("out/" + name)) == plain);
        EXPECT_TRUE(tempFiles().isEmpty());
    }
    window.calls.clear();
    ASSERT_TRUE(KvlExtract(state, window, archive, "e5.bin", path("out/again.bin")));
    EXPECT_EQ(window.calls.filter("Step("),
              (QStringList{"Step(Extracting e5.bin)",
                           "Step(Decrypting file (" + path("out/again.bin") + "))"}));
}

// A small entry that expands to 300,000,000 bytes extracts in a child whose peak memory grows
// by far less than that.
TEST_F(StreamCoding, ABombExtractsWithConstantMemory)
{
    const qint64 expanded = 300000000;
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray stream(1 << 20, '\0');
    qint64 fed = 0;
    int err = Z_OK;
    while (err != Z_STREAM_END) {
        const qint64 n = std::min<qint64>(zeros.size(), expanded - fed);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = uInt(n);
        fed += n;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(stream.data() + zs.total_out);
            zs.avail_out = uInt(stream.size() - qsizetype(zs.total_out));
            err = deflate(&zs, fed == expanded ? Z_FINISH : Z_NO_FLUSH);
        } while (zs.avail_in > 0 && err == Z_OK);
    }
    stream.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    const QString archive = archiveOfBlock(head(expanded) + stream, "bomb.Kvl");
    ASSERT_TRUE(KvlValid(state, window, archive));
    const QString destination = path("bomb.out");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rusage before {}, after {};
        ::getrusage(RUSAGE_SELF, &before);
        const bool ok = KvlExtract(state, window, archive, "e.bin", destination);
        ::getrusage(RUSAGE_SELF, &after);
        const long grownKiB = after.ru_maxrss - before.ru_maxrss;
        ::_exit(!ok ? 2 : grownKiB > 32 * 1024 ? 3 : 0);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "2: the extraction failed; 3: memory grew";
    EXPECT_EQ(QFileInfo(destination).size(), expanded);
}

// Decompressing a block onto itself while the program holds it open (so its name cannot be
// deleted) fails before a byte is written: the block is never overwritten while it is read.
TEST_F(StreamCoding, ABlockHeldOpenIsNotDecompressedOverItself)
{
    int status = 0;
    const QByteArray original = compress2Block(textBytes(3000000), 6, status);
    const QString block = writeFile("held.blk", original);
    const vb::BinaryFile held(block, vb::BinaryFile::Access::Read);
    FakeArchiveWindow busy;
    EXPECT_THROW(modCompression::DecompressFile(block, block, busy), vb::Error);
    EXPECT_TRUE(readFile(block) == original);
}
