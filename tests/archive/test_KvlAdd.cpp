/*
 * Tests of adding files to archives: each test builds an archive through the fixture, adds files
 * with KvlAdd, a KvlAddBatch or an ArchiveSession, and checks the archive's bytes, the extracted
 * data, the recorded window calls and what is left in the temp folder and beside the archive.
 * Fault injection from vb::faults fails a chosen write or read to show that a failed add changes
 * nothing, and the fixture's fixed clock lets whole archives, added text included, be compared
 * byte for byte.
 */
#include "KvlTestSupport.h"
#include "OldArchiveSupport.h"

#include "archive/ArchiveSession.h"

#include "archive/KvlExtract.h"
#include "archive/KvlJournal.h"
#include "archive/KvlOpen.h"
#include "archive/ListEntry.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <unistd.h>

using kvl::ArchiveKind;
using namespace kvltest;

namespace {

class KvlAddTest : public EngineTest {
protected:
    // An empty name means the file's own name here, so RefusalsWriteNothing calls KvlAdd directly
    // to pass an empty name.
    bool add(const QString &archive, const QString &file, const QString &name = {})
    {
        return KvlAdd(state, window, archive, file,
                      name.isEmpty() ? QFileInfo(file).fileName() : name);
    }
    QByteArray extract(const QString &archive, const kvlsupport::EntryName &name)
    {
        // Each extraction gets a new numbered file under out/, so no result overwrites an earlier
        // one.
        const QString out = path("out/" + QString::number(++extracted_));
        EXPECT_TRUE(KvlExtract(state, window, archive, name, out)) << name.text().toStdString();
        return readAll(out);
    }
    bool journalLeft(const QString &archive)
    {
        // An add, or a batch between its adds, keeps its journal beside the archive; none may
        // remain after a finished lone add or batch.
        return QFileInfo::exists(kvljournal::journalPath(archive));
    }

private:
    int extracted_ = 0;
};

QByteArray record(qint32 position, qint32 stored, const QByteArray &name,
                  const QByteArray &created, const QByteArray &original)
{
    // The added text is the one the fixture's fixed clock yields, so expected records match the
    // written ones byte for byte.
    kvl::EntryRecord r{position, stored, name, created, original, "07/03/2001 18:05:12"};
    return kvl::EncodeEntryRecord(r);
}

}  // namespace

TEST_F(KvlAddTest, CreateWritesTheHeaderOfEachKind)
{
    // The flags use VB's True, -1, and 0 for False; each new archive is ten bytes: the magic and a
    // zero directory position.
    const struct {
        ArchiveKind kind;
        const char *magic;
        int16_t compressed, encrypted, swap;
    } cases[] = {
        {ArchiveKind::Plain, "KVL5.0", 0, 0, 0},
        {ArchiveKind::Compressed, "KVL6.0", -1, 0, 0},
        {ArchiveKind::Encrypted, "KVL7.0", 0, -1, 0},
        {ArchiveKind::Swap, "KVL8.0", 0, 0, -1},
    };
    for (const auto &c : cases) {
        // Cleared so that the tail check sees only this create's calls.
        window.calls.clear();
        const QString p = newArchive(c.kind, QString("k%1.Kvl").arg(int(c.kind)));
        EXPECT_EQ(readAll(p), QByteArray(c.magic) + QByteArray(4, '\0'));
        EXPECT_EQ(state.IsCompressed, c.compressed);
        EXPECT_EQ(state.IsEncrypted, c.encrypted);
        EXPECT_EQ(state.IsSwap, c.swap);
        EXPECT_EQ(state.CurrentArchivePath, p);
        EXPECT_EQ(window.calls.mid(window.calls.size() - 2),
                  (QStringList{"ReadyLights", "EnableArchiveTools"}));
    }
}

TEST_F(KvlAddTest, CreateLeavesAFileWithDataAlone)
{
    const QString p = writeFile("taken.Kvl", "data");
    EXPECT_FALSE(KvlCreate(state, window, [&] { state.NewArchiveType = 1; }, p));
    EXPECT_EQ(readAll(p), QByteArray("data"));
    EXPECT_EQ(state.IsCompressed, vbTrue);  // the kind was shown before the test
    EXPECT_TRUE(state.CurrentArchivePath.isEmpty());
}

