#include "KvlTestSupport.h"
#include "SyscallKill.h"

#include "archive/KvlExtract.h"
#include "archive/KvlJournal.h"
#include "archive/KvlOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>


using kvl::ArchiveKind;
using namespace kvltest;

namespace {

// A child process adds a large file and is killed with SIGKILL part-way. Afterwards the next
// open (which rolls the journal back first) lists the archive's old entries, byte for byte as
// before, or the old entries and the whole new one.
class KvlKillTest : public EngineTest {
protected:
    QString archive;
    QByteArray before;
    QByteArray big;
    QString bigFile;

    void prepare(ArchiveKind kind, qint64 bigSize = 48 * 1000000 + 123)
    {
        archive = newArchive(kind);
        for (const char *name : {"one.txt", "two.txt"})
            ASSERT_TRUE(KvlAdd(state, window, archive,
                               writeFile(QString("in/") + name, name), name));
        before = readAll(archive);
        big = noiseBytes(bigSize, 5);
        bigFile = writeFile("in/big.bin", big);
    }

    // Runs the child; killAtProgress > 0 makes it kill itself at that progress step; a batch
    // adds the file twice in one batch. True when it was killed.
    bool runChild(bool batch, int killAtProgress = 0)
    {
        QProcess child;
        QStringList args{archive, bigFile, "big.bin", state.TempFolder};
        if (killAtProgress > 0 || batch)
            args << QString::number(killAtProgress);
        if (batch)
            args << "batch";
        child.start(QCoreApplication::applicationDirPath() + "/kvl_add_child", args);
        EXPECT_TRUE(child.waitForStarted());
        EXPECT_TRUE(child.waitForFinished(60000));
        if (child.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(child.exitCode(), 0);
        }
        return child.exitStatus() == QProcess::CrashExit;
    }

    // The archive holds the old entries or all of them; then it is set back for the next run.
    // Returns true when the new entry was there.
    bool checkAndReset(const std::string &moment)
    {
        SCOPED_TRACE(moment);
        window.rows.clear();
        // The open itself rolls back whatever journal the killed add left.
        EXPECT_TRUE(KvlOpen(state, window, archive));
        EXPECT_FALSE(QFileInfo::exists(kvljournal::journalPath(archive)));
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
        QStringList names;
        for (const ListEntryRow &r : window.rows)
            names << r.name;
        const bool complete = names.size() == 3;
        if (complete) {
            EXPECT_EQ(names, (QStringList{"one.txt", "two.txt", "big.bin"}));
            const QString out = path("out/big.bin");
            QFile::remove(out);
            EXPECT_TRUE(KvlExtract(state, window, archive, "big.bin", out));
            EXPECT_EQ(readAll(out) == big, true);
        } else {
            EXPECT_EQ(names, (QStringList{"one.txt", "two.txt"}));
            EXPECT_EQ(readAll(archive) == before, true);
        }
        QFile f(archive);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
        return complete;
    }
};

}  // namespace

TEST_F(KvlKillTest, PlainArchiveSurvivesKillsDuringTheCopy)
{
    prepare(ArchiveKind::Plain);
    // The progress is set before each of the 49 pieces.
    for (int step : {1, 2, 25, 49}) {
        EXPECT_TRUE(runChild(false, step));
        EXPECT_FALSE(checkAndReset("progress step " + std::to_string(step)));
    }
}

TEST_F(KvlKillTest, AKilledBatchLeavesTheOldEntries)
{
    prepare(ArchiveKind::Plain);
    // Each of the batch's two adds sets the progress before its 49 pieces: killed in the first
    // add, in the second one's first piece (the first add is then only in memory), in its last.
    for (int step : {2, 49, 50, 98}) {
        EXPECT_TRUE(runChild(true, step));
        EXPECT_FALSE(checkAndReset("batch, progress step " + std::to_string(step)));
    }
}

