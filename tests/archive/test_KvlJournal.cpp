#include "KvlTestSupport.h"

#include "archive/KvlExtract.h"
#include "archive/KvlJournal.h"
#include "archive/KvlLock.h"
#include "archive/KvlOpen.h"

#include <QFileInfo>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using kvl::ArchiveKind;
using namespace kvltest;

namespace {

constexpr uid_t nobody = 65534;

// What lies at a path, without following a link or opening a FIFO.
struct Found {
    bool exists = false;
    mode_t type = 0;
    uid_t owner = 0;
    QByteArray bytes;  // a regular file's bytes, a link's target

    bool operator==(const Found &) const = default;
};

Found lookAt(const QString &path)
{
    Found f;
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return f;
    f.exists = true;
    f.type = st.st_mode & S_IFMT;
    f.owner = st.st_uid;
    if (S_ISREG(st.st_mode))
        f.bytes = readAll(path);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(name.constData(), target, sizeof target);
        f.bytes = QByteArray(target, int(std::max<ssize_t>(n, 0)));
    }
    return f;
}

class KvlJournalTest : public EngineTest {
protected:
    QString archive, journal;

    void SetUp() override
    {
        EngineTest::SetUp();
        archive = newArchive(ArchiveKind::Plain);
        journal = kvljournal::journalPath(archive);
        for (const char *name : {"one.txt", "two.txt"})
            ASSERT_TRUE(KvlAdd(state, window, archive, writeFile(QString("in/") + name, name),
                               name));
    }

    // A sound journal of ours for `forArchive` that would cut it back to its bare header, as
    // the planted file did: an add to an empty archive, interrupted.
    void cutToHeader(const QString &forArchive)
    {
        const QByteArray header = readAll(forArchive).left(6) + QByteArray(4, '\0');
        kvljournal::write(forArchive, 10, header, 10, {});
    }
    // The journal an add of `forArchive` writes before it touches the archive.
    void journalOfAnAdd(const QString &forArchive)
    {
        const QByteArray bytes = readAll(forArchive);
        const qint64 dirOffset = int32At(bytes, 6) - 1;
        kvljournal::write(forArchive, bytes.size(), bytes.left(10), dirOffset,
                          bytes.mid(dirOffset));
    }
    // Another plain archive, longer than ours, with other entries and the same magic.
    QByteArray otherArchive() const
    {
        return storedArchive({"another one with a much longer name.txt", "and another.txt"});
    }
    void replaceArchive(const QByteArray &bytes, bool inPlace)
    {
        if (inPlace) {
            QFile f(archive);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            return;
        }
        const QString fresh = writeFile("fresh.Kvl", bytes);
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(),
                           QFile::encodeName(archive).constData()), 0);
    }
    void moveJournalTo(const QString &to)
    {
        ASSERT_EQ(::rename(QFile::encodeName(journal).constData(),
                           QFile::encodeName(to).constData()), 0);
    }
};

}  // namespace

// Files named like the archive's journal that are not an unfinished add of it: opening,
// extracting and adding leave the archive byte-identical and the file where and as it was; the
// add is refused, naming the file in the way.
TEST_F(KvlJournalTest, AJournalThatIsNotTheArchivesOwnIsLeftAlone)
{
    const struct {
        const char *what;
        std::function<void()> place;
    } cases[] = {
        {"another user's journal naming this archive",
         [&] {
             cutToHeader(archive);
             ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), nobody, nobody), 0);
         }},
        {"a symbolic link to a journal of ours",
         [&] {
             cutToHeader(archive);
             moveJournalTo(path("elsewhere.journal"));
             ASSERT_EQ(::symlink(QFile::encodeName(path("elsewhere.journal")).constData(),
                                 QFile::encodeName(journal).constData()), 0);
         }},
        {"a dangling symbolic link",
         [&] {
             ASSERT_EQ(::symlink("/nonexistent/x", QFile::encodeName(journal).constData()), 0);
         }},
        {"the user's own file of that name", [&] { writeFile("a.Kvl.journal", "my notes"); }},
        {"a file of our journal's magic", [&] { writeFile("a.Kvl.journal", "HOXJRNL2"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0); }},
        {"a sound journal of another archive",
         [&] {
             const QString other = writeFile("b.Kvl", readAll(archive));
             cutToHeader(other);
             ASSERT_EQ(::rename(QFile::encodeName(other + ".journal").constData(),
                                QFile::encodeName(journal).constData()), 0);
         }},
        {"a journal of this archive when it was longer",
         [&] {
             const QByteArray bytes = readAll(archive);
             const qint64 dirOffset = int32At(bytes, 6) - 1;
             kvljournal::write(archive, bytes.size() + 1, bytes.left(10), dirOffset,
                               bytes.mid(dirOffset) + 'x');
         }},
        {"this archive's journal, the archive since replaced by another file",
         [&] {
             journalOfAnAdd(archive);
             replaceArchive(otherArchive(), false);
         }},
        {"this archive's journal, the archive since overwritten by another",
         [&] {
             journalOfAnAdd(archive);
             replaceArchive(otherArchive(), true);
         }},
    };
    const QByteArray original = readAll(archive);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        replaceArchive(original, true);
        QFile::remove(journal);
        c.place();
        const QByteArray before = readAll(archive);
        const Found placed = lookAt(journal);
        ASSERT_TRUE(placed.exists);
        {
            // What takes the exclusive lock is told the file is in the way, not that all is
            // ready: nothing of the archive's may be kept under that name.
            kvllock::ArchiveLock lock;
            EXPECT_EQ(kvljournal::lockExclusively(lock, archive), kvljournal::Hold::InTheWay);
            EXPECT_TRUE(lock.held());
        }

        window.rows.clear();
        window.messages.clear();
        EXPECT_TRUE(KvlOpen(state, window, archive));
        EXPECT_EQ(window.messages, QStringList());
        ASSERT_FALSE(window.rows.empty());
        const QString out = path("out/entry");
        QFile::remove(out);
        EXPECT_TRUE(KvlExtract(state, window, archive, window.rows[0].name, out));
        EXPECT_FALSE(KvlAdd(state, window, archive, path("in/one.txt"), "one.txt"));
        EXPECT_EQ(state.AddRefusal, "the safety copy that an add keeps beside the archive "
                                    "cannot be written, as another file (" + journal
                                        + ") is in the way");
        EXPECT_TRUE(readAll(archive) == before);
        EXPECT_TRUE(lookAt(journal) == placed);
        EXPECT_EQ(lookAt(path("elsewhere.journal")).exists, QString(c.what).contains("link to"));
        QFile::remove(path("elsewhere.journal"));
    }
}

