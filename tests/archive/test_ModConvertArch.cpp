// The converter's readers of old archives and its writers of current ones, checked against the
// tests' own writer of old archives and reader of current ones.
#include "KvlTestSupport.h"
#include "OldArchiveSupport.h"

#include "archive/ModConvertArch.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <gtest/gtest.h>

using oldkvl::Entry;

namespace {

// Key passed to oldkvl::readCurrent when the tests read back the archives the converter wrote;
// every kind, encrypted included, must decode with it.
const QByteArray Key = "QUIVERLY";

// Fixture shared by the converter tests. It adds one ConverterState to the engine fixture. The
// tests reuse that state across loop iterations, so they clear it wherever an earlier case's kind
// could leak.
class ModConvertArchTest : public kvltest::EngineTest {
protected:
    // The kind is set either by the detectors (IsOldArchive, IsStandardArchive) or by setKind
    // before CreateNewArchive. Later calls read it back through kind().
    ConverterState conv;

    // With the default name each call overwrites the previous old archive, so a case only sees the
    // bytes it wrote.
    QString oldFile(const QByteArray &bytes, const QString &name = "old.Kvl")
    {
        return writeFile(name, bytes);
    }
    // Hidden files are listed too, so a leftover scratch or dot file in a destination folder would
    // show up in the expectations.
    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }
};

// Each magic is written with four zero bytes after it. Magics 1.0 to 3.0 are old. Magics 5.0 to
// 8.0 are current, and IsOldArchive posts the no-converting text for them. A lowercase magic and
// 4.0 are neither.
TEST_F(ModConvertArchTest, MagicsNameOldAndCurrentKinds)
{
    // old and standard are the two detectors' answers, kind is checked only where that detector
    // says yes, and message says whether IsOldArchive posts NoConvertingNeededText.
    struct Case {
        QByteArray magic;
        bool old, standard;
        kvl::ArchiveKind kind;
        bool message;
    };
    using K = kvl::ArchiveKind;
    const Case cases[] = {
        {"KVL1.0", true, false, K::Plain, false},
        {"KVL2.0", true, false, K::Compressed, false},
        {"KVL3.0", true, false, K::Encrypted, false},
        {"KVL5.0", false, true, K::Plain, true},
        {"KVL6.0", false, true, K::Compressed, true},
        {"KVL7.0", false, true, K::Encrypted, true},
        {"KVL8.0", false, true, K::Swap, true},
        {"kvl1.0", false, false, K::Plain, false},
        {"KVL4.0", false, false, K::Plain, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.magic.toStdString());
        const QString p = oldFile(c.magic + QByteArray(4, '\0'));
        // Messages and kind are reset so each case sees only what its own detection produced.
        window.messages.clear();
        conv.clear();
        EXPECT_EQ(IsOldArchive(conv, window, p), c.old);
        if (c.old) {
            EXPECT_EQ(conv.kind(), c.kind);
        }
        EXPECT_EQ(window.messages,
                  c.message ? QStringList{NoConvertingNeededText} : QStringList{});
        // Cleared again so that IsStandardArchive's kind, not the one IsOldArchive left, is what
        // gets checked.
        conv.clear();
        EXPECT_EQ(IsStandardArchive(conv, p), c.standard);
        if (c.standard) {
            EXPECT_EQ(conv.kind(), c.kind);
        }
    }
    // An empty file is not old, and a path with no file is not standard.
    EXPECT_FALSE(IsOldArchive(conv, window, oldFile("", "empty.Kvl")));
    EXPECT_FALSE(IsStandardArchive(conv, path("missing.Kvl")));
}

