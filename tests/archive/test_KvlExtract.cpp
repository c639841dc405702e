#include "FlushOrder.h"
#include "FullTmpfs.h"
#include "KvlTestSupport.h"
#include "NoUnnamedFiles.h"

#include "archive/ArchiveSession.h"
#include "archive/KvlCopy.h"
#include "platform/fs/FdIo.h"
#include "archive/KvlExtract.h"
#include "archive/KvlJournal.h"
#include "archive/KvlOpen.h"
#include "archive/KvlWriteAhead.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstring>
#include <fcntl.h>
#include <functional>

#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using kvl::ArchiveKind;
using namespace kvltest;

namespace {

class KvlExtractTest : public EngineTest {
protected:
    QString archiveWith(ArchiveKind kind, const QString &name, const QByteArray &data,
                        const QString &archiveName = "a.Kvl")
    {
        const QString archive = newArchive(kind, archiveName);
        const QString file = writeFile("in/" + archiveName + "/" + name, data);
        EXPECT_TRUE(KvlAdd(state, window, archive, file, name));
        return archive;
    }
    bool extract(const QString &archive, const kvlsupport::EntryName &name,
                 const QString &destination)
    {
        return KvlExtract(state, window, archive, name, destination);
    }
    QStringList tempFiles() const { return QDir(state.TempFolder).entryList(QDir::Files); }
    // A compressed archive whose one entry "c.txt" has a damaged stream: zlib gives a status
    // other than 0. Empty when it could not be made.
    QString damagedCompressedArchive()
    {
        const QString compressed =
            archiveWith(ArchiveKind::Compressed, "c.txt", textBytes(50000), "c.Kvl");
        QFile f(compressed);
        if (!f.open(QIODevice::ReadWrite) || !f.seek(10 + 4 + 20))
            return QString();
        f.write(QByteArray(40, '\x55'));
        return compressed;
    }
};

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// A plain archive with one record of the given fields over a 20-byte data block.
QByteArray hostileArchive(qint32 dataPosition, qint32 storedSize, qint32 directoryPosition = 31)
{
    QByteArray a = kvl::EncodeHeader(ArchiveKind::Plain, directoryPosition);
    a += QByteArray(20, 'd');
    kvl::EntryRecord r{dataPosition, storedSize, "x.txt", "1/1/2001 0:0:0", "20", "now"};
    a += kvl::EncodeEntryRecord(r);
    return a;
}

}  // namespace

TEST_F(KvlExtractTest, PiecesAndSlices)
{
    const struct {
        ArchiveKind kind;
        qint64 size;
        int parts;
        int progressMax;
        std::vector<int> values;
    } cases[] = {
        {ArchiveKind::Plain, 100000, 1, -1, {}},
        {ArchiveKind::Plain, 100001, 1, 100001, {100001}},
        {ArchiveKind::Plain, 1999999, 2, 1999999, {0, 1999999}},
        {ArchiveKind::Plain, 2000001, 3, 2000001, {0, 1000000, 2000001}},
        {ArchiveKind::Swap, 100000, 1, -1, {}},
        {ArchiveKind::Swap, 150001, 101, -1, {}},   // 100 slices of 1,500 and one byte
        {ArchiveKind::Swap, 1000099, 100, -1, {}},  // slices of 10,001; the last 10,000
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray data = noiseBytes(c.size, ++n);
        const QString archive = archiveWith(c.kind, "e.bin", data, QString("p%1.Kvl").arg(n));
        const QString out = path(QString("out/%1.bin").arg(n));
        window.progressValues.clear();
        window.progressMax = -1;
        vb::faults::reset();
        ASSERT_TRUE(extract(archive, "e.bin", out));
        EXPECT_EQ(vb::faults::writesSeen(), c.parts);
        EXPECT_EQ(window.progressMax, c.progressMax);
        EXPECT_EQ(window.progressValues, c.values);
        EXPECT_EQ(readAll(out), data);
        EXPECT_EQ(window.stepText, "Extracting e.bin");
    }
}

TEST_F(KvlExtractTest, Destinations)
{
    const QString archive = archiveWith(ArchiveKind::Compressed, "c.txt", textBytes(3000));
    const QString full = writeFile("out/full.txt", "keep me");
    EXPECT_FALSE(extract(archive, "c.txt", full));
    EXPECT_EQ(readAll(full), QByteArray("keep me"));

    const QString empty = writeFile("out/empty.txt", "");
    ASSERT_TRUE(extract(archive, "c.txt", empty));
    EXPECT_EQ(readAll(empty), textBytes(3000));

    EXPECT_FALSE(extract(archive, "", path("out/none")));
    EXPECT_FALSE(extract(archive, "missing.txt", path("out/none")));
    EXPECT_FALSE(QFileInfo::exists(path("out/none")));
    EXPECT_EQ(state.CryptDirection, -1);
}

