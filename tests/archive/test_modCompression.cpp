/*
 * Tests the zlib helpers that turn a byte array into a stream in place and back, and their file
 * variants, which write a block made of a four-byte prefix and the stream. The byte tests check
 * results against zlib's own uncompress, the status returned for bad lengths and streams, and what
 * a buffer holds after a failure. The file tests run in a temporary test environment and check the
 * block layout, the calls reported to the fake archive window, destinations that already exist,
 * and the errors raised for empty or missing sources.
 */
#include "archive/modCompression.h"
#include "FakeArchiveWindow.h"
#include "TestEnv.h"
#include "platform/vb/Error.h"

#include <QFileInfo>
#include <unistd.h>
#include <zlib.h>

using namespace modCompression;

namespace {

// Repetitive text that compresses well, cut to exactly n bytes; each line carries its own starting
// offset modulo 97.
QByteArray compressible(int n)
{
    QByteArray out;
    while (out.size() < n)
        out += "line " + QByteArray::number(out.size() % 97) + " of some text\n";
    return out.left(n);
}

// Fails the test unless zlib returns Z_OK, then trims the buffer to the bytes zlib reports
// writing.
QByteArray zlibRestore(const QByteArray &stream, int length)
{
    QByteArray out(length, '\0');
    uLongf outLength = length;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &outLength,
                         reinterpret_cast<const Bytef *>(stream.constData()), stream.size()),
              Z_OK);
    out.truncate(outLength);
    return out;
}

}  // namespace