TEST_F(KvlAddTest, WorkedExampleByteForByte)
{
    const QString archive = newArchive(ArchiveKind::Plain);
    const QString a = writeFile("in/a.txt", "abc");
    ASSERT_TRUE(add(archive, a));
    const QByteArray createdA = createdTextOf(a);
    // Position 11 is the 1-based place of the first data byte, just after the ten-byte header; the
    // stored size 3 and the original size "3" agree for a plain entry.
    const QByteArray recA = record(11, 3, "a.txt", createdA, "3");
    // 0x0e is 14: ten header bytes and three data bytes put the directory at 1-based byte 14.
    EXPECT_EQ(readAll(archive), QByteArray("KVL5.0\x0e\0\0\0abc", 13) + recA);
    EXPECT_FALSE(journalLeft(archive));

    const QString b = writeFile("in/b.bin", "12345");
    ASSERT_TRUE(add(archive, b));
    // The new data goes where the old directory began, at 14, and the directory moves to 14 + 5 =
    // 19, or 0x13, with a's record first.
    EXPECT_EQ(readAll(archive), QByteArray("KVL5.0\x13\0\0\0abc12345", 18) + recA
                                    + record(14, 5, "b.bin", createdTextOf(b), "5"));
}

TEST_F(KvlAddTest, TextsOfTheRecord)
{
    fs::SystemTime t;
    t.wYear = 2001, t.wMonth = 3, t.wDay = 7, t.wHour = 17, t.wMinute = 5, t.wSecond = 9;
    // Created texts are not zero-padded: day, month, hour, minute and second appear as plain
    // numbers.
    EXPECT_EQ(CreatedText(t), QByteArray("7/3/2001 17:5:9"));
    t.wMonth = 12, t.wDay = 31, t.wHour = 0, t.wMinute = 0, t.wSecond = 0;
    EXPECT_EQ(CreatedText(t), QByteArray("31/12/2001 0:0:0"));
    t.wYear = t.wMonth = t.wDay = t.wHour = t.wMinute = t.wSecond = 65535;
    // Out-of-range fields are written as they are, with no check.
    EXPECT_EQ(CreatedText(t), QByteArray("65535/65535/65535 65535:65535:65535"));

    const QDateTime when(QDate(2001, 3, 7), QTime(18, 5, 12));
    EXPECT_EQ(AddedText(when, QLocale("en_GB")), QByteArray("07/03/2001 18:05:12"));
    EXPECT_EQ(AddedText(when, QLocale("de_DE")), QByteArray("07.03.01 18:05:12"));
    const QByteArray us = AddedText(when, QLocale("en_US"));
    // Only the start is checked, as what follows the time may differ between locale data.
    EXPECT_TRUE(us.startsWith("3/7/01 6:05:12")) << us.constData();
    EXPECT_FALSE(us.contains("UTC") || us.contains("GMT")) << us.constData();
}

// How a file is cut while it is copied in: the writes seen (one per part, then the directory
// and the header) and the progress bar.
TEST_F(KvlAddTest, PiecesAndSlices)
{
    // A case's values are the progress values set, in order; a progressMax of -1 with no values
    // means the add set neither a maximum nor a progress value.
    const struct {
        ArchiveKind kind;
        qint64 size;
        int parts;
        int progressMax;
        std::vector<int> values;
    } cases[] = {
        {ArchiveKind::Plain, 1000000, 1, 1, {0, 1}},
        {ArchiveKind::Plain, 1000001, 2, 1000001, {1, 1000001}},
        {ArchiveKind::Plain, 2000000, 2, 2000000, {1, 2000000}},
        {ArchiveKind::Plain, 2500000, 3, 2500000, {1, 1000001, 2500000}},
        {ArchiveKind::Swap, 1000000, 1, 1, {0, 1}},
        {ArchiveKind::Swap, 1500001, 101, -1, {}},  // 100 slices of 15,000 and one byte
        {ArchiveKind::Swap, 1000099, 100, -1, {}},  // 99 slices of 10,001 and 10,000 bytes
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QString archive = newArchive(c.kind, QString("p%1.Kvl").arg(++n));
        const QByteArray data = noiseBytes(c.size, n);
        const QString file = writeFile(QString("in/p%1.bin").arg(n), data);
        window.progressValues.clear();
        // The -1 stays when the add sets no maximum, as in the large swap cases.
        window.progressMax = -1;
        // Reset so that writesSeen counts only this add's writes.
        vb::faults::reset();
        ASSERT_TRUE(add(archive, file));
        // One write per part, then the directory and the header: 1 + 2 = 3 for a one-part file.
        EXPECT_EQ(vb::faults::writesSeen(), c.parts + 2);
        EXPECT_EQ(window.progressMax, c.progressMax);
        EXPECT_EQ(window.progressValues, c.values);
        const QByteArray bytes = readAll(archive);
        EXPECT_EQ(bytes.mid(10, c.size), data);
        // The directory follows the data: ten header bytes plus the data, counted 1-based, put it
        // at 11 + size.
        EXPECT_EQ(int32At(bytes, 6), 11 + c.size);
        EXPECT_EQ(extract(archive, QFileInfo(file).fileName()), data);
    }
}