TEST_F(KvlExtractTest, DecryptionCopyIsMadeAfreshAndRemoved)
{
    EXPECT_EQ(DecryptionCopyPath("/t/"), "/t/INF~KVL10.tmp");
    EXPECT_EQ(DecryptionCopyPath("/t"), "/t/INF~KVL10.tmp");
    EXPECT_EQ(DecryptionCopyPath("C:\\t\\"), "C:\\t\\INF~KVL10.tmp");

    const QByteArray data = noiseBytes(250000, 9);
    const QString archive = archiveWith(ArchiveKind::Encrypted, "s.bin", data);
    const QString copy = DecryptionCopyPath(state.TempFolder);

    ASSERT_TRUE(extract(archive, "s.bin", path("out/1.bin")));
    EXPECT_EQ(readAll(path("out/1.bin")), data);
    EXPECT_TRUE(tempFiles().isEmpty());

    // A stale copy and a symbolic link in its place are both replaced, never written through.
    QFile stale(copy);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    ASSERT_TRUE(extract(archive, "s.bin", path("out/2.bin")));
    EXPECT_FALSE(QFileInfo::exists(copy));

    const QString victim = writeFile("victim.txt", "victim");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(copy).constData()), 0);
    ASSERT_TRUE(extract(archive, "s.bin", path("out/3.bin")));
    EXPECT_EQ(readAll(victim), QByteArray("victim"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(readAll(path("out/3.bin")), data);
}

TEST_F(KvlExtractTest, AFailedExtractionLeavesNothingBehind)
{
    // A compressed block whose stream is damaged: zlib gives a status other than 0.
    const QString compressed = damagedCompressedArchive();
    ASSERT_FALSE(compressed.isEmpty());
    EXPECT_FALSE(extract(compressed, "c.txt", path("out/c.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("out/c.txt")));

    // A cipher failure: an empty archive key.
    const QString encrypted = archiveWith(ArchiveKind::Encrypted, "e.txt", "secret", "e.Kvl");
    writeFile("home/.config/hoxley/archive-key", "");
    EXPECT_FALSE(extract(encrypted, "e.txt", path("out/e.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("out/e.txt")));
    EXPECT_TRUE(tempFiles().isEmpty());
    QFile::remove(path("home/.config/hoxley/archive-key"));

    // A read that fails half-way through the copy.
    const QString plain = archiveWith(ArchiveKind::Plain, "p.bin", noiseBytes(2500000), "p.Kvl");
    vb::faults::failNthRead(2);
    EXPECT_FALSE(extract(plain, "p.bin", path("out/p.bin")));
    EXPECT_FALSE(QFileInfo::exists(path("out/p.bin")));
}

// Records that point into the header or the directory, past the end, or nowhere: False, no
// destination, no crash.
TEST_F(KvlExtractTest, HostileArchives)
{
    const struct {
        const char *what;
        QByteArray archive;
    } cases[] = {
        {"sound record", hostileArchive(11, 20)},
        {"data in the header", hostileArchive(5, 10)},
        {"data at the header's last byte", hostileArchive(10, 10)},
        {"data into the directory", hostileArchive(11, 21)},
        {"data past the end", hostileArchive(1000, 20)},
        {"negative position", hostileArchive(-100, 20)},
        {"negative size", hostileArchive(11, -5)},
        {"huge size", hostileArchive(11, 0x7fffffff)},
        {"huge position", hostileArchive(0x7ffffff0, 0x7ffffff0)},
        {"DirectoryPosition 5", hostileArchive(11, 20, 5)},
        {"DirectoryPosition past the end", hostileArchive(11, 20, 5000)},
        {"name without terminator", kvl::EncodeHeader(ArchiveKind::Plain, 11) + "\x0b\0\0\0"
                                        "\x01\0\0\0" + QByteArray(300, 'n')},
        {"header only", QByteArray("KVL5.0\0\0", 8)},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString archive = writeFile(QString("h%1.Kvl").arg(++n), c.archive);
        const QString out = path(QString("out/h%1").arg(n));
        const bool sound = n == 1;
        EXPECT_EQ(extract(archive, "x.txt", out), sound) << c.what;
        EXPECT_EQ(QFileInfo::exists(out), sound) << c.what;
        EXPECT_EQ(readAll(archive), c.archive) << c.what;
    }
    EXPECT_EQ(readAll(path("out/h1")), QByteArray(20, 'd'));
}

// Names as earlier releases stored them (Windows-1252) beside names in UTF-8: each lists with
// its own text and bytes, and a row's bytes extract its own entry, never another one that
// shows the same text.
TEST_F(KvlExtractTest, StoredNamesListAndExtractAsTheirOwnEntries)
{
    const struct {
        QByteArray stored;
        QString shown;
    } names[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xe9.txt", "café.txt"},      // Windows-1252
        {"caf\xc3\xa9.txt", "café.txt"},  // UTF-8: the same text, another entry
        {"caf\xe8.txt", "cafè.txt"},      // one accent away from the first
        {"\x80\x81\x8d\x8f\x90\x9d\x9f.txt",  // the undefined bytes stand for themselves
         QString::fromUtf16(u"\u20ac\u0081\u008d\u008f\u0090\u009d\u0178.txt")},
        {"\xc3\xa9\xe9.txt", "Ã©é.txt"},  // not UTF-8 as a whole
        {"end\xc3", "endÃ"},              // a sequence cut off
        {"\xc0\xaf.txt", "À¯.txt"},       // an overlong "/" is no "/"
        {"\xef\xbb\xbf" "bom", QChar(0xfeff) + QString("bom")},  // the mark is part of it
        {"Readme.txt", "Readme.txt"},
        {"R\xc9SUM\xc9.txt", "RÉSUMÉ.txt"},
    };
    QList<QByteArray> stored;
    for (const auto &n : names)
        stored << n.stored;
    const QString archive = writeFile("names.Kvl", storedArchive(stored, "7 d\xe9" "c. 2001"));
    ASSERT_TRUE(KvlOpen(state, window, archive));
    ASSERT_EQ(window.rows.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        const ListEntryRow &row = window.rows[i];
        SCOPED_TRACE(names[i].shown.toStdString());
        EXPECT_EQ(row.name, names[i].shown);
        EXPECT_EQ(row.storedName, names[i].stored);
        EXPECT_EQ(row.added, "7 déc. 2001");
        const QString out = path(QString("out/%1").arg(i));
        ASSERT_TRUE(extract(archive, kvlsupport::EntryName::fromStored(row.storedName), out));
        EXPECT_EQ(readAll(out), "data of " + names[i].stored);
        EXPECT_EQ(window.stepText, "Extracting " + names[i].shown);
    }

    // A typed name is looked up as UTF-8; stored and typed names both follow the case rule.
    const struct {
        kvlsupport::EntryName name;
        QByteArray entry;
    } lookups[] = {
        {"readme.TXT", "Readme.txt"},
        {"CAFÉ.TXT", "caf\xc3\xa9.txt"},
        {kvlsupport::EntryName::fromStored("r\xe9sum\xe9.TXT"), "R\xc9SUM\xc9.txt"},
    };
    for (const auto &l : lookups) {
        const QString out = path("out/" + l.name.text());
        ASSERT_TRUE(extract(archive, l.name, out)) << l.name.text().toStdString();
        EXPECT_EQ(readAll(out), "data of " + l.entry);
    }
    EXPECT_FALSE(extract(archive, "résumé.txt", path("out/none")));
    EXPECT_FALSE(QFileInfo::exists(path("out/none")));

    // The key of a record's bytes, made without the name, is the name's key; ASCII only lowers
    // A-Z (the letters' neighbours "@[`{" stay).
    for (const auto &n : names) {
        const auto name = kvlsupport::EntryName::fromStored(n.stored);
        EXPECT_EQ(kvlsupport::EntryName::lookupKeyOf(n.stored), name.lookupKey());
        EXPECT_EQ(name.lookupKey().mid(1), n.shown.toLower());
    }
    EXPECT_EQ(kvlsupport::EntryName::lookupKeyOf("@AZ[`az{\x01~"), "u@az[`az{\x01~");
    EXPECT_EQ(kvlsupport::EntryName::fromStored("R\xc9SUM\xc9").lookupKey(), "wr\u00e9sum\u00e9");
}

TEST_F(KvlExtractTest, NamesThatWouldLeaveTheFolder)
{
    // The add refuses them; an archive from elsewhere may hold them.
    const QList<QByteArray> hostile = {"..", "../evil.txt", "sub/x.txt", "a\\b.txt", "."};
    const QString archive = writeFile("bad.Kvl", storedArchive(hostile));
    const QString folder = path("dest/inner");
    QDir().mkpath(folder);
    for (const QByteArray &name : hostile) {
        SCOPED_TRACE(name.toStdString());
        const auto entry = kvlsupport::EntryName::fromStored(name);
        EXPECT_FALSE(extract(archive, entry, folder + "/" + entry.text()));
        EXPECT_FALSE(extract(archive, entry, folder + "\\" + entry.text()));
    }
    EXPECT_FALSE(QFileInfo::exists(path("dest/evil.txt")));
    EXPECT_TRUE(QDir(path("dest")).entryList(QDir::Files).isEmpty());
    // A destination that was not built from the name is fine.
    ASSERT_TRUE(extract(archive, "../evil.txt", path("dest/chosen.txt")));
    EXPECT_EQ(readAll(path("dest/chosen.txt")), QByteArray("data of ../evil.txt"));
}

// An add that did not finish is rolled back by the next add or extraction.
TEST_F(KvlExtractTest, UnfinishedAddsAreRolledBack)
{
    const QString archive = archiveWith(ArchiveKind::Plain, "old.txt", "old entry");
    const QByteArray before = readAll(archive);
    const qint64 dirOffset = int32At(before, 6) - 1;
    auto interruptedAdd = [&] {
        kvljournal::write(archive, before.size(), before.left(10), dirOffset,
                          before.mid(dirOffset));
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(dirOffset);
        f.write(noiseBytes(5000));  // new data over the old directory, no directory yet
        f.seek(6);
        f.write("\x7f\x13\0\0", 4);
    };

    interruptedAdd();
    ASSERT_TRUE(extract(archive, "old.txt", path("out/1.txt")));
    EXPECT_EQ(readAll(path("out/1.txt")), QByteArray("old entry"));
    EXPECT_EQ(readAll(archive), before);
    EXPECT_FALSE(QFileInfo::exists(kvljournal::journalPath(archive)));

    interruptedAdd();
    ASSERT_TRUE(KvlAdd(state, window, archive, writeFile("in/new.txt", "new"), "new.txt"));
    EXPECT_EQ(readAll(archive).mid(10, dirOffset - 10), before.mid(10, dirOffset - 10));
    ASSERT_TRUE(KvlOpen(state, window, archive));
    ASSERT_EQ(window.rows.size(), 2u);
    EXPECT_EQ(window.rows[1].name, "new.txt");
}

TEST_F(KvlExtractTest, OnlyATornJournalOfOursIsDiscarded)
{
    const QString archive = archiveWith(ArchiveKind::Plain, "old.txt", "old entry");
    const QByteArray before = readAll(archive);
    const QString journal = kvljournal::journalPath(archive);

    // Torn while it was written: the archive was never touched.
    kvljournal::write(archive, before.size(), before.left(10), 10, before.mid(10));
    ASSERT_TRUE(QFile::resize(journal, QFileInfo(journal).size() - 3));
    EXPECT_EQ(kvljournal::recover(archive), kvljournal::Recovery::Discarded);
    EXPECT_EQ(readAll(archive), before);
    EXPECT_EQ(kvljournal::recover(archive), kvljournal::Recovery::NoJournal);

    // Written for a longer file than this one: not what an add of it leaves, so it stays.
    kvljournal::write(archive, before.size() + 100, before.left(10), 10,
                      before.mid(10) + QByteArray(100, 'z'));
    const QByteArray foreign = readAll(journal);
    EXPECT_EQ(kvljournal::recover(archive), kvljournal::Recovery::LeftAlone);
    ASSERT_TRUE(extract(archive, "old.txt", path("out/old.txt")));
    EXPECT_EQ(readAll(archive), before);
    EXPECT_EQ(readAll(journal), foreign);
}

// A link in the destination's place is replaced, never followed: nothing outside the folder is
// made or changed, for every kind of archive. A link to a file that holds data is a
// destination that holds data: False, as for any such file.
TEST_F(KvlExtractTest, ALinkInTheDestinationsPlaceIsNeverWrittenThrough)
{
    const QString outside = path("outside/");
    const struct {
        const char *what;
        const char *target;  // in `outside`
        QByteArray targetBytes;  // null: the target does not exist
        bool extracted;
    } links[] = {
        {"dangling link", "new.txt", QByteArray(), true},
        {"link to an empty file", "empty.txt", QByteArray(""), true},
        {"link to a file with data", "full.txt", QByteArray("keep me"), false},
    };
    const QByteArray data = textBytes(150001);
    int n = 0;
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Compressed,
                             ArchiveKind::Encrypted, ArchiveKind::Swap}) {
        const QString archive =
            archiveWith(kind, "e.txt", data, QString("k%1.Kvl").arg(int(kind)));
        for (const auto &l : links) {
            SCOPED_TRACE(std::string(l.what) + ", kind " + std::to_string(int(kind)));
            const QString folder = path(QString("out%1/").arg(++n));
            QDir().mkpath(folder);
            QDir(outside).removeRecursively();
            QDir().mkpath(outside);
            const QString target = outside + l.target;
            if (!l.targetBytes.isNull())
                writeFile(QString("outside/") + l.target, l.targetBytes);
            const QString destination = folder + "e.txt";
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                QFile::encodeName(destination).constData()), 0);

            EXPECT_EQ(extract(archive, "e.txt", destination), l.extracted);
            EXPECT_EQ(QDir(outside).entryList(QDir::Files),
                      l.targetBytes.isNull() ? QStringList() : QStringList{l.target});
            EXPECT_EQ(readAll(target), l.targetBytes);
            EXPECT_EQ(QFileInfo(destination).isSymLink(), !l.extracted);
            if (l.extracted) {
                EXPECT_TRUE(readAll(destination) == data);
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList{"e.txt"});
        }
    }
}

// The entry is written under a name of its own and takes the destination's place when whole:
// a failure leaves the file that was there as it was, and nothing else. The new file has the
// mode a new file gets.
TEST_F(KvlExtractTest, AFailureLeavesTheOldFileAndNoPartFile)
{
    const QString compressed = damagedCompressedArchive();
    ASSERT_FALSE(compressed.isEmpty());
    const QString plain = archiveWith(ArchiveKind::Plain, "p.bin", noiseBytes(2500000), "p.Kvl");
    const QString old = writeFile("out/old.txt", "");
    ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::ReadOwner));
    EXPECT_FALSE(extract(compressed, "c.txt", old));
    vb::faults::failNthRead(2);
    EXPECT_FALSE(extract(plain, "p.bin", old));
    EXPECT_EQ(modeOf(old), 0400);
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});

    const mode_t umask = ::umask(027);
    vb::faults::reset();
    EXPECT_TRUE(extract(plain, "p.bin", old));
    ::umask(umask);
    EXPECT_EQ(modeOf(old), 0640);
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
}