// ListOldArchive returns whether a directory was found, the rows it lists, and whether the walk
// reached a proper end. In these archives A's three bytes sit at position 11 and B's two at 14,
// and records give position, size, name.
TEST_F(ModConvertArchTest, ListingFollowsTheOldDirectory)
{
    const QByteArray abc = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}, {"B", "bb"}, {"C", "c"}});
    QByteArray repeated = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}, {"B", "bb"}});
    // A second record named exactly like the first entry ends the listing, so only A and B appear
    // and the listing counts as complete.
    repeated += oldkvl::oldRecord(11, 3, "A");
    const QByteArray repeatedThenMore = repeated + oldkvl::oldRecord(14, 2, "C");
    QByteArray repeatedLater = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}, {"B", "bb"}});
    // Repeating a later name, or the first name in another case, does not end the walk: both
    // records are listed.
    repeatedLater += oldkvl::oldRecord(14, 2, "B") + oldkvl::oldRecord(11, 3, "a");
    QByteArray emptyFirst = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}});
    // Removing the byte before the last leaves A's record with an empty name. The answer is still
    // true, but nothing is listed and the listing is incomplete.
    emptyFirst.replace(emptyFirst.size() - 2, 1, "");  // the first name becomes empty
    QByteArray zeroInMiddle = oldkvl::oldArchive("KVL2.0", {{"A", "aaa"}});
    // A record of position 0 and size 0 is listed like any other, and the records behind it are
    // listed as well.
    zeroInMiddle += oldkvl::oldRecord(0, 0, "Z") + oldkvl::oldRecord(11, 5, "Q");
    struct Case {
        const char *what;
        QByteArray bytes;
        bool answer;
        QList<QByteArray> names;
        bool complete;
    };
    const Case cases[] = {
        {"three entries", abc, true, {"A", "B", "C"}, true},
        {"a repeated first name", repeated, true, {"A", "B"}, true},
        {"records behind the repeat", repeatedThenMore, true, {"A", "B"}, true},
        {"a repeat of a later name, the first in another case", repeatedLater, true,
         {"A", "B", "B", "a"}, true},
        {"an empty first name", emptyFirst, true, {}, false},
        {"a zero record", zeroInMiddle, true, {"A", "Z", "Q"}, true},
        {"no directory", oldkvl::oldArchive("KVL3.0", {}), false, {}, false},
        {"a current archive", kvl::EncodeHeader(kvl::ArchiveKind::Plain, 0), false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh listing per case, so rows from an earlier case cannot carry over.
        OldListing list;
        EXPECT_EQ(ListOldArchive(conv, window, oldFile(c.bytes), list), c.answer);
        QList<QByteArray> names;
        for (const OldEntryRow &row : list.rows)
            names << row.storedName;
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(list.complete, c.complete);
    }
    OldListing list;
    ListOldArchive(conv, window, oldFile(abc), list);
    ASSERT_EQ(list.rows.size(), 3u);
    // B follows A's three bytes, so its data starts at 11 + 3 = 14 with a stored size of 2.
    EXPECT_EQ(list.rows[1].storedSize, 2);
    EXPECT_EQ(list.rows[1].dataPosition, 14);
    // A name whose terminator is not within 255 bytes is an error for the caller.
    QByteArray unterminated = kvl::EncodeHeader("KVL1.0", 11) + oldkvl::int32le(11)
                              + oldkvl::int32le(1) + QByteArray(300, 'x');
    // The name runs 300 bytes with no terminator, so the listing raises vb::Error instead of
    // answering.
    EXPECT_THROW(ListOldArchive(conv, window, oldFile(unterminated), list), vb::Error);
}

// Every old magic must give back the stored bytes. Names match without regard to case: "NOISE.BIN"
// finds noise.bin and "text.txt" finds Text.txt. Each folder ends up holding just the two outputs.
TEST_F(ModConvertArchTest, ExtractionDecodesEveryOldKind)
{
    const QByteArray text = kvltest::textBytes(250000);
    const QByteArray noise = kvltest::noiseBytes(70000, 7);
    for (const QByteArray magic : {"KVL1.0", "KVL2.0", "KVL3.0"}) {
        SCOPED_TRACE(magic.toStdString());
        const QString archive = oldFile(oldkvl::oldArchive(magic, {{"Text.txt", text},
                                                                   {"noise.bin", noise}}));
        const QString out = path(QString(magic) + "/noise.bin");
        EXPECT_TRUE(ExtractOldEntry(conv, state, window, archive, "NOISE.BIN", out));
        EXPECT_EQ(readFile(out), noise);
        const QString out2 = path(QString(magic) + "/text.txt");
        EXPECT_TRUE(ExtractOldEntry(conv, state, window, archive, "text.txt", out2));
        EXPECT_EQ(readFile(out2), text);
        EXPECT_EQ(filesIn(path(magic)), (QStringList{"noise.bin", "text.txt"}));
    }
}