TEST_F(KvlAddTest, EveryKindRoundTrips)
{
    const QByteArray small = "hello, archive";
    // Three million bytes, noise then text, so the file spans several pieces and mixes
    // compressible and incompressible parts.
    const QByteArray large = noiseBytes(2300000, 7) + textBytes(700000);
    int n = 0;
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Compressed,
                             ArchiveKind::Encrypted, ArchiveKind::Swap}) {
        SCOPED_TRACE(int(kind));
        const QString archive = newArchive(kind, QString("r%1.Kvl").arg(++n));
        const QString s = writeFile(QString("in/%1/small.txt").arg(n), small);
        const QString l = writeFile(QString("in/%1/large.dat").arg(n), large);
        ASSERT_TRUE(add(archive, s));
        ASSERT_TRUE(add(archive, l));
        EXPECT_EQ(extract(archive, "small.txt"), small);
        // The upper-case name still finds large.dat: names are looked up case-insensitively.
        EXPECT_EQ(extract(archive, "LARGE.dat"), large);

        // The stored block is what the kind makes of the file.
        const QByteArray bytes = readAll(archive);
        // The directory position minus 11 is the length of both blocks; the check looks at the
        // start of the first.
        const QByteArray firstBlock = bytes.mid(10, int32At(bytes, 6) - 11);
        const bool coded = kind == ArchiveKind::Compressed || kind == ArchiveKind::Encrypted;
        EXPECT_EQ(firstBlock.startsWith(small), !coded);
        // No scratch copy of either file may stay in the temp folder.
        EXPECT_FALSE(QFileInfo::exists(state.TempFolder + "small.txt"));
        EXPECT_FALSE(QFileInfo::exists(state.TempFolder + "large.dat"));
    }
}

TEST_F(KvlAddTest, OneNameTwiceKeepsBothAndTheOlderIsExtracted)
{
    const QString archive = newArchive(ArchiveKind::Compressed);
    ASSERT_TRUE(add(archive, writeFile("one/Readme.txt", "first"), "Readme.txt"));
    ASSERT_TRUE(add(archive, writeFile("two/Readme.txt", "second"), "Readme.txt"));
    // With two entries of one name, extraction by that name gives the first, older one, whatever
    // the case of its letters.
    EXPECT_EQ(extract(archive, "readme.TXT"), QByteArray("first"));
    ASSERT_TRUE(KvlOpen(state, window, archive));
    ASSERT_EQ(window.rows.size(), 2u);
    EXPECT_EQ(window.rows[1].name, "Readme.txt");
}

TEST_F(KvlAddTest, AFileFromTheTempFolderStays)
{
    int n = 0;
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Compressed,
                             ArchiveKind::Encrypted, ArchiveKind::Swap}) {
        const QString archive = newArchive(kind, QString("t%1.Kvl").arg(++n));
        const QString inTemp = state.TempFolder + "keep.txt";
        const QByteArray data = textBytes(5000);
        QFile f(inTemp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        // The file to add lies in the temp folder itself; the add's clean-up of scratch files must
        // not take it and must leave nothing else behind.
        ASSERT_TRUE(add(archive, inTemp, "keep.txt")) << n;
        EXPECT_EQ(readAll(inTemp), data) << n;
        EXPECT_EQ(extract(archive, "keep.txt"), data) << n;
        EXPECT_EQ(QDir(state.TempFolder).entryList(QDir::Files), QStringList{"keep.txt"}) << n;
    }
}

