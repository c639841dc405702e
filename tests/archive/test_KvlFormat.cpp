/*
 * Tests the archive format's encoder and its directory reader. Archives are built in memory with
 * EncodeHeader and EncodeEntryRecord, then read back through a QBuffer, an ArchiveBytes and a
 * DirectoryWalker. The walk helper collects every record next yields, the header's directory
 * position, and whether the walk stopped on an empty record; errorOfWalk turns a thrown vb::Error
 * into its number. The cases cover exact byte layout, magic recognition, text length limits,
 * damaged directories, and a directory large enough to need buffer refills.
 */
#include "archive/KvlFormat.h"
#include "platform/vb/Error.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// The archive of the format's worked example: a.txt holding "abc".
QByteArray workedExample()
{
    // Positions are 1-based: the 10-byte header plus "abc" puts the directory at offset 13, which
    // is position 14.
    QByteArray file = EncodeHeader(ArchiveKind::Plain, 14);
    file += "abc";
    // The fields are data position (offset 10 + 1), stored size, name, created, original size and
    // added.
    file += EncodeEntryRecord({11, 3, "a.txt", "7/3/2001 17:5:9", "3", "07/03/2001 18:05:12"});
    return file;
}

struct Walk {
    std::vector<EntryRecord> records;
    bool endedOnEmpty = false;
    int32_t directoryPosition = 0;
};

// The file is taken by value because QBuffer needs a modifiable array to point at for as long as
// the walk runs.
Walk walk(QByteArray file)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    ArchiveBytes bytes(buffer);
    DirectoryWalker walker(bytes);
    Walk out;
    out.directoryPosition = walker.directoryPosition();
    EntryRecord record;
    while (walker.next(record))
        out.records.push_back(record);
    out.endedOnEmpty = walker.endedOnEmptyRecord();
    return out;
}

// Returns 0 when the walk throws nothing.
int errorOfWalk(const QByteArray &file)
{
    try {
        walk(file);
    } catch (const vb::Error &e) {
        return e.number;
    }
    return 0;
}

}  // namespace

TEST(KvlFormat, WorkedExampleIsByteExact)
{
    // The lengths are given explicitly so the embedded zero bytes are kept. In "\0007", \000 ends
    // the octal escape so the 7 stays a digit. 21 = 10 header + 3 data + 8 for the two int32
    // fields; 44 = 6 + 16 + 2 + 20 for the four terminated texts.
    const QByteArray expected = QByteArray("KVL5.0\x0E\0\0\0abc\x0B\0\0\0\x03\0\0\0", 21)
                                + QByteArray("a.txt\0007/3/2001 17:5:9\0003\000"
                                             "07/03/2001 18:05:12\0", 44);
    EXPECT_EQ(workedExample(), expected);
    // The last terminator sits at offset 64.
    EXPECT_EQ(workedExample().size(), 65);
    // 27 = 13 for the directory start + 8 for the two integers + 6 for "a.txt" and its terminator;
    // 45 = 27 + 16 + 2.
    EXPECT_EQ(workedExample().indexOf("7/3/2001"), 27);
    EXPECT_EQ(workedExample().indexOf("07/03"), 45);
    EXPECT_EQ(EncodeHeader(ArchiveKind::Compressed, 0), QByteArray("KVL6.0\0\0\0\0", 10));
}

TEST(KvlFormat, WorkedExampleReadsBack)
{
    const Walk w = walk(workedExample());
    EXPECT_EQ(w.directoryPosition, 14);
    ASSERT_EQ(w.records.size(), 1u);
    const EntryRecord &r = w.records[0];
    EXPECT_EQ(r.dataPosition, 11);
    EXPECT_EQ(r.storedSize, 3);
    EXPECT_EQ(r.name, "a.txt");
    EXPECT_EQ(r.created, "7/3/2001 17:5:9");
    EXPECT_EQ(r.originalSize, "3");
    EXPECT_EQ(r.added, "07/03/2001 18:05:12");
    EXPECT_FALSE(w.endedOnEmpty);
}

TEST(KvlFormat, SecondEntryFollowsTheFirstAndBothReadBack)
{
    QByteArray file = EncodeHeader(ArchiveKind::Plain, 19) + "abc" + "hello";
    file += EncodeEntryRecord({11, 3, "a.txt", "7/3/2001 17:5:9", "3", "x"});
    file += EncodeEntryRecord({14, 5, "a.txt", "8/3/2001 1:2:3", "5", "y"});
    const Walk w = walk(file);
    ASSERT_EQ(w.records.size(), 2u);
    EXPECT_EQ(w.records[1].dataPosition, 14);
    EXPECT_EQ(w.records[1].name, "a.txt");
    EXPECT_EQ(w.records[1].added, "y");
}