TEST_F(ModConvertArchTest, ExtractionCopiesExactlyTheStoredSize)
{
    // The sizes straddle 100,000 and 1,000,000 and go up to just under two million. A piecewise
    // copy must stop exactly at the stored size, neither short nor over. Each size uses its own
    // noise seed.
    for (const qint64 n : {100000, 100001, 999999, 1000000, 1999999}) {
        SCOPED_TRACE(n);
        const QByteArray bytes = kvltest::noiseBytes(n, quint32(n));
        const QString archive = oldFile(oldkvl::oldArchive("KVL1.0", {{"big", bytes}}));
        const QString out = path(QString("out%1").arg(n));
        ASSERT_TRUE(ExtractOldEntry(conv, state, window, archive, "big", out));
        EXPECT_EQ(readFile(out), bytes);
    }
}

TEST_F(ModConvertArchTest, ExtractionRefusesWhatItCannotGiveBack)
{
    QByteArray repeated = oldkvl::oldArchive("KVL1.0", {{"A", "first"}, {"B", "bb"}});
    // A second record named A after B. Extracting "a" below gives the first record's bytes,
    // "first", not the later one.
    repeated += oldkvl::oldRecord(11, 2, "A");
    QByteArray zeroFirst = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}});
    // A size-zero record named Z is put ten bytes before the end, ahead of A's record. A behind it
    // is then not extracted.
    zeroFirst.insert(zeroFirst.size() - 10, oldkvl::oldRecord(11, 0, "Z"));
    // A's nine bytes from position 12 would run into the directory at 14, so they are refused.
    QByteArray pastDirectory = kvl::EncodeHeader("KVL1.0", 14) + "abc"
                               + oldkvl::oldRecord(12, 9, "A");
    QByteArray negative = kvl::EncodeHeader("KVL1.0", 14) + "abc"
                          + oldkvl::oldRecord(-5, 3, "A");
    // A compressed entry whose seven stored bytes are a head claiming 100 plus "abc", which does
    // not decode.
    QByteArray badStream = kvl::EncodeHeader("KVL2.0", 18) + oldkvl::int32le(100) + "abc"
                           + oldkvl::oldRecord(11, 7, "A");
    // An entry stored under the name "..", which extraction must refuse.
    QByteArray unsafe = oldkvl::oldArchive("KVL1.0", {{"..", "up"}});
    struct Case {
        const char *what;
        QByteArray bytes;
        QByteArray name;
        bool answer;
        QByteArray content;
    };
    const Case cases[] = {
        {"the first of two", repeated, "a", true, "first"},
        {"behind a zero record", zeroFirst, "A", false, {}},
        {"missing", repeated, "C", false, {}},
        {"past the directory", pastDirectory, "A", false, {}},
        {"a negative position", negative, "A", false, {}},
        {"a damaged stream", badStream, "A", false, {}},
        {"an unsafe name", unsafe, "..", false, {}},
        {"no directory", oldkvl::oldArchive("KVL1.0", {}), "A", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder named after its text. A refused extraction must leave that
        // folder without any file, and a successful one leaves exactly "out".
        const QString out = path(QString(c.what) + "/out");
        const QString folder = QFileInfo(out).path();
        // fromStored builds the lookup name from raw stored bytes, as a directory would hold them.
        EXPECT_EQ(ExtractOldEntry(conv, state, window, oldFile(c.bytes),
                                  kvlsupport::EntryName::fromStored(c.name), out), c.answer);
        EXPECT_EQ(filesIn(folder), c.answer ? QStringList{"out"} : QStringList{});
        if (c.answer) {
            EXPECT_EQ(readFile(out), c.content);
        }
    }
    // A destination that holds data is never written over.
    const QString kept = writeFile("kept", "mine");
    // The destination already holds "mine", so the extraction answers false and the file keeps its
    // bytes.
    EXPECT_FALSE(ExtractOldEntry(conv, state, window, oldFile(repeated), "A", kept));
    EXPECT_EQ(readFile(kept), "mine");
}