TEST_F(KvlAddTest, RowOnAddAppendsTheNewRow)
{
    const QString archive = newArchive(ArchiveKind::Compressed);
    state.RowOnAdd = vbTrue;
    ASSERT_TRUE(add(archive, writeFile("in/notes.txt", textBytes(1000))));
    ASSERT_EQ(window.rows.size(), 1u);
    EXPECT_EQ(window.rows[0].name, "notes.txt");
    EXPECT_EQ(window.rows[0].offset, "11");
    EXPECT_EQ(window.rows[0].added, "07/03/2001 18:05:12");
    // The first entry's data starts at 11, and it is file number 1.
    EXPECT_EQ(window.rows[0].fileNumber, "1");

    // The share is taken from the archive's length after the add.
    ASSERT_TRUE(add(archive, writeFile("in/more.txt", textBytes(5000))));
    ASSERT_EQ(window.rows.size(), 2u);
    const QByteArray bytes = readAll(archive);
    // The new entry is the last one before the directory, so its stored size is the directory
    // position minus its offset; its share is a percentage of the whole archive's length.
    const int32_t stored = kvl::ReadInt32LE(bytes.constData() + 6) - window.rows[1].offset.toInt();
    const double share = 100.0 * stored / double(bytes.size());
    EXPECT_EQ(window.rows[1].share, listentry::ShareText(share) + "%");
}

TEST_F(KvlAddTest, StepTextsAndOrder)
{
    const QString archive = newArchive(ArchiveKind::Encrypted);
    const QString file = writeFile("in/s.txt", "secret");
    window.calls.clear();
    ASSERT_TRUE(add(archive, file));
    // The encrypting step names the full path of the file, the adding step only its name.
    EXPECT_EQ(window.calls.filter("Step("),
              (QStringList{"Step(Encrypting file (" + file + "))", "Step(Adding s.txt)"}));
    EXPECT_EQ(state.CryptDirection, 1);
}

// Anything that would damage the archive is refused before a byte is written.
TEST_F(KvlAddTest, RefusalsWriteNothing)
{
    const QString good = writeFile("in/good.txt", "good");
    auto archiveWith = [&](const QByteArray &bytes) { return writeFile("bad.Kvl", bytes); };
    const QByteArray oneEntry = [&] {
        const QString a = newArchive(ArchiveKind::Plain, "one.Kvl");
        EXPECT_TRUE(add(a, writeFile("in/x.txt", "xyz")));
        return readAll(a);
    }();
    const char *const damaged = "the archive's header is damaged";
    // Names are counted in UTF-8 bytes: 255 'n' and 128 é (256 bytes) are refused, while
    // EveryNameTakenComesBackByItsRow takes 254 'n' and 127 é (254 bytes).
    const char *const badName = "its name cannot be kept in an archive";
    // 0x0f is 15, two past the end of the 13-byte file; 14, just past the end, is a valid place to
    // add, as LongestNameAndDirectoryAtTheEnd shows. 5 points inside the header, and 0xffffffff is
    // -1.
    const struct {
        const char *what;
        QByteArray archive;
        QString name;
        const char *refusal;  // the reason the add command shows; none for an unknown magic
    } cases[] = {
        {"short header", QByteArray("KVL5.0\0\0", 8), "good.txt", damaged},
        {"directory in the header", QByteArray("KVL5.0\x05\0\0\0abc", 13), "good.txt",
         damaged},
        {"directory past the end", QByteArray("KVL5.0\x0f\0\0\0abc", 13), "good.txt", damaged},
        {"negative directory", QByteArray("KVL5.0\xff\xff\xff\xff" "abc", 13), "good.txt",
         damaged},
        // Names that extraction would refuse.
        {"empty name", oneEntry, "", badName},
        {"name of 255 bytes", oneEntry, QString(255, 'n'), badName},
        {"name of 128 characters, 256 bytes", oneEntry, QString(128, QChar(0xe9)), badName},
        {"name with a zero", oneEntry, QString("a") + QChar(0) + "b", badName},
        {"name .", oneEntry, ".", badName},
        {"name ..", oneEntry, "..", badName},
        {"name with /", oneEntry, "sub/x.txt", badName},
        {"name with \\", oneEntry, "a\\b.txt", badName},
        {"unknown magic", QByteArray("KVL9.0\0\0\0\0", 10), "good.txt", ""},
    };
    for (const auto &c : cases) {
        const QString archive = archiveWith(c.archive);
        EXPECT_FALSE(KvlAdd(state, window, archive, good, c.name)) << c.what;
        EXPECT_EQ(readAll(archive), c.archive) << c.what;
        EXPECT_FALSE(journalLeft(archive)) << c.what;
        EXPECT_EQ(state.AddRefusal, c.refusal) << c.what;
    }
    // A folder where the add's journal must go: nothing can be added safely, and the folder
    // stays.
    const QString archive = archiveWith(oneEntry);
    // A folder at the journal's path blocks the add; the refusal names that path.
    ASSERT_TRUE(QDir().mkpath(archive + ".journal"));
    EXPECT_FALSE(KvlAdd(state, window, archive, good, "good.txt"));
    EXPECT_EQ(readAll(archive), oneEntry);
    EXPECT_EQ(state.AddRefusal, "the safety copy that an add keeps beside the archive cannot be "
                                "written, as another file (" + archive + ".journal) is in the "
                                "way");
    EXPECT_TRUE(QFileInfo(archive + ".journal").isDir());
    // A successful add leaves no reason behind.
    QDir().rmdir(archive + ".journal");
    EXPECT_TRUE(KvlAdd(state, window, archive, good, "good.txt"));
    EXPECT_EQ(state.AddRefusal, "");
}