// The commands' extraction replaces a file that holds data where Kill would have deleted it,
// but only once the entry is complete: a file that must stay, or a failure, leaves the old one
// byte for byte and nothing beside it. A failure of the destination's own file gives its
// system reason.
TEST_F(KvlExtractTest, ReplacingAnOlderFile)
{
    const QByteArray data = noiseBytes(250000, 5);
    const QString archive = archiveWith(ArchiveKind::Compressed, "e.bin", data);
    const QByteArray old = "an older file";
    const struct {
        const char *what;
        std::function<void(const QString &)> plant;  // puts what is there before
        bool replaced;
        QString failure;
    } cases[] = {
        {"a file", [&](const QString &d) { writeFile(d, old); }, true, ""},
        {"a read-only file",
         [&](const QString &d) {
             writeFile(d, old);
             QFile::setPermissions(path(d), QFileDevice::ReadOwner);
         },
         false, ""},
        {"a link to a file",
         [&](const QString &d) {
             QFile::link(writeFile("outside/kept", old), path(d));
         },
         true, ""},
        {"a folder", [&](const QString &d) { QDir().mkpath(path(d + "/inner")); }, false,
         "Is a directory"},
        {"a full disk",
         [&](const QString &d) {
             writeFile(d, old);
             vb::faults::failNthWrite(1);
         },
         false, "Disk full"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QString("r%1/").arg(++n);
        const QString destination = path(folder) + "e.bin";
        c.plant(folder + "e.bin");
        const QByteArray before = readAll(destination);
        ArchiveSession session(state, window);
        EXPECT_EQ(session.extract(archive, "e.bin", destination), c.replaced);
        vb::faults::reset();
        EXPECT_EQ(state.ExtractFailure, c.failure);
        EXPECT_TRUE(readAll(destination) == (c.replaced ? data : before));
        EXPECT_EQ(QDir(path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot),
                  QStringList{"e.bin"});
    }
    EXPECT_EQ(readAll(path("outside/kept")), old);
}

// A batch finds each entry as one extraction after another does (the first record of a name
// under the case rule, its own bytes for a stored name, nothing after a damaged record), with
// the same files, the same step texts and messages in the same order and the same results. The
// archive's kind is shown once, as it cannot change under the batch's lock.
TEST_F(KvlExtractTest, ABatchGivesWhatOneExtractionAfterAnotherGives)
{
    const QByteArray damaged = QByteArray("\x0b\0\0\0\x01\0\0\0", 8) + QByteArray(300, 'n');
    const QString archive = writeFile(
        "batch.Kvl", storedArchive({"Readme.txt", "README.TXT", "b.bin", "caf\xe9", "z"})
                         + damaged);
    const QList<kvlsupport::EntryName> names = {
        "readme.TXT", "README.TXT", "b.bin", "missing", "",
        kvlsupport::EntryName::fromStored("caf\xe9"), "café", "B.BIN", "z", "Z", "../b.bin",
    };
    auto run = [&](const QString &folder, bool batched) {
        FakeArchiveWindow win(&state);
        KvlExtractBatch batch(state, win, archive);
        QList<bool> results;
        int i = 0;
        for (const auto &name : names) {
            const QString destination = path(folder + QString::number(i++));
            results << (batched ? batch.extract(name, destination)
                                : KvlExtract(state, win, archive, name, destination));
        }
        // A destination that now holds data is refused, as before.
        results << (batched ? batch.extract("b.bin", path(folder + "2"))
                            : KvlExtract(state, win, archive, "b.bin", path(folder + "2")));
        QStringList texts;
        for (const QString &call : win.calls) {
            if (call.startsWith("Step(") || call.startsWith("ShowMessage("))
                texts << call;
        }
        return std::tuple{results, texts, win.busyPicture, win.compressPicList};
    };
    QDir().mkpath(path("one"));
    QDir().mkpath(path("batch"));
    const auto single = run("one/", false);
    const auto batched = run("batch/", true);
    EXPECT_TRUE(batched == single);
    EXPECT_EQ(std::get<0>(single), (QList<bool>{true, true, true, false, false, true, false,
                                                true, true, true, false, false}));
    QStringList steps;
    for (const char *name : {"readme.TXT", "README.TXT", "b.bin", "café", "B.BIN", "z", "Z"})
        steps << QString("Step(Extracting %1)").arg(name);
    EXPECT_EQ(std::get<1>(single), steps);
    QStringList files = QDir(path("one")).entryList(QDir::Files);
    EXPECT_EQ(QDir(path("batch")).entryList(QDir::Files), files);
    for (const QString &f : files)
        EXPECT_EQ(readAll(path("batch/" + f)), readAll(path("one/" + f))) << f.toStdString();
    EXPECT_EQ(readAll(path("one/1")), QByteArray("data of Readme.txt"));
    EXPECT_EQ(readAll(path("one/5")), QByteArray("data of caf\xe9"));
}

// Later in a batch, a small entry of a plain or swapped archive learns whether its destination
// must stay only when its new file finds the name taken: it ends as a single extraction ends,
// with the same result, failure text, step texts and files, for extract and replace alike.
TEST_F(KvlExtractTest, ALaterExtractionInABatchMeetsWhatIsThereAsTheFirstDoes)
{
    const QByteArray old = "an older file";
    const struct {
        const char *what;
        std::function<void(const QString &)> plant;  // puts what is there before
    } cases[] = {
        {"nothing", [](const QString &) {}},
        {"an empty file", [&](const QString &d) { writeFile(d, ""); }},
        {"a file", [&](const QString &d) { writeFile(d, old); }},
        {"a read-only file",
         [&](const QString &d) {
             writeFile(d, old);
             QFile::setPermissions(path(d), QFileDevice::ReadOwner);
         }},
        {"a folder", [&](const QString &d) { QDir().mkpath(path(d + "/inner")); }},
        {"a file, on a full disk",
         [&](const QString &d) {
             writeFile(d, old);
             vb::faults::failNthWrite(1);
         }},
    };
    int n = 0;
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Swap}) {
        const QString archive = archiveWith(kind, "e.bin", "new bytes",
                                            QString("later%1.Kvl").arg(int(kind)));
        for (const auto &c : cases) {
            for (bool replacing : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (replacing ? ", replacing" : "")
                             + ", kind " + std::to_string(int(kind)));
                // How it ends: the result, the failure text, the step texts, the files.
                auto run = [&](bool later) {
                    const QString folder = QString("later%1/").arg(++n);
                    QDir().mkpath(path(folder));
                    FakeArchiveWindow win(&state);
                    KvlExtractBatch batch(state, win, archive);
                    if (later)
                        EXPECT_TRUE(batch.extract("e.bin", path(folder + "first")));
                    c.plant(folder + "e.bin");
                    const QString destination = path(folder + "e.bin");
                    const bool result = replacing ? batch.replace("e.bin", destination)
                                                  : batch.extract("e.bin", destination);
                    vb::faults::reset();
                    QStringList steps;
                    for (const QString &call : win.calls) {
                        if (call.startsWith("Step("))
                            steps << call;
                    }
                    QDir(path(folder)).remove("first");
                    return std::tuple{result, state.ExtractFailure, steps,
                                      readAll(destination),
                                      QDir(path(folder)).entryList(
                                          QDir::AllEntries | QDir::Hidden | QDir::System
                                          | QDir::NoDotAndDotDot)};
                };
                const auto first = run(false);
                const auto later = run(true);
                EXPECT_EQ(std::get<0>(later), std::get<0>(first));
                EXPECT_EQ(std::get<1>(later), std::get<1>(first));
                EXPECT_EQ(std::get<3>(later), std::get<3>(first));
                EXPECT_EQ(std::get<4>(later), std::get<4>(first));
                // The later run also stepped through "first".
                QStringList laterSteps = std::get<2>(later);
                ASSERT_FALSE(laterSteps.isEmpty());
                laterSteps.removeFirst();
                EXPECT_EQ(laterSteps, std::get<2>(first));
            }
        }
    }
}