TEST_F(ModConvertArchTest, NewArchiveHeaderFollowsTheType)
{
    using K = kvl::ArchiveKind;
    // An existing empty file is accepted as the target. The written file is exactly the header for
    // the kind, with no entries.
    for (const K kind : {K::Plain, K::Compressed, K::Encrypted, K::Swap}) {
        conv.setKind(kind);
        const QString p = writeFile(QString("new%1.con").arg(int(kind)), "");
        ASSERT_TRUE(CreateNewArchive(conv, state, p));
        EXPECT_EQ(readFile(p), kvl::EncodeHeader(kind, 0));
    }
    const QString taken = writeFile("taken.con", "data");
    // A target that already holds data is refused and left unchanged.
    EXPECT_FALSE(CreateNewArchive(conv, state, taken));
    EXPECT_EQ(readFile(taken), "data");
}

// Each kind's archive must decode through readCurrent to both entries with identical bytes, and
// carry its own magic.
TEST_F(ModConvertArchTest, AddsAreCodedForTheArchivesOwnType)
{
    using K = kvl::ArchiveKind;
    const QByteArray bytes = kvltest::textBytes(3000) + kvltest::noiseBytes(2000);
    const QString file = writeFile("files/entry.dat", bytes);
    for (const K kind : {K::Plain, K::Compressed, K::Encrypted, K::Swap}) {
        SCOPED_TRACE(int(kind));
        const QString archive = path(QString("new%1.con").arg(int(kind)));
        conv.setKind(kind);
        ASSERT_TRUE(CreateNewArchive(conv, state, archive));
        conv.clear();  // the archive's own magic decides
        // A file named like the second entry is planted in the shared temp folder, to prove the
        // adds do not use or overwrite it.
        const QString stale = state.TempFolder + "two.dat";
        QFile staleFile(stale);
        ASSERT_TRUE(staleFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        staleFile.write("not ours");
        staleFile.close();
        ASSERT_TRUE(AddToNewArchive(conv, state, archive, file, "entry.dat"));
        ASSERT_TRUE(AddToNewArchive(conv, state, archive, file, "two.dat"));
        // conv was cleared before the adds, so this kind comes from the archive's magic that the
        // adds read.
        EXPECT_EQ(conv.kind(), kind);
        bool ok = false;
        QByteArray magic;
        const QList<Entry> entries = oldkvl::readCurrent(readFile(archive), Key, ok, &magic);
        EXPECT_TRUE(ok);
        EXPECT_EQ(magic, kvl::MagicOf(kind));
        EXPECT_EQ(entries, (QList<Entry>{{"entry.dat", bytes}, {"two.dat", bytes}}));
        // The add's scratch copy lies in this run's own folder: the shared temp folder's file
        // of that name is never touched, whatever the kind.
        EXPECT_EQ(readFile(stale), "not ours");
        // The adds make no calls on the window, whatever the kind.
        EXPECT_TRUE(window.calls.isEmpty());
    }
    const QString old = oldFile(oldkvl::oldArchive("KVL1.0", {{"A", "a"}}));
    // An old archive takes no add, and an empty source file is not added either.
    EXPECT_FALSE(AddToNewArchive(conv, state, old, file, "x"));
    EXPECT_FALSE(AddToNewArchive(conv, state, path("new0.con"), writeFile("empty", ""), "e"));
}

// The converter's check of its new archive before the old one goes: the engine must list exactly
// the entries it added, with their names and sizes; an archive that lists anything else, or
// does not open, is not whole. The check changes nothing of the program's state.
TEST_F(ModConvertArchTest, ANewArchiveIsWholeOnlyWhenItListsEveryEntry)
{
    const QString file = writeFile("files/entry.dat", kvltest::textBytes(5000));
    const QString archive = path("new.con");
    conv.setKind(kvl::ArchiveKind::Compressed);
    ASSERT_TRUE(CreateNewArchive(conv, state, archive));
    // Before any add the archive holds nothing, so it matches only the empty list.
    EXPECT_FALSE(NewArchiveHolds(state, archive, {{"entry.dat", 5000}}));
    EXPECT_TRUE(NewArchiveHolds(state, archive, {}));
    ASSERT_TRUE(AddToNewArchive(conv, state, archive, file, "entry.dat"));
    ASSERT_TRUE(AddToNewArchive(conv, state, archive, file, "two.dat"));
    state.StartedFromCommandLine = vbTrue;  // a failed open must not end the program
    // Both adds came from the same 5,000-byte file, so both entries list that size.
    const std::vector<ConvertedEntry> whole = {{"entry.dat", 5000}, {"two.dat", 5000}};
    EXPECT_TRUE(NewArchiveHolds(state, archive, whole));
    const struct {
        const char *what;
        std::vector<ConvertedEntry> entries;
    } others[] = {
        {"no entries", {}},
        {"one missing", {{"entry.dat", 5000}, {"two.dat", 5000}, {"three.dat", 5000}}},
        {"one more", {{"entry.dat", 5000}}},
        {"another size", {{"entry.dat", 5000}, {"two.dat", 4999}}},
        {"another name", {{"entry.dat", 5000}, {"Two.dat", 5000}}},
        {"another order", {{"two.dat", 5000}, {"entry.dat", 5000}}},
    };
    // Every variant differs from what was added in count, size, name case or order, and each must
    // be judged not whole.
    for (const auto &o : others)
        EXPECT_FALSE(NewArchiveHolds(state, archive, o.entries)) << o.what;
    EXPECT_FALSE(NewArchiveHolds(state, oldFile(oldkvl::oldArchive("KVL1.0", {{"A", "a"}})),
                                 {{"A", 1}}));
    EXPECT_FALSE(NewArchiveHolds(state, path("missing.con"), {}));
    // None of these checks, even the failed opens, leaves an archive path, a compressed flag or a
    // window call behind.
    EXPECT_TRUE(state.CurrentArchivePath.isEmpty());
    EXPECT_EQ(state.IsCompressed, vbFalse);
    EXPECT_TRUE(window.calls.isEmpty());
}

// The converter's roads through a whole archive: one extraction walk and one add batch give the
// files and the archive bytes that one ExtractOldEntry and one AddToNewArchive per entry gave.
class ConversionRoadsTest : public ModConvertArchTest {
protected:
    // A few dozen entries: text of many lengths, single bytes, Windows-1252 and UTF-8 names,
    // and blocks at the add's and the swap slices' edges.
    static QList<Entry> fixture()
    {
        // Text lengths are 1 + k × 3331, from 1 byte at k = 0 to 96,600 at k = 29. The next six
        // entries follow at indexes 30 to 35.
        QList<Entry> entries;
        for (int k = 0; k < 30; ++k)
            entries << Entry{QByteArray("file") + QByteArray::number(k) + ".txt",
                             kvltest::textBytes(1 + k * 3331)};
        // Index 31 is the Windows-1252 name. The blocks of 1,000,000, 1,000,001 and 1,500,001
        // bytes sit at the edges of the add and the slices.
        entries << Entry{"one.bin", "x"} << Entry{"\xE9t\xE9.doc", "latin-1 name"}
                << Entry{"\xC3\xA9t\xC3\xA9-utf8.doc", "utf-8 name"}
                << Entry{"million.bin", kvltest::noiseBytes(1000000, 4)}
                << Entry{"million-and-one.bin", kvltest::noiseBytes(1000001, 5)}
                << Entry{"slices.bin", kvltest::noiseBytes(1500001, 6)};
        return entries;
    }

    // Every listed entry into the folder, one ExtractOldEntry each or one extractor for all.
    QStringList extractAll(const QString &archive, const QString &folder, bool oneWalk)
    {
        // The folder is made first so both roads write into a directory that exists.
        QDir().mkpath(folder);
        OldListing listing;
        EXPECT_TRUE(ListOldArchive(conv, window, archive, listing));
        // The extractor is built even on the one-call road, where it stays unused, so both roads
        // run the same setup.
        OldEntryExtractor extractor(conv, state, window, archive);
        QStringList files;
        for (const OldEntryRow &row : listing.rows) {
            const auto name = kvlsupport::EntryName::fromStored(row.storedName);
            // The output file is named by the entry name's text, so the returned names are also
            // the files' names in the folder.
            const QString out = folder + "/" + name.text();
            EXPECT_TRUE(oneWalk ? extractor.extract(name, out)
                                : ExtractOldEntry(conv, state, window, archive, name, out));
            files << name.text();
        }
        return files;
    }

    // A new archive of the kind from the folder's files, in order; the adds' results.
    QList<bool> write(kvl::ArchiveKind kind, const QString &archive, const QString &folder,
                      const QStringList &files, bool oneBatch)
    {
        // The kind is set only for creation, then cleared, so the adds must take their coding from
        // the archive's magic.
        conv.setKind(kind);
        EXPECT_TRUE(CreateNewArchive(conv, state, archive));
        conv.clear();
        QList<bool> results;
        // A writer is built on both roads. On the one-call road it gets no adds, yet finish must
        // still succeed.
        NewArchiveWriter writer(conv, state, archive);
        for (const QString &file : files) {
            const QString full = folder + "/" + file;
            results << (oneBatch ? writer.add(full, file)
                                 : AddToNewArchive(conv, state, archive, full, file));
        }
        EXPECT_TRUE(writer.finish());
        return results;
    }
};

// Entries extracted one call at a time and in one walk must be equal files. The archives written
// one add at a time and in one batch must be equal bytes that decode to the fixture.
TEST_F(ConversionRoadsTest, OneWalkAndOneBatchWriteTheBytesOfOneCallPerEntry)
{
    using K = kvl::ArchiveKind;
    const QList<Entry> entries = fixture();
    // Each old kind, and each new kind written from one of them.
    const std::pair<QByteArray, QList<K>> roads[] = {
        {"KVL1.0", {K::Plain, K::Swap}}, {"KVL2.0", {K::Compressed}}, {"KVL3.0", {K::Encrypted}}};
    // KVL1.0 feeds both Plain and Swap, KVL2.0 feeds Compressed and KVL3.0 feeds Encrypted.
    for (const auto &[magic, kinds] : roads) {
        SCOPED_TRACE(magic.toStdString());
        const QString archive = oldFile(oldkvl::oldArchive(magic, entries), magic + ".Kvl");
        const QString single = path("single/" + magic), walked = path("walked/" + magic);
        const QStringList files = extractAll(archive, single, false);
        // Both roads must name the same files in the same order before their contents are
        // compared.
        ASSERT_EQ(extractAll(archive, walked, true), files);
        ASSERT_EQ(files.size(), entries.size());
        for (const QString &file : files)
            EXPECT_EQ(readFile(walked + "/" + file), readFile(single + "/" + file))
                << file.toStdString();
        EXPECT_EQ(filesIn(walked), filesIn(single));
        for (const K kind : kinds) {
            SCOPED_TRACE(int(kind));
            const QString name = QString("%1-%2").arg(QString(magic)).arg(int(kind));
            const QString one = path(name + "-single.con"), batch = path(name + "-batch.con");
            // The same files go into both, so their creation times agree as well.
            EXPECT_EQ(write(kind, one, single, files, false), QList<bool>(files.size(), true));
            EXPECT_EQ(write(kind, batch, single, files, true), QList<bool>(files.size(), true));
            const QByteArray bytes = readFile(batch);
            // The bytes are compared with == rather than EXPECT_EQ, so a mismatch of megabytes is
            // reported in one line.
            EXPECT_TRUE(bytes == readFile(one)) << "the batch wrote other bytes";
            // The batch leaves no journal file beside the archive once finish has run.
            EXPECT_FALSE(QFileInfo::exists(batch + ".journal"));
            bool ok = false;
            QList<Entry> expected = entries;
            expected[31].first = "\xC3\xA9t\xC3\xA9.doc";  // names are written in UTF-8
            // Decoded with Key, the batch archive must give every fixture entry in order, apart
            // from the re-encoded name.
            EXPECT_EQ(oldkvl::readCurrent(bytes, Key, ok), expected);
            EXPECT_TRUE(ok);
        }
    }
}

// A file that cannot be added stops both roads with the same archive: the adds before it.
TEST_F(ConversionRoadsTest, AFailedAddLeavesWhatTheAddsBeforeItWrote)
{
    // gone.txt is never written, so its add fails between two that succeed.
    const QStringList files = {"a.txt", "gone.txt", "c.txt"};
    writeFile("in/a.txt", kvltest::textBytes(5000));
    writeFile("in/c.txt", "c");
    for (const kvl::ArchiveKind kind : {kvl::ArchiveKind::Plain, kvl::ArchiveKind::Encrypted}) {
        SCOPED_TRACE(int(kind));
        const QString one = path(QString("one%1.con").arg(int(kind)));
        const QString batch = path(QString("batch%1.con").arg(int(kind)));
        const QList<bool> expected = {true, false, true};
        EXPECT_EQ(write(kind, one, path("in"), files, false), expected);
        EXPECT_EQ(write(kind, batch, path("in"), files, true), expected);
        // Both roads give the per-file results true, false, true and archives with equal bytes.
        EXPECT_TRUE(readFile(batch) == readFile(one));
    }
    // An archive that is not a current one takes nothing.
    const QString old = oldFile(oldkvl::oldArchive("KVL1.0", {{"A", "a"}}));
    // The writer opened on an old archive refuses the add, but finish still succeeds and the old
    // bytes stay as they were.
    NewArchiveWriter writer(conv, state, old);
    EXPECT_FALSE(writer.add(path("in/a.txt"), "a.txt"));
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(readFile(old), oldkvl::oldArchive("KVL1.0", {{"A", "a"}}));
}

// The extractor answers every name in a sequence as ExtractOldEntry does, also in directories
// that stop the walk early or hold a name twice, and raises the same errors at the same names.
TEST_F(ConversionRoadsTest, OneWalkAnswersEveryNameAsOneCallPerEntry)
{
    // After A (11, 5 bytes) and B (16, 2 bytes), a record naming A again is followed by c. Names
    // asked after that point test where the walk stops.
    QByteArray repeated = oldkvl::oldArchive("KVL3.0", {{"A", "first"}, {"B", "bb"}});
    repeated += oldkvl::oldRecord(16, 2, "A") + oldkvl::oldRecord(11, 2, "c");
    QByteArray zeroRecord = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}, {"B", "bb"}});
    // A size-zero record named Z is placed ahead of B's record, the last ten bytes.
    zeroRecord.insert(zeroRecord.size() - 10, oldkvl::oldRecord(11, 0, "Z"));
    QByteArray unterminated = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}, {"B", "bb"}})
                              + oldkvl::int32le(11) + oldkvl::int32le(3) + QByteArray(300, 'x');
    QByteArray pastDirectory = kvl::EncodeHeader("KVL1.0", 14) + "abc"
                               + oldkvl::oldRecord(11, 3, "A") + oldkvl::oldRecord(12, 40, "B");
    const struct {
        const char *what;
        QByteArray bytes;
        QList<QByteArray> names;
    } cases[] = {
        {"a name repeated", repeated, {"a", "B", "C", "b", "D", "A"}},
        {"a zero record", zeroRecord, {"B", "A", "Z"}},
        {"a name without terminator", unterminated, {"B", "A", "C", "B"}},
        {"data past the directory", pastDirectory, {"B", "A"}},
        {"an unsafe name", oldkvl::oldArchive("KVL1.0", {{"x", "1"}, {"..", "2"}}), {"..", "x"}},
        {"two names that differ in case",
         oldkvl::oldArchive("KVL2.0", {{"Ab", "1"}, {"aB", "2"}}), {"aB", "ab"}},
        {"no directory", oldkvl::oldArchive("KVL1.0", {}), {"A"}},
    };
    // "yes", "no" or "error", and the file's bytes.
    QStringList seen;
    // The lambda turns a call into "yes", "no" or "error" (for vb::Error), then a colon and the
    // output's bytes, or "-" when no file was made.
    auto outcome = [this](const std::function<bool()> &extract, const QString &out) {
        QString answer;
        try {
            answer = extract() ? "yes" : "no";
        } catch (const vb::Error &) {
            answer = "error";
        }
        return answer + ":" + QString::fromLatin1(QFile(out).exists() ? readFile(out) : "-");
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = oldFile(c.bytes, QString(c.what) + ".Kvl");
        // One extractor serves every name of a case, so whatever it keeps between calls must not
        // change any answer.
        OldEntryExtractor extractor(conv, state, window, archive);
        QStringList single, walked;
        for (int k = 0; k < c.names.size(); ++k) {
            const auto name = kvlsupport::EntryName::fromStored(c.names[k]);
            // Every name gets its own output per road, indexed by k, so a repeated name never
            // meets its own earlier file.
            const QString one = path(QString("%1/single/%2").arg(c.what).arg(k));
            const QString all = path(QString("%1/walked/%2").arg(c.what).arg(k));
            QDir().mkpath(QFileInfo(one).path());
            QDir().mkpath(QFileInfo(all).path());
            single << outcome([&] {
                return ExtractOldEntry(conv, state, window, archive, name, one);
            }, one);
            walked << outcome([&] { return extractor.extract(name, all); }, all);
        }
        // The answers are compared as joined text, which shows the whole sequence when they
        // differ.
        EXPECT_EQ(walked.join(", ").toStdString(), single.join(", ").toStdString());
        // The one-call answers are pooled to check, after the loop, that the table reaches yes, no
        // and error.
        seen << single;
    }
    // The table reaches every kind of answer.
    for (const char *answer : {"yes:", "no:", "error:"})
        EXPECT_FALSE(seen.filter(answer).isEmpty()) << answer;
}