// Flags that name another kind than the archive's (not the open archive): the entry would be
// stored in a form the archive cannot give back.
TEST_F(KvlAddTest, AnEntryIsOnlyStoredInTheArchivesOwnForm)
{
    const QString compressed = newArchive(ArchiveKind::Compressed, "c.Kvl");
    const QString plain = newArchive(ArchiveKind::Plain, "p.Kvl");
    const QString file = writeFile("in/f.txt", textBytes(4000));
    // The flags still describe p.Kvl, the plain archive created last, while c.Kvl is compressed.
    EXPECT_FALSE(add(compressed, file));  // coded as plain, as the flags said
    EXPECT_EQ(readAll(compressed).size(), 10);
    EXPECT_EQ(state.IsCompressed, vbTrue);  // KvlValid showed the archive's kind
    EXPECT_FALSE(add(plain, file));
    EXPECT_EQ(readAll(plain).size(), 10);
    // A refused add leaves no scratch file.
    EXPECT_TRUE(QDir(state.TempFolder).entryList(QDir::Files).isEmpty());
    // The failed add checked p.Kvl and so showed its kind, and the same add then goes through.
    ASSERT_TRUE(add(plain, file));
    EXPECT_EQ(extract(plain, "f.txt"), textBytes(4000));
}

// Every name the add takes lists as it was given and extracts, by its row, its own data.
TEST_F(KvlAddTest, EveryNameTakenComesBackByItsRow)
{
    // Accented, euro, wildcard and dot-only names are all taken; 127 é and 254 'n' are both 254
    // UTF-8 bytes, the longest a name may be.
    const QStringList names = {"plain.txt", "café.txt", "cafè.txt", "Readme.txt",
                               "€ ü ß.txt", "...", ".hidden", "a:b*?.txt",
                               QString(127, QChar(0xe9)), QString(254, 'n')};
    const QString archive = newArchive(ArchiveKind::Compressed);
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(add(archive, writeFile(QString("in/%1").arg(i), names[i].toUtf8()),
                        names[i]));
    ASSERT_TRUE(KvlOpen(state, window, archive));
    ASSERT_EQ(window.rows.size(), size_t(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        const ListEntryRow &row = window.rows[i];
        EXPECT_EQ(row.name, names[i]);
        EXPECT_EQ(row.storedName, names[i].toUtf8());
        // Extraction goes by the row's stored bytes, not by the shown name.
        EXPECT_EQ(extract(archive, kvlsupport::EntryName::fromStored(row.storedName)),
                  names[i].toUtf8());
    }
}

TEST_F(KvlAddTest, LongestNameAndDirectoryAtTheEnd)
{
    // A DirectoryPosition just past the end (an emptied directory) is a valid place to add.
    const QString archive = writeFile("end.Kvl", QByteArray("KVL5.0\x0e\0\0\0abc", 13));
    const QString name(254, 'n');
    // The 13-byte archive has nothing past its data, so the new entry goes right after "abc".
    ASSERT_TRUE(add(archive, writeFile("in/f.txt", "data"), name));
    EXPECT_EQ(extract(archive, name), QByteArray("data"));
}

TEST_F(KvlAddTest, TheArchiveNeverAddsItself)
{
    const QString archive = newArchive(ArchiveKind::Compressed);
    ASSERT_TRUE(add(archive, writeFile("in/x.txt", "xyz")));
    const QByteArray before = readAll(archive);
    const QString link = path("alias.Kvl");
    ASSERT_EQ(::symlink(QFile::encodeName(archive).constData(),
                        QFile::encodeName(link).constData()), 0);
    // Three spellings of one file: its path, a symbolic link to it and a path with "//./" in it;
    // each is refused and the archive stays as it was.
    const QString doubled = QFileInfo(archive).path() + "//./" + QFileInfo(archive).fileName();
    for (const QString &spelling : {archive, link, doubled}) {
        EXPECT_FALSE(add(archive, spelling, "self.Kvl")) << spelling.toStdString();
        EXPECT_EQ(readAll(archive), before);
    }
}

TEST_F(KvlAddTest, TheSizeLimitIsCheckedFirst)
{
    const QString archive = newArchive(ArchiveKind::Plain);
    // Sparse files: no disk space is used.
    const QString huge = path("in/huge.bin");
    ASSERT_TRUE(QFile(huge).open(QIODevice::WriteOnly));
    // 2147483647 bytes, the largest 32-bit signed value, is refused before anything is written.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), 2147483647LL), 0);
    EXPECT_FALSE(add(archive, huge));
    EXPECT_EQ(readAll(archive).size(), 10);

    // An archive that the new entry would take to the limit.
    ASSERT_EQ(::truncate(QFile::encodeName(archive).constData(), 2147483600LL), 0);
    // From 2147483600 the gap to 2147483647 is 47 bytes; the 20-byte file is refused, and the
    // length and the header stay as they were.
    EXPECT_FALSE(add(archive, writeFile("in/small.bin", QByteArray(20, 'x'))));
    QFile f(archive);
    EXPECT_EQ(f.size(), 2147483600LL);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(10), QByteArray("KVL5.0\0\0\0\0", 10));
}

