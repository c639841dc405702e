#include "KvlTestSupport.h"

#include "archive/KvlExtract.h"
#include "archive/KvlJournal.h"
#include "archive/KvlOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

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

    void prepare(ArchiveKind kind)
    {
        archive = newArchive(kind);
        for (const char *name : {"one.txt", "two.txt"})
            ASSERT_TRUE(KvlAdd(state, window, archive,
                               writeFile(QString("in/") + name, name), name));
        before = readAll(archive);
        big = noiseBytes(48 * 1000000 + 123, 5);
        bigFile = writeFile("in/big.bin", big);
    }

    // Runs the child; killAfterMs >= 0 kills it after that long, killAtProgress > 0 makes it
    // kill itself at that progress step; a batch adds the file twice in one batch. True when
    // it was killed.
    bool runChild(int killAfterMs, int killAtProgress = 0, bool batch = false)
    {
        QProcess child;
        QStringList args{archive, bigFile, "big.bin", state.TempFolder};
        if (killAtProgress > 0 || batch)
            args << QString::number(killAtProgress);
        if (batch)
            args << "batch";
        child.start(QCoreApplication::applicationDirPath() + "/kvl_add_child", args);
        EXPECT_TRUE(child.waitForStarted());
        if (killAfterMs >= 0) {
            QThread::msleep(killAfterMs);
            child.kill();
        }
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
        EXPECT_TRUE(runChild(-1, step));
        EXPECT_FALSE(checkAndReset("progress step " + std::to_string(step)));
    }
}

TEST_F(KvlKillTest, AKilledBatchLeavesTheOldEntries)
{
    prepare(ArchiveKind::Plain);
    // Each of the batch's two adds sets the progress before its 49 pieces: killed in the first
    // add, in the second one's first piece (the first add is then only in memory), in its last.
    for (int step : {2, 49, 50, 98}) {
        EXPECT_TRUE(runChild(-1, step, true));
        EXPECT_FALSE(checkAndReset("batch, progress step " + std::to_string(step)));
    }
}

TEST_F(KvlKillTest, ArchivesSurviveKillsAtAnyMoment)
{
    for (ArchiveKind kind : {ArchiveKind::Plain, ArchiveKind::Swap}) {
        prepare(kind);
        int complete = 0;
        // -1: the add is left to finish.
        for (int ms : {0, 15, 30, 50, 80, 120, 180, 260, 400, -1}) {
            const bool killed = runChild(ms);
            std::printf("killed after %d ms: %s\n", ms, killed ? "yes" : "no");
            complete += checkAndReset("kind " + std::to_string(int(kind)) + ", killed after "
                                      + std::to_string(ms) + " ms");
        }
        EXPECT_GE(complete, 1);  // the add that was left alone finished
        QDir(path("in")).removeRecursively();
        QFile::remove(archive);
    }
}