// A batch's window over its archive answers every read as the file does (fewer bytes only at
// its end), and it is read only while it pays: after windows that serve few reads, reads go to
// the file. A window's bytes are those of its read, so a change of the file afterwards shows
// only once reads go to the file.
TEST_F(KvlExtractTest, SmallReadsFromAWindowAnswerAsTheFileDoes)
{
    QByteArray bytes(700 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) >> 3);
    const QString file = writeFile("data.bin", bytes);
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    const auto fileRead = [&](qint64 at, qint64 n) {
        QByteArray got(n, '\0');
        got.resize(std::max<qint64>(fs::readUpToAt(fd, got.data(), n, at), 0));
        return got;
    };
    kvlcopy::ReadWindow window;
    const auto windowRead = [&](qint64 at, qint64 n) {
        QByteArray got(n, '\0');
        const qint64 k = window.read(fd, at, got.data(), n);
        EXPECT_GE(k, 0);
        got.resize(std::max<qint64>(k, 0));
        return got;
    };
    const qint64 size = bytes.size();
    const struct {
        qint64 at, n;
    } reads[] = {
        {10, 1}, {11, 4096}, {5000, 3}, {10, 1},  // a window from 10, which pays
        {20, 8}, {30, 8}, {40, 8}, {50, 8},
        {size - 2, 1}, {size - 2, 10}, {size, 1},  // one that holds the end of the file
        {size + 50, 1},                            // past it
        {262154, 1}, {262150, 100},                // before a window, across the first one's end
        {100000, 5000}, {0, 0}, {size - 4096, 4096}, {1, 1},  // from the file
    };
    for (const auto &r : reads)
        EXPECT_EQ(windowRead(r.at, r.n), fileRead(r.at, r.n)) << r.at << " " << r.n;

    // A fresh window over the file, which then changes.
    kvlcopy::ReadWindow fresh;
    char c = 0;
    ASSERT_EQ(fresh.read(fd, 0, &c, 1), 1);
    ASSERT_EQ(::pwrite(fd, "ZZ", 2, 100), 2);
    ASSERT_EQ(fresh.read(fd, 100, &c, 1), 1);
    EXPECT_EQ(c, bytes[100]);  // from the window
    // Windows that serve one read each do not pay: after a few, reads go to the file.
    for (const qint64 at : {300000, 600000, 100})
        ASSERT_EQ(fresh.read(fd, at, &c, 1), 1);
    EXPECT_EQ(c, 'Z');
    ::close(fd);
}