TEST_F(KvlAddTest, EmptyFilesFailForEveryKind)
{
    const QString empty = writeFile("in/empty.txt", "");
    int n = 0;
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Compressed,
                             ArchiveKind::Encrypted, ArchiveKind::Swap}) {
        const QString archive = newArchive(kind, QString("e%1.Kvl").arg(++n));
        // An empty file is refused in every kind, leaving the ten-byte archive and an empty temp
        // folder.
        EXPECT_FALSE(add(archive, empty)) << n;
        EXPECT_EQ(readAll(archive).size(), 10) << n;
        EXPECT_TRUE(QDir(state.TempFolder).entryList(QDir::Files).isEmpty()) << n;
    }
}

TEST_F(KvlAddTest, MissingArchiveShowsChkFileMessage)
{
    EXPECT_FALSE(add(path("gone.Kvl"), writeFile("in/a.txt", "a")));
    EXPECT_EQ(window.messages, QStringList{"Error, Could not find default Kvl archive. Please "
                                           "create a new archive before adding files."});
    EXPECT_TRUE(window.calls.contains("ResetToNoArchive"));
}

// A file layer that fails the n-th write or read: every failure leaves the archive exactly as
// it was, for every n until the add gets through.
TEST_F(KvlAddTest, AFailedWriteOrReadLeavesTheArchiveByteIdentical)
{
    // 2.5 million bytes, so the add makes several writes and reads, each one a place where it can
    // fail.
    const QByteArray data = noiseBytes(1200000, 3) + textBytes(1300000);
    const QString file = writeFile("in/big.dat", data);
    int n = 0;
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Swap, ArchiveKind::Compressed,
                             ArchiveKind::Encrypted}) {
        const QString archive = newArchive(kind, QString("f%1.Kvl").arg(++n));
        ASSERT_TRUE(add(archive, writeFile("in/old.txt", "old entry")));
        const QByteArray before = readAll(archive);
        for (bool reads : {false, true}) {
            int failures = 0;
            // nth counts up from 1 until the add succeeds; every earlier failure must leave the
            // archive, the journal's place and the temp folder as they were.
            for (int nth = 1;; ++nth) {
                vb::faults::reset();
                reads ? vb::faults::failNthRead(nth) : vb::faults::failNthWrite(nth);
                if (add(archive, file))
                    break;
                ++failures;
                ASSERT_EQ(readAll(archive), before) << int(kind) << " reads " << reads
                                                    << " n " << nth;
                ASSERT_FALSE(journalLeft(archive));
                ASSERT_TRUE(QDir(state.TempFolder).entryList(QDir::Files).isEmpty());
                // Stops a sweep that never reaches success.
                ASSERT_LT(nth, 400);
            }
            vb::faults::reset();
            // The add must have failed at three or more places before it got through.
            EXPECT_GT(failures, 2) << int(kind);
            EXPECT_EQ(extract(archive, "big.dat"), data);
            EXPECT_EQ(extract(archive, "old.txt"), QByteArray("old entry"));
            // Back to one entry for the next sweep.
            ASSERT_TRUE(QFile::remove(archive));
            QFile f(archive);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
    }
}