// The archive's own journals, for contrast: an unfinished add is rolled back, a torn journal
// (written before the archive was touched) goes, and either way the add then goes ahead.
TEST_F(KvlJournalTest, TheArchivesOwnJournalIsAppliedOrDiscarded)
{
    const QByteArray before = readAll(archive);
    const qint64 dirOffset = int32At(before, 6) - 1;
    for (const bool torn : {false, true}) {
        SCOPED_TRACE(torn ? "torn" : "unfinished");
        journalOfAnAdd(archive);
        if (torn) {
            ASSERT_TRUE(QFile::resize(journal, QFileInfo(journal).size() - 1));
        } else {
            QFile f(archive);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // The new data over the old directory, and the header already naming the
            // directory that was not written yet.
            f.seek(dirOffset);
            f.write(noiseBytes(3000));
            QByteArray position;
            kvl::AppendInt32LE(position, int32_t(dirOffset + 1 + 3000));
            f.seek(6);
            f.write(position);
        }
        window.rows.clear();
        EXPECT_TRUE(KvlOpen(state, window, archive));
        EXPECT_EQ(window.rows.size(), 2u);
        EXPECT_TRUE(readAll(archive) == before);
        EXPECT_FALSE(lookAt(journal).exists);
    }
    EXPECT_TRUE(KvlAdd(state, window, archive, path("in/one.txt"), "three.txt"));
}

// Where an add leaves the header's directory: at the old place, or past the new data and no
// further than the archive's end. A journal of the archive as it was without a directory; the
// header then names a directory at the new data's first byte (no data written), past the end,
// or within data written after the old end.
TEST_F(KvlJournalTest, OnlyAHeaderAnAddCanLeaveIsRolledBack)
{
    const QByteArray bytes = readAll(archive);
    const qint64 length = bytes.size();
    const struct {
        const char *what;
        qint64 appended;   // bytes written after the old end
        qint64 position;   // the header's DirectoryPosition (1-based)
        kvljournal::Found found;
    } cases[] = {
        {"at the new data's first byte", 0, length + 1, kvljournal::Found::Foreign},
        {"past the archive's end", 0, length + 2, kvljournal::Found::Foreign},
        {"past the new data", 5, length + 2, kvljournal::Found::Unfinished},
        {"at the archive's end", 5, length + 6, kvljournal::Found::Unfinished},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        replaceArchive(bytes, true);
        QByteArray header = bytes.left(10);
        header.replace(6, 4, QByteArray(4, '\0'));
        kvljournal::write(archive, length, header, length, {});
        QByteArray now = bytes + noiseBytes(c.appended);
        QByteArray position;
        kvl::AppendInt32LE(position, int32_t(c.position));
        now.replace(6, 4, position);
        replaceArchive(now, true);
        EXPECT_EQ(kvljournal::inspect(archive), c.found);
        QFile::remove(journal);
    }
    replaceArchive(bytes, true);
}