namespace {

// The files this process holds open that have no name (written ahead) in the folder.
int namelessFilesOpenIn(const QString &folder)
{
    int n = 0;
    const QByteArray prefix = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + "/#";
    for (const QString &fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System)) {
        char target[4096];
        const ssize_t k = ::readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(),
                                     target, sizeof target);
        const QByteArray t(target, k > 0 ? k : 0);
        if (t.startsWith(prefix) && t.endsWith(" (deleted)"))
            ++n;
    }
    return n;
}

// A batch's plan: each of the names into the folder (its path ending with "/"), in order.
KvlExtractBatch::Upcoming eachInto(const QStringList &names, const QString &folder)
{
    return [names, folder](qsizetype k, kvlsupport::EntryName &name, QString &destination) {
        if (k >= names.size())
            return false;
        name = names[k];
        destination = folder + names[k];
        return true;
    };
}

}  // namespace

// Told which extractions come, a batch writes the small entries ahead; each extraction still
// gives what it gives untold (result, failure text, step text, files), also where the n-th read
// or write fails, where the caller leaves the plan (skips a row, makes a call it did not plan)
// and where one destination is planned twice. Nothing written ahead outlives the batch.
TEST_F(KvlExtractTest, ABatchToldWhatComesGivesWhatItGivesUntold)
{
    const QList<std::pair<QString, QByteArray>> entries = {
        {"a.txt", "first"},       {"b.bin", noiseBytes(70000, 1)}, {"c.txt", textBytes(3000)},
        {"d.txt", "x"},           {"e.bin", noiseBytes(65536, 2)}, {"f.txt", "last"},
    };
    // The plan: every row into the folder, "a.txt" twice; the caller skips "d.txt" and puts an
    // unplanned extraction after "missing".
    const QStringList plan = {"a.txt", "b.bin", "c.txt", "d.txt", "missing",
                              "e.bin", "f.txt", "a.txt"};
    int runs = 0;
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Swap}) {
        const QString archive = newArchive(kind, QString("told%1.Kvl").arg(int(kind)));
        for (const auto &[name, data] : entries)
            ASSERT_TRUE(KvlAdd(state, window, archive,
                               writeFile(QString("in%1/%2").arg(int(kind)).arg(name), data),
                               name));
        // failing: "" (nothing fails), "read" or "write"; n: which one fails.
        auto run = [&](bool told, const char *failing, int n) {
            const QString folder = path(QString("told%1/").arg(++runs));
            QDir().mkpath(folder);
            writeFile(folder + "c.txt", "an older c");
            writeFile(folder + "e.bin", "a read-only e");
            QFile::setPermissions(folder + "e.bin", QFileDevice::ReadOwner);
            FakeArchiveWindow win(&state);
            QList<std::tuple<bool, QString>> results;
            {
                KvlExtractBatch batch(state, win, archive);
                if (told)
                    batch.expect(eachInto(plan, folder));
                vb::faults::reset();
                if (failing == std::string("read"))
                    vb::faults::failNthRead(n);
                if (failing == std::string("write"))
                    vb::faults::failNthWrite(n);
                for (const QString &name : plan) {
                    if (name == "d.txt")
                        continue;
                    results << std::tuple{batch.replace(name, folder + name),
                                          state.ExtractFailure};
                    if (name == "missing")
                        results << std::tuple{batch.replace("c.txt", folder + "extra"),
                                              state.ExtractFailure};
                    if (told && n == 0 && results.size() == 2
                        && kvlwriteahead::WriteAhead::pays()) {  // past the large one
                        QDeadlineTimer bound(10000);
                        while (namelessFilesOpenIn(folder) == 0 && !bound.hasExpired())
                            QThread::yieldCurrentThread();
                        EXPECT_GT(namelessFilesOpenIn(folder), 0) << "nothing written ahead";
                    }
                }
                vb::faults::failNthRead(0);
                vb::faults::failNthWrite(0);
            }
            EXPECT_EQ(namelessFilesOpenIn(folder), 0);
            QStringList steps;
            for (const QString &call : win.calls) {
                if (call.startsWith("Step("))
                    steps << call;
            }
            QMap<QString, QByteArray> files;
            for (const QString &f : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden
                                                           | QDir::System | QDir::NoDotAndDotDot))
                files[f] = readAll(folder + f);
            return std::tuple{results, steps, files};
        };
        const auto clean = run(true, "", 0);
        EXPECT_EQ(clean, run(false, "", 0));
        // One read and one write of the file layer per written entry: one past the last.
        const int parts = vb::faults::writesSeen() + 1;
        const auto &files = std::get<2>(clean);
        EXPECT_EQ(files.keys(), (QStringList{"a.txt", "b.bin", "c.txt", "e.bin", "extra",
                                             "f.txt"}));
        for (const auto &[name, data] : entries) {
            if (files.contains(name) && name != "e.bin")  // kept where read-only is kept
                EXPECT_EQ(files[name], data) << name.toStdString();
        }
        for (const char *failing : {"read", "write"}) {
            for (int n = 1; n <= parts; ++n) {
                SCOPED_TRACE(std::string(failing) + " " + std::to_string(n) + ", kind "
                             + std::to_string(int(kind)));
                EXPECT_EQ(run(true, failing, n), run(false, failing, n));
            }
        }
    }
}