// Killed at each call of each write-kind system call the add makes (its journal's included):
// the next open gives the old entries or all of them, and no journal is left in the way.
TEST_F(KvlKillTest, ArchivesSurviveAKillAtAnyWrite)
{
    if (!hoxtest::haveStrace())
        GTEST_SKIP() << "strace is not installed";
    const struct {
        ArchiveKind kind;
        qint64 size;  // a plain add copies pieces of 1,000,000 bytes, a swap add one part here
    } cases[] = {{ArchiveKind::Plain, 2500000}, {ArchiveKind::Swap, 600000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        prepare(c.kind, c.size);
        const QString program = QCoreApplication::applicationDirPath() + "/kvl_add_child";
        const QStringList args{archive, bigFile, "big.bin", state.TempFolder, "0", "marked"};
        int points = 0;
        for (const auto &[kind, count] :
             hoxtest::countCalls(program, args, hoxtest::writeSyscalls())) {
            for (int k = count.before + 1; k <= count.total; ++k) {
                const hoxtest::ChildRun run = hoxtest::runTraced(program, args, kind, k);
                EXPECT_TRUE(run.output.startsWith("go\n")) << run.output.toStdString();
                checkAndReset(kind.toStdString() + " #" + std::to_string(k - count.before));
                EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden),
                          QStringList{"a.Kvl"});
                ++points;
            }
        }
        std::printf("kind %d: %d kill points\n", int(c.kind), points);
        EXPECT_GT(points, 0);
        EXPECT_FALSE(runChild(false));  // left alone, the add finishes
        EXPECT_TRUE(checkAndReset("not killed"));
        QDir(path("in")).removeRecursively();
        QFile::remove(archive);
    }
}

// The order of flushes, read from a traced add: the journal's bytes are flushed before it takes
// its name, and it goes only once the archive it guards is flushed: after a finished add (alone
// or in a batch) and after the rollback of a killed one, which the next add makes first.
TEST_F(KvlKillTest, TheJournalGoesOnlyOnceTheArchiveIsFlushed)
{
    if (!hoxtest::haveStrace())
        GTEST_SKIP() << "strace is not installed";
    const struct {
        const char *what;
        bool batch;
        bool afterAKill;
        int removals;  // of the journal
    } cases[] = {
        {"an add", false, false, 1},
        {"a batch", true, false, 1},
        {"an add after a killed one", false, true, 2},
    };
    const QString program = QCoreApplication::applicationDirPath() + "/kvl_add_child";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prepare(ArchiveKind::Plain, 2500000);
        const QString journal = kvljournal::journalPath(archive);
        if (c.afterAKill) {
            EXPECT_TRUE(runChild(false, 2));
            ASSERT_TRUE(QFileInfo::exists(journal));
            EXPECT_EQ(QFileInfo(journal).permissions(),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }
        QTemporaryFile log;
        ASSERT_TRUE(log.open());
        const QStringList args{archive, bigFile, "big.bin", state.TempFolder, "0",
                               c.batch ? "batch" : "marked"};
        const hoxtest::ChildRun run = hoxtest::runTraced(
            program, args, {}, 0, log.fileName(), hoxtest::durabilitySyscalls(), {"-y"});
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        QStringList named, removed;
        EXPECT_EQ(hoxtest::durabilityFaults(log.readAll(), {{journal, archive}}, &named,
                                            &removed),
                  QStringList());
        EXPECT_EQ(named.count(journal), 1) << named.join(' ').toStdString();
        EXPECT_EQ(removed.count(journal), c.removals) << removed.join(' ').toStdString();
        if (c.batch) {
            window.rows.clear();
            EXPECT_TRUE(KvlOpen(state, window, archive));
            EXPECT_EQ(window.rows.size(), 4u);  // the old two and big.bin twice
        } else {
            EXPECT_TRUE(checkAndReset(c.what));
        }
        QFile::remove(archive);
    }
}