// An unfinished add that cannot be undone now (the archive cannot be written: here a limit on
// the size of the files this process writes stops the rollback's first write) lets the lock go
// and keeps the journal for a later try, which restores the archive.
TEST_F(KvlJournalTest, AnAddThatCannotBeUndoneLetsTheLockGo)
{
    const QByteArray before = readAll(archive);
    const qint64 dirOffset = int32At(before, 6) - 1;
    journalOfAnAdd(archive);
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(dirOffset);
        f.write(noiseBytes(3000));
    }
    const QByteArray interrupted = readAll(archive);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = rlim_t(dirOffset);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    kvllock::ArchiveLock lock;
    const kvljournal::Hold hold = kvljournal::lockExclusively(lock, archive);
    const bool held = lock.held();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(hold, kvljournal::Hold::Unrestored);
    EXPECT_FALSE(held);
    EXPECT_TRUE(lookAt(journal).exists);
    EXPECT_TRUE(readAll(archive) == interrupted);
    EXPECT_EQ(kvljournal::lockExclusively(lock, archive), kvljournal::Hold::Ready);
    EXPECT_TRUE(readAll(archive) == before);
    EXPECT_FALSE(lookAt(journal).exists);
}

// A new archive made where a file was emptied: a journal of ours naming that file is stale and
// goes; another user's file of that name, or our journal of another archive, stays.
TEST_F(KvlJournalTest, ANewArchiveDropsOnlyAStaleJournalOfItsOwnFile)
{
    enum Kind { Ours, AnotherUsers, AnotherArchives };
    for (const Kind kind : {Ours, AnotherUsers, AnotherArchives}) {
        const bool ours = kind == Ours;
        SCOPED_TRACE(kind == Ours ? "ours" : kind == AnotherUsers ? "another user's"
                                                                  : "another archive's");
        if (kind == AnotherArchives) {
            const QString other = writeFile("b.Kvl", readAll(archive));
            journalOfAnAdd(other);
            ASSERT_EQ(::rename(QFile::encodeName(other + ".journal").constData(),
                               QFile::encodeName(journal).constData()), 0);
        } else {
            journalOfAnAdd(archive);
        }
        if (kind == AnotherUsers) {
            ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), nobody, nobody), 0);
        }
        const Found placed = lookAt(journal);
        ASSERT_TRUE(QFile::resize(archive, 0));
        EXPECT_TRUE(KvlCreate(state, window, [&] { state.NewArchiveType = 0; }, archive));
        EXPECT_EQ(readAll(archive), kvl::EncodeHeader(ArchiveKind::Plain, 0));
        EXPECT_EQ(lookAt(journal).exists, !ours);
        if (!ours) {
            EXPECT_TRUE(lookAt(journal) == placed);
        }
        QFile::remove(journal);
        ASSERT_TRUE(KvlAdd(state, window, archive, path("in/one.txt"), "one.txt"));
    }
}

// A journal an older build cut short (created, then killed before or while writing it): empty or
// shorter than its identity part, mode 0600, its bytes the beginning of this archive's journal.
// It is recognised and removed, and the add goes ahead; a short file that differs in any of
// these stays, and the add is refused as before.
TEST_F(KvlJournalTest, AJournalAnOlderBuildCutShortIsRemovedAndTheAddGoesAhead)
{
    const struct {
        const char *what;
        qint64 size;
        mode_t mode;
        bool flipLength;  // its archive length is not this archive's
        bool ours;
    } cases[] = {
        {"empty", 0, 0600, false, true},
        {"its magic only", 8, 0600, false, true},
        {"one byte short of its identity", 39, 0600, false, true},
        {"cut after its identity, before its directory", 45, 0600, false, true},
        {"empty, readable by others", 0, 0644, false, false},
        {"one byte short, readable by others", 39, 0644, false, false},
        {"one byte short, of another length", 39, 0600, true, false},
    };
    int added = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        journalOfAnAdd(archive);
        ASSERT_TRUE(QFile::resize(journal, c.size));
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), c.mode), 0);
        if (c.flipLength) {
            QFile f(journal);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(8);
            f.write("\x7f");
        }
        const Found placed = lookAt(journal);
        const QByteArray before = readAll(archive);
        const bool addedNow = KvlAdd(state, window, archive, path("in/one.txt"), "more.txt");
        EXPECT_EQ(addedNow, c.ours);
        EXPECT_EQ(lookAt(journal).exists, !c.ours);
        if (c.ours) {
            ++added;
        } else {
            EXPECT_TRUE(lookAt(journal) == placed);
            EXPECT_TRUE(readAll(archive) == before);
            EXPECT_TRUE(state.AddRefusal.contains("is in the way"));
        }
        QFile::remove(journal);
    }
    window.rows.clear();
    EXPECT_TRUE(KvlOpen(state, window, archive));
    EXPECT_EQ(window.rows.size(), size_t(2 + added));
}