// On a disk that fills up, the files written ahead take its room in the order their entries
// come: each extraction succeeds, or fails with the system's reason, as it does untold, into an
// empty folder or over older files, with nameless files and without them. Each older file stays
// whole until its new one is complete, and nothing else is left.
TEST_F(KvlExtractTest, ABatchToldWhatComesFillsADiskAsUntold)
{
    hoxtest::alsoWithoutUnnamedFiles();
    const QList<qint64> sizes = {12000, 12000, 12000, 12000, 20000, 2000, 2000, 30000, 1, 9000};
    const QString archive = newArchive(ArchiveKind::Plain, "full.Kvl");
    QStringList names;
    QList<QByteArray> data;
    for (int i = 0; i < sizes.size(); ++i) {
        names << QString("e%1.bin").arg(i);
        data << noiseBytes(sizes[i], i + 1);
        ASSERT_TRUE(KvlAdd(state, window, archive, writeFile("in/" + names.last(), data.last()),
                           names.last()));
    }
    int runs = 0;
    auto run = [&](bool told, bool over) {
        const QString folder = path(QString("disk%1/").arg(++runs));
        const hoxtest::FullTmpfs disk(folder);  // 64 KiB of room
        if (!disk.isMounted())
            return std::tuple{false, QList<std::tuple<bool, QString>>(), QStringList()};
        for (const QString &name : names) {
            if (over)
                writeFile(QString("disk%1/").arg(runs) + name, "older " + name.toUtf8());
        }
        KvlExtractBatch batch(state, window, archive);
        if (told)
            batch.expect(eachInto(names, folder));
        QList<std::tuple<bool, QString>> results;
        for (const QString &name : names)
            results << std::tuple{batch.replace(name, folder + name), state.ExtractFailure};
        QStringList files;
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                             | QDir::System
                                                             | QDir::NoDotAndDotDot))
            files << f.fileName() + " " + QString::number(f.size());
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray now = readAll(folder + names[i]);
            if (std::get<0>(results[i]))
                EXPECT_TRUE(now == data[i]) << names[i].toStdString();
            else
                EXPECT_EQ(now, over ? "older " + names[i].toUtf8() : QByteArray())
                    << names[i].toStdString();
        }
        return std::tuple{true, results, files};
    };
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over ? "over older files" : "into an empty folder");
        const auto told = run(true, over);
        if (!std::get<0>(told))
            GTEST_SKIP() << "mounting a small disk needs root";
        const auto untold = run(false, over);
        EXPECT_EQ(told, untold);
        const auto &results = std::get<1>(untold);
        EXPECT_TRUE(std::get<0>(results.first()));
        EXPECT_FALSE(std::get<0>(results.last()));
        EXPECT_EQ(std::get<1>(results.last()), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        if (over)  // every name holds its older file or its new one, and nothing else is there
            EXPECT_EQ(std::get<2>(untold).size(), names.size());
    }
}