// The window calls of adds one after another as a batch makes them: the archive's kind is
// shown by the first add that checks the archive, not again by the later ones.
QStringList kindShownOnce(const QStringList &calls)
{
    QStringList out;
    int shown = 0;
    for (const QString &call : calls) {
        const bool kindCall = call.startsWith("CompressPic(") || call.startsWith("CompressionMenu(")
                              || call.startsWith("BusyPicture(");
        // The first three kind calls are kept and later ones dropped: from CompressPic,
        // CompressionMenu, BusyPicture, Step, CompressPic, only the last CompressPic goes.
        if (!kindCall || shown++ < 3)
            out << call;
    }
    return out;
}

// A batch gives what one add after another gives: the same results, the same window calls (but
// for the archive's kind, shown once) and in the end the same archive bytes, also around files
// that fail (one of them part-way through its copy, after its first piece is in the archive).
TEST_F(KvlAddTest, ABatchWritesWhatOneAddAfterAnotherWrites)
{
    const QString big = writeFile("in/big.dat", noiseBytes(2500000, 7));
    struct Input {
        QString file;
        QString name;
        bool failPartWay;
    };
    const QList<Input> inputs = {
        {writeFile("in/a.txt", "abc"), "a.txt", false},
        {big, "big.dat", false},
        {big, "big.dat", true},
        {writeFile("in/empty.txt", ""), "empty.txt", false},
        {path("in/missing.txt"), "missing.txt", false},
        {writeFile("in/b.txt", textBytes(5000)), "b.txt", false},
        {big, QString(300, 'n'), false},
        {writeFile("in/c.txt", "xyz"), "c.txt", false},
    };
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Compressed}) {
        SCOPED_TRACE(int(kind));
        const bool compressed = kind == ArchiveKind::Compressed;
        QByteArray bytes[2];
        QList<bool> results[2];
        QStringList calls[2];
        for (int batched = 0; batched < 2; ++batched) {
            const QString archive =
                newArchive(kind, QString("batch%1-%2.Kvl").arg(int(kind)).arg(batched));
            ASSERT_TRUE(add(archive, writeFile("in/old.txt", "old entry")));
            window.calls.clear();
            // With batched 0 every input is a lone add; with 1 they all go through one batch.
            std::optional<KvlAddBatch> batch;
            if (batched)
                batch.emplace(state, window, archive);
            for (const Input &in : inputs) {
                vb::faults::reset();
                // The second piece's write (after the compressed copy's two writes).
                if (in.failPartWay)
                    vb::faults::failNthWrite(compressed ? 4 : 2);
                results[batched] << (batch ? batch->add(in.file, in.name)
                                           : add(archive, in.file, in.name));
            }
            vb::faults::reset();
            if (batch) {
                // Until finish, the batch keeps its journal beside the archive.
                EXPECT_TRUE(journalLeft(archive));
                EXPECT_TRUE(batch->finish());
            }
            calls[batched] = window.calls;
            bytes[batched] = readAll(archive);
            EXPECT_FALSE(journalLeft(archive));
            EXPECT_TRUE(QDir(state.TempFolder).entryList(QDir::Files).isEmpty());
        }
        // In order: a and big succeed; big failing part-way, the empty file, the missing file and
        // the 300-character name fail; b and c succeed.
        EXPECT_EQ(results[1], (QList<bool>{true, true, false, false, false, true, false, true}));
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(calls[1], kindShownOnce(calls[0]));
        // Lone adds show the archive's kind each time, so the kind's busy picture appears more
        // than once: 9 for compressed, 8 for plain.
        EXPECT_GT(calls[0].count("BusyPicture(" + QString::number(compressed ? 9 : 8) + ")"), 1);
        // Both routes must end in the same archive bytes.
        EXPECT_TRUE(bytes[1] == bytes[0]);
        EXPECT_EQ(extract(path(QString("batch%1-1.Kvl").arg(int(kind))), "c.txt"),
                  QByteArray("xyz"));
    }
}
// A batch whose adds all fail leaves the archive byte-identical and no journal.
TEST_F(KvlAddTest, ABatchWithoutAnEntryChangesNothing)
{
    const QString archive = newArchive(ArchiveKind::Plain);
    ASSERT_TRUE(add(archive, writeFile("in/old.txt", "old entry")));
    const QByteArray before = readAll(archive);
    KvlAddBatch batch(state, window, archive);
    vb::faults::failNthWrite(2);
    // Failing the second write stops the big file part-way.
    EXPECT_FALSE(batch.add(writeFile("in/big.dat", noiseBytes(2500000, 7)), "big.dat"));
    vb::faults::reset();
    // Finish still succeeds with nothing to write, and the archive stays byte for byte as it was.
    EXPECT_TRUE(batch.finish());
    EXPECT_TRUE(readAll(archive) == before);
    EXPECT_FALSE(journalLeft(archive));
}