// Neither road of the converter's extractor writes over a destination that holds data, at the
// extractor's first call or a later one; an empty file there is replaced.
TEST_F(ConversionRoadsTest, NeitherRoadWritesOverADestinationThatHoldsData)
{
    const QString archive =
        oldFile(oldkvl::oldArchive("KVL1.0", {{"A", "new a"}, {"B", "new b"}}), "kept.Kvl");
    // One extractor serves the whole test. In the walked pass its first call meets a destination
    // already holding data.
    OldEntryExtractor extractor(conv, state, window, archive);
    for (const bool walked : {false, true}) {
        const QString folder = walked ? "walked/" : "single/";
        for (const QByteArray name : {"A", "B"}) {
            SCOPED_TRACE(folder.toStdString() + name.toStdString());
            const auto extract = [&](const QString &out) {
                return walked ? extractor.extract(kvlsupport::EntryName::fromStored(name), out)
                              : ExtractOldEntry(conv, state, window, archive,
                                                kvlsupport::EntryName::fromStored(name), out);
            };
            // "mine" must survive the call that answers false. The empty file is replaced with
            // "new a" or "new b".
            const QString full = writeFile(folder + "full-" + name, "mine");
            const QString empty = writeFile(folder + "empty-" + name, "");
            EXPECT_FALSE(extract(full));
            EXPECT_EQ(readFile(full), "mine");
            EXPECT_TRUE(extract(empty));
            EXPECT_EQ(readFile(empty), "new " + name.toLower());
        }
        // Afterwards the folder holds exactly the four prepared files: no scratch, hidden or
        // system file is left.
        EXPECT_EQ(QDir(path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot),
                  (QStringList{"empty-A", "empty-B", "full-A", "full-B"}));
    }
}

}  // namespace