// A file written ahead is taken only by an extraction of the entry it holds: a caller that puts
// another entry of the same size at a planned destination gets that entry's bytes.
TEST_F(KvlExtractTest, AFileWrittenAheadIsTakenOnlyForItsOwnEntry)
{
    if (!kvlwriteahead::WriteAhead::pays())
        GTEST_SKIP() << "one processor: nothing is written ahead";
    const QString archive = writeFile("same.Kvl", storedArchive({"a", "b"}));
    const QString folder = path("same/");
    QDir().mkpath(folder);
    // The plan: "a" into "first", then "a" into "x" and "b" into "y"; the caller swaps the two.
    const QList<std::pair<QByteArray, QString>> plan = {{"a", "first"}, {"a", "x"}, {"b", "y"}};
    KvlExtractBatch batch(state, window, archive);
    batch.expect([&](qsizetype k, kvlsupport::EntryName &name, QString &destination) {
        if (k >= plan.size())
            return false;
        name = kvlsupport::EntryName::fromStored(plan[k].first);
        destination = folder + plan[k].second;
        return true;
    });
    ASSERT_TRUE(batch.replace(kvlsupport::EntryName::fromStored("a"), folder + "first"));
    // "x" and "y" are asked for now; the next extraction waits for its file to be written.
    ASSERT_TRUE(batch.replace(kvlsupport::EntryName::fromStored("b"), folder + "x"));
    ASSERT_TRUE(batch.replace(kvlsupport::EntryName::fromStored("a"), folder + "y"));
    EXPECT_EQ(readAll(folder + "x"), QByteArray("data of b"));
    EXPECT_EQ(readAll(folder + "y"), QByteArray("data of a"));
}