// While a session's batch on one archive is open, an add to another archive is not taken into
// the batch: it is written at once, as a lone add, and the batch's archive gets only its own.
TEST_F(KvlAddTest, ASessionsBatchTakesOnlyTheAddsForItsOwnArchive)
{
    const QString batched = newArchive(ArchiveKind::Plain, "batched.Kvl");
    const QString other = newArchive(ArchiveKind::Plain, "other.Kvl");
    const QByteArray batchedBefore = readAll(batched);
    ArchiveSession session(state, window);
    session.beginAddBatch(batched);
    EXPECT_TRUE(session.add(batched, writeFile("in/mine.txt", "mine"), "mine.txt"));
    EXPECT_TRUE(session.add(other, writeFile("in/theirs.txt", "theirs"), "theirs.txt"));
    bool ok = false;
    // The other archive holds its entry already, whole; the batch has not written its own yet.
    EXPECT_EQ(oldkvl::readCurrent(readAll(other), "QUIVERLY", ok),
              (QList<oldkvl::Entry>{{"theirs.txt", "theirs"}}));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(journalLeft(other));
    // Only the header is compared; its zero directory position shows that no entry has gone in
    // yet.
    EXPECT_TRUE(readAll(batched).left(10) == batchedBefore);
    // Ending the batch writes mine.txt into batched.Kvl.
    session.endAddBatch();
    EXPECT_EQ(oldkvl::readCurrent(readAll(batched), "QUIVERLY", ok),
              (QList<oldkvl::Entry>{{"mine.txt", "mine"}}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(oldkvl::readCurrent(readAll(other), "QUIVERLY", ok),
              (QList<oldkvl::Entry>{{"theirs.txt", "theirs"}}));
    EXPECT_FALSE(journalLeft(batched));
}