TEST(modCompression, CapacityIsComputedIn64Bits)
{
    // The capacities fit length plus one percent of it, rounded half to even, plus 12: 150 gives
    // 150 + 2 + 12 = 164 and 250 gives 250 + 2 + 12 = 264. The largest length whose capacity still
    // fits a signed 32-bit int gives exactly 2147483647; one more, a negative length or one past
    // 32 bits gives -1.
    struct { int64_t length, capacity; } cases[] = {
        {0, 12}, {100, 113}, {50, 62}, {150, 164}, {250, 264}, {1000, 1022},
        {2126213000, 2147475142}, {2126221421, 2147483647}, {2126221422, -1}, {-1, -1}, {INT64_C(5000000000), -1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(Capacity(c.length), c.capacity);
    }
}

TEST(modCompression, BytesRoundTripAtEveryLevel)
{
    const QByteArray plain = compressible(5000);
    // -1 is zlib's default level; level 0 only stores, so its stream is larger than the 5000 input
    // bytes.
    for (int16_t level : {9, 6, -1, 3, 1, 0}) {
        SCOPED_TRACE(level);
        QByteArray bytes = plain;
        ASSERT_EQ(CompressBytes(bytes, level), Z_OK);
        EXPECT_EQ(zlibRestore(bytes, plain.size()), plain);
        if (level == 0) {
            EXPECT_GT(bytes.size(), plain.size());
        }
        ASSERT_EQ(DecompressBytes(bytes, plain.size()), Z_OK);
        EXPECT_EQ(bytes, plain);
    }
}

TEST(modCompression, BadLengthsAndStreamsGiveAStatusNotACrash)
{
    QByteArray stream = compressible(1000);
    CompressBytes(stream, 6);
    // Length 10 gives a capacity of 22, far short of the 1000 bytes the stream expands to, hence
    // Z_BUF_ERROR; both Z_MEM_ERROR cases are refused on the capacity alone, before any decoding.
    struct { const char *what; QByteArray bytes; int32_t length; int status; } cases[] = {
        {"negative length", stream, -1, Z_MEM_ERROR},
        {"capacity past 2^31-1", stream, 2147483647, Z_MEM_ERROR},
        {"length too small", stream, 10, Z_BUF_ERROR},
        {"garbage", QByteArray("not a zlib stream"), 100, Z_DATA_ERROR},
        {"truncated stream", stream.left(stream.size() / 2), 1000, Z_DATA_ERROR},
        {"nothing", QByteArray(), 100, Z_DATA_ERROR},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.bytes;
        EXPECT_EQ(DecompressBytes(bytes, c.length), c.status);
        // A refused length leaves the input exactly as it was.
        if (c.status == Z_MEM_ERROR) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    // A failed stream leaves what zlib wrote into a zero-filled buffer of the capacity.
    for (auto &c : cases) {
        if (c.status == Z_MEM_ERROR)
            continue;
        SCOPED_TRACE(c.what);
        // The buffer is one byte longer than the capacity, but zlib is told only the capacity, so
        // it writes no more than DecompressBytes may; the truncated result is what should remain
        // after the failure.
        QByteArray zeroed(Capacity(c.length) + 1, '\0');
        uLongf zeroedLength = uLongf(Capacity(c.length));
        uncompress(reinterpret_cast<Bytef *>(zeroed.data()), &zeroedLength,
                   reinterpret_cast<const Bytef *>(c.bytes.constData()), c.bytes.size());
        zeroed.truncate(zeroedLength);
        QByteArray bytes = c.bytes;
        DecompressBytes(bytes, c.length);
        EXPECT_EQ(bytes, zeroed);
    }
    // A level zlib refuses: nothing written, nothing kept.
    QByteArray refused = compressible(1000);
    // 10 lies outside zlib's levels 0 to 9.
    EXPECT_EQ(CompressBytes(refused, 10), Z_STREAM_ERROR);
    EXPECT_TRUE(refused.isEmpty());
    // A huge but representable length still decompresses without a huge buffer.
    QByteArray bytes = stream;
    // 2000000000 gives a capacity of 2020000012, which still fits in 32 bits.
    EXPECT_EQ(DecompressBytes(bytes, 2000000000), Z_OK);
    EXPECT_EQ(bytes, compressible(1000));
}

class CompressionFiles : public hoxtest::TestEnv {};

TEST_F(CompressionFiles, HundredByteFileBecomesACompressedBlock)
{
    const QByteArray plain = compressible(100);
    const QString source = writeFile("a.txt", plain);
    const QString block = path("out/a.txt");
    FakeArchiveWindow busy;
    busy.recordProgress = true;
    // The block is a four-byte prefix followed by the zlib stream of the 100 bytes; the window
    // sees the maximum first, then rising values with a repaint after 0 and after 30.
    ASSERT_EQ(CompressFile(source, block, 6, busy), Z_OK);
    const QByteArray stored = readFile(block);
    EXPECT_EQ(stored.left(4), QByteArray("\x64\0\0\0", 4));
    EXPECT_EQ(zlibRestore(stored.mid(4), 100), plain);
    EXPECT_EQ(busy.calls, (QStringList{"Step(Compressing file a.txt)", "ProgressMax(100)",
                                       "Progress(0)", "RepaintBusy", "Progress(10)",
                                       "Progress(30)", "RepaintBusy", "Progress(60)",
                                       "Progress(90)", "Progress(100)"}));

    FakeArchiveWindow busy2;
    // The restore target already holds 5000 bytes, so getting exactly the 100 plain bytes back
    // shows it is replaced, not partly overwritten; decompression reports no 10.
    const QString restored = writeFile("restored.txt", QByteArray(5000, 'x'));
    ASSERT_EQ(DecompressFile(block, restored, busy2), Z_OK);
    EXPECT_EQ(readFile(restored), plain);
    EXPECT_EQ(busy2.stepText, "Decompressing file a.txt");
    EXPECT_EQ(busy2.progressValues, (std::vector<int>{0, 30, 60, 90, 100}));
}

TEST_F(CompressionFiles, DecompressOntoItselfAndLevelZero)
{
    const QByteArray plain = compressible(3000);
    const QString source = writeFile("b.dat", plain);
    const QString block = path("b.blk");
    FakeArchiveWindow busy;
    ASSERT_EQ(CompressFile(source, block, 0, busy), Z_OK);
    // At level 0 the block exceeds the input plus its four-byte prefix.
    EXPECT_GT(readFile(block).size(), plain.size() + 4);
    // Source and destination are the same path, and the plain bytes must still come back.
    ASSERT_EQ(DecompressFile(block, block, busy), Z_OK);
    EXPECT_EQ(readFile(block), plain);
}

// The destination is made afresh: a stale file is replaced, never partly overwritten, and a
// symbolic link in its place is replaced, never written through.
TEST_F(CompressionFiles, DestinationIsMadeAfresh)
{
    const QByteArray plain = compressible(2000);
    const QString source = writeFile("c.txt", plain);
    // The stale block holds 100000 bytes, far more than the new one, so a partial overwrite would
    // leave its tail behind.
    const QString block = writeFile("c.blk", QByteArray(100000, 's'));
    FakeArchiveWindow busy;
    ASSERT_EQ(CompressFile(source, block, 6, busy), Z_OK);
    EXPECT_EQ(zlibRestore(readFile(block).mid(4), 2000), plain);

    const QString victim = writeFile("victim.txt", "victim");
    ASSERT_TRUE(QFile::remove(block));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(block).constData()), 0);
    ASSERT_EQ(CompressFile(source, block, 6, busy), Z_OK);
    EXPECT_EQ(readFile(victim), QByteArray("victim"));
    EXPECT_FALSE(QFileInfo(block).isSymLink());
    EXPECT_EQ(zlibRestore(readFile(block).mid(4), 2000), plain);
}

TEST_F(CompressionFiles, EmptyOrMissingSourceRaises)
{
    FakeArchiveWindow busy;
    const QString empty = writeFile("empty", QByteArray());
    // Gives the number of the vb::Error the call throws, or 0 when it returns normally.
    auto errorOf = [](auto &&call) {
        try {
            call();
        } catch (const vb::Error &e) {
            return e.number;
        }
        return 0;
    };
    EXPECT_EQ(errorOf([&] { CompressFile(empty, path("x"), 6, busy); }), vb::errSubscript);
    EXPECT_EQ(errorOf([&] { DecompressFile(empty, path("x"), busy); }), vb::errSubscript);
    EXPECT_EQ(errorOf([&] { CompressFile(path("missing"), path("x"), 6, busy); }),
              vb::errFileNotFound);
}

TEST_F(CompressionFiles, CorruptBlockGivesTheZlibStatus)
{
    FakeArchiveWindow busy;
    // A four-byte prefix followed by text that is no zlib stream; the zlib status comes back
    // instead of an exception.
    const QString block = writeFile("bad.blk", QByteArray("\x10\0\0\0garbage!", 12));
    EXPECT_EQ(DecompressFile(block, path("bad.out"), busy), Z_DATA_ERROR);
}