// Writing ahead stops at the first file it cannot write: no later one is written, so on a disk
// that fills up the extractions' own attempts never run beside the thread's. Once finished,
// every file asked for is written.
TEST_F(KvlExtractTest, WritingAheadStopsAtTheFirstFileItCannotWrite)
{
    const QString archive = writeFile("ahead.Kvl", storedArchive({"a", "b", "c"}));
    const int fd = ::open(QFile::encodeName(archive).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const QByteArray good = QFile::encodeName(path("good"));
    QDir().mkpath(path("good"));
    {
        kvlwriteahead::WriteAhead ahead(fd);
        for (int i = 0; i < 3; ++i)
            ahead.ask(good, kvl::HeaderSize, 9);
        ahead.finish();
        EXPECT_EQ(namelessFilesOpenIn(path("good")), 3);
        for (int i = 0; i < 3; ++i) {
            const int written = ahead.take();
            ASSERT_GE(written, 0);
            char bytes[9];
            EXPECT_EQ(::pread(written, bytes, 9, 0), 9);
            EXPECT_EQ(QByteArray(bytes, 9), QByteArray("data of a"));
            ::close(written);
        }
    }
    {
        kvlwriteahead::WriteAhead ahead(fd);
        ahead.ask(QFile::encodeName(path("missing")), kvl::HeaderSize, 9);
        ahead.ask(good, kvl::HeaderSize, 9);
        EXPECT_LT(ahead.take(), 0);
        EXPECT_LT(ahead.take(), 0);
        EXPECT_EQ(namelessFilesOpenIn(path("good")), 0);
    }
    ::close(fd);
}

// A file that replaces another is on disk before it takes the other's place, as strace sees the
// calls: one extraction's (compressed), and those of a batch whose small entries were written
// ahead and put on disk together, with nameless files and without them (where nothing is
// written ahead).
TEST_F(KvlExtractTest, AReplacingFileIsOnDiskBeforeItTakesTheOldOnesPlace)
{
    hoxtest::alsoWithoutUnnamedFiles();
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QString("n%1").arg(i);
    if (const QString traced = hoxtest::tracedFolder(); !traced.isEmpty()) {
        const QString compressed =
            archiveWith(ArchiveKind::Compressed, "c.txt", textBytes(300000), "c.Kvl");
        QList<QByteArray> stored;
        for (const QString &n : names)
            stored << n.toUtf8();
        const QString plain = writeFile("plain.Kvl", storedArchive(stored));
        ArchiveSession session(state, window);
        ASSERT_TRUE(session.extract(compressed, "c.txt", traced + "/c.txt"));
        KvlExtractBatch batch(state, window, plain);
        batch.expect(eachInto(names, traced + "/"));
        for (const QString &n : names)
            ASSERT_TRUE(batch.replace(n, traced + "/" + n));
        return;
    }
    if (!QFileInfo::exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed";
    const QString folder = path("traced");
    QStringList targets = {folder + "/c.txt"};
    writeFile("traced/c.txt", "an older c");
    for (const QString &n : names) {
        targets << folder + "/" + n;
        writeFile("traced/" + n, "older");
    }
    const QByteArray trace = hoxtest::traceThisTest(folder, path("trace.log"));
    EXPECT_EQ(hoxtest::namedBeforeFlushed(trace, targets), QStringList());
    EXPECT_EQ(readAll(folder + "/n39"), QByteArray("data of n39"));
    EXPECT_EQ(readAll(folder + "/c.txt"), textBytes(300000));
    // Files are written ahead, and put on disk together, only where they can be nameless.
    const int flushes = int(trace.count("syncfs(") + trace.count("fsync("));
    if (kvlwriteahead::WriteAhead::pays() && !qEnvironmentVariableIsSet(hoxtest::kNoUnnamedFiles))
        EXPECT_LT(flushes, names.size() / 2) << "a flush per replaced file";
}