namespace {

TEST_F(ModConvertArchTest, ReplacingPutsACompleteCopyInPlaceOrNothing)
{
    // 2,500,000 bytes, enough to need several writes, so that the failures at the first, second or
    // third write each strike a different point.
    const QByteArray next = kvltest::noiseBytes(2500000, 3);
    const QString source = writeFile("work/new.con", next);
    const QString target = writeFile("there/old.Kvl", "old bytes");
    ::chmod(QFile::encodeName(target).constData(), 0640);
    for (const int failingWrite : {1, 2, 3}) {
        SCOPED_TRACE(failingWrite);
        // The injected failure is set just for this call and reset right after, so it cannot reach
        // the next steps.
        vb::faults::failNthWrite(failingWrite);
        EXPECT_THROW(ReplaceWithCopy(source, target), vb::Error);
        vb::faults::reset();
        // After each failure the target still holds its old bytes, and the folder holds no copy
        // beside it.
        EXPECT_EQ(readFile(target), "old bytes");
        EXPECT_EQ(filesIn(path("there")), QStringList{"old.Kvl"});
    }
    ReplaceWithCopy(source, target);
    EXPECT_EQ(readFile(target), next);
    EXPECT_EQ(filesIn(path("there")), QStringList{"old.Kvl"});
    // The mask keeps every Qt permission flag, and the result must equal owner and user read/write
    // plus group read, which is the 0640 set above.
    EXPECT_EQ(QFileInfo(target).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                  | QFile::ReadGroup);
}

}  // namespace