TEST(KvlFormat, MagicsAreComparedExactly)
{
    EXPECT_EQ(KindFromMagic("KVL5.0"), ArchiveKind::Plain);
    EXPECT_EQ(KindFromMagic("KVL6.0"), ArchiveKind::Compressed);
    EXPECT_EQ(KindFromMagic("KVL7.0"), ArchiveKind::Encrypted);
    EXPECT_EQ(KindFromMagic("KVL8.0"), ArchiveKind::Swap);
    // Magic matching is case-sensitive, and an old magic such as KVL2.0 maps to no kind.
    EXPECT_EQ(KindFromMagic("kvl5.0"), std::nullopt);
    EXPECT_EQ(KindFromMagic("KVL2.0"), std::nullopt);
    EXPECT_TRUE(IsOldMagic("KVL1.0") && IsOldMagic("KVL2.0") && IsOldMagic("KVL3.0"));
    EXPECT_FALSE(IsOldMagic("KVL4.0"));
}

TEST(KvlFormat, TextLengthLimit)
{
    // A 254-byte text is the longest accepted; 255 bytes makes the walk throw error 5.
    const QByteArray longest(254, 'n');
    // Position 12 names offset 11, right after the 10-byte header and "x".
    QByteArray file = EncodeHeader(ArchiveKind::Plain, 12) + "x";
    const Walk ok = walk(file + EncodeEntryRecord({11, 1, longest, "c", "1", "a"}));
    ASSERT_EQ(ok.records.size(), 1u);
    EXPECT_EQ(ok.records[0].name, longest);

    const QByteArray tooLong(255, 'n');
    EXPECT_EQ(errorOfWalk(file + EncodeEntryRecord({11, 1, tooLong, "c", "1", "a"})), 5);
    // An unterminated last text at the end of the file reads zeros past the end: it ends there.
    QByteArray cut = file + EncodeEntryRecord({11, 1, "n", "c", "1", "a"});
    // Drops the terminator of the last text, "a".
    cut.chop(1);
    EXPECT_EQ(walk(cut).records.size(), 1u);
}

TEST(KvlFormat, HostileDirectoriesEndTheWalk)
{
    const QByteArray good = EncodeEntryRecord({11, 1, "n", "c", "1", "a"});
    // Every case here ends without throwing. A record with an empty name or with data position 0
    // ends the walk as an empty record, as does a directory at or past the end. Negative data
    // positions and sizes are still listed.
    struct Case {
        const char *what;
        QByteArray file;
        size_t records;
        bool endedOnEmpty;
    } cases[] = {
        {"no entries", EncodeHeader(ArchiveKind::Plain, 0), 0, true},
        {"directory past the end", EncodeHeader(ArchiveKind::Plain, 5000) + "x", 0, true},
        {"directory at the largest position", EncodeHeader(ArchiveKind::Plain, 0x7fffffff), 0,
         true},
        {"header only, shorter than 10 bytes", QByteArray("KVL5.0\x0c"), 0, true},
        {"empty name", EncodeHeader(ArchiveKind::Plain, 12) + "x"
                           + EncodeEntryRecord({11, 1, "", "c", "1", "a"}), 0, true},
        {"data position 0", EncodeHeader(ArchiveKind::Plain, 12) + "x"
                                + EncodeEntryRecord({0, 1, "n", "c", "1", "a"}), 0, true},
        {"one stray byte after the last record",
         EncodeHeader(ArchiveKind::Plain, 12) + "x" + good + "Z", 1, true},
        {"negative data position and size are listed",
         EncodeHeader(ArchiveKind::Plain, 12) + "x"
             + EncodeEntryRecord({-5, -7, "n", "c", "1", "a"}), 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Walk w = walk(c.file);
        EXPECT_EQ(w.records.size(), c.records);
        EXPECT_EQ(w.endedOnEmpty, c.endedOnEmpty);
    }
}

TEST(KvlFormat, PositionBeforeTheFileIsBadRecordNumber)
{
    // Both -3 and the most negative int32 name a position before the file, and the walk throws 63.
    EXPECT_EQ(errorOfWalk(EncodeHeader(ArchiveKind::Plain, -3) + "x"), 63);
    EXPECT_EQ(errorOfWalk(EncodeHeader(ArchiveKind::Plain, int32_t(0x80000000)) + "x"), 63);
}

TEST(KvlFormat, LargeDirectoryIsWalkedAcrossBufferRefills)
{
    QByteArray data(30000, 'd');
    QByteArray directory;
    for (int k = 0; k < 30000; ++k) {
        directory += EncodeEntryRecord({11 + k, 1, "entry-" + QByteArray::number(k),
                                        "1/1/2001 0:0:0", "1", "01/01/2001 00:00:00"});
    }
    // The directory starts at position 30011, just after the 30000 data bytes.
    const Walk w = walk(EncodeHeader(ArchiveKind::Plain, 11 + 30000) + data + directory);
    ASSERT_EQ(w.records.size(), 30000u);
    EXPECT_EQ(w.records[29999].name, "entry-29999");
    EXPECT_EQ(w.records[12345].dataPosition, 11 + 12345);
}
