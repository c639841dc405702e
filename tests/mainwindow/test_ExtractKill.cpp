// Extractions over older files, killed at every write-kind system call they make: a child
// process (extract_child) runs the main window's Extract All or Extract Selected into a fixed
// folder, and strace kills it at the k-th call of one kind, for k = 1, 2, ... until a run
// completes. After each kill every target holds its old bytes or its new ones, whole; the next
// start (which cleans up after the dead run's scratch record) and extraction leave the targets
// new and nothing else in the folder. Each road runs with nameless files and without them.
#include "KvlTestSupport.h"
#include "NoUnnamedFiles.h"
#include "SyscallKill.h"

#include "archive/ArchiveSession.h"
#include "platform/fs/ScratchRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <map>

using kvl::ArchiveKind;
using namespace kvltest;

namespace {

const QStringList writeKinds = {"openat",   "write",     "pwrite64", "copy_file_range",
                                "link",     "linkat",    "rename",   "renameat2",
                                "unlink",   "unlinkat",  "ftruncate", "fchmod",
                                "fsync",    "fdatasync", "syncfs",   "close"};

struct Target {
    QString name;
    QByteArray oldBytes;  // null: no file there before
    QByteArray newBytes;
};

class KvlExtractKillTest : public EngineTest {
protected:
    QString archive;
    QString folder;
    QString messageLog;
    std::vector<Target> targets;
    int archives = 0;

    void SetUp() override
    {
        EngineTest::SetUp();
        messageLog = path("msgbox.log");
        setEnv("HOXLEY_TEST_MSGBOX", messageLog);
    }

    void prepare(ArchiveKind kind, const std::vector<Target> &entries)
    {
        archive = newArchive(kind, QString("k%1.Kvl").arg(++archives));
        targets = entries;
        for (const Target &t : targets)
            ASSERT_TRUE(KvlAdd(state, window, archive, writeFile("in/" + t.name, t.newBytes),
                               t.name));
        folder = path("out");
    }

    // The folder as it was before the extraction: the old files, nothing else.
    void resetFolder()
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const Target &t : targets) {
            if (!t.oldBytes.isNull())
                writeFile("out/" + t.name, t.oldBytes);
        }
    }

    // Runs the child under strace with these options, attached once the archive is open, so
    // calls are counted from the start of the command. True when it was killed.
    bool runChild(const QStringList &straceOptions, const QString &entry)
    {
        QStringList args{archive, folder, state.TempFolder};
        if (!entry.isEmpty())
            args << entry;
        QFile::remove(messageLog);
        const hoxtest::ChildRun run = hoxtest::runAttached(
            QCoreApplication::applicationDirPath() + "/extract_child", args, straceOptions);
        if (!run.killed) {
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(readAll(messageLog), QByteArray()) << "a run that completes shows nothing";
        }
        return run.killed;
    }

    // Every target holds its old bytes or its new ones, whole.
    void expectOldOrNew(const std::string &moment)
    {
        for (const Target &t : targets) {
            const QString p = folder + "/" + t.name;
            const bool present = QFile::exists(p);
            const QByteArray now = readAll(p);
            const bool isOld = t.oldBytes.isNull() ? !present : now == t.oldBytes;
            EXPECT_TRUE(isOld || (present && now == t.newBytes))
                << moment << ": " << t.name.toStdString() << " holds " << now.size()
                << " bytes";
        }
    }

    // The next start and extraction, as the commands make it, leave the new files and nothing
    // else.
    void expectTheNextRunCleans(const QString &entry, const std::string &moment)
    {
        fs::cleanDeadScratch(state.TempFolder);
        ArchiveSession session(state, window);
        if (entry.isEmpty()) {
            SessionBatch batch(session, SessionBatch::Extractions, archive);
            for (const Target &t : targets)
                EXPECT_TRUE(session.extract(archive, t.name, folder + "/" + t.name)) << moment;
        } else {
            EXPECT_TRUE(session.extract(archive, entry, folder + "/" + entry)) << moment;
        }
        QStringList names;
        for (const Target &t : targets) {
            if (entry.isEmpty() || t.name == entry) {
                names << t.name;
                EXPECT_TRUE(readAll(folder + "/" + t.name) == t.newBytes) << moment;
            } else if (!t.oldBytes.isNull()) {
                names << t.name;
            }
        }
        names.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System
                                             | QDir::Dirs | QDir::NoDotAndDotDot),
                  names)
            << moment;
    }

    // How many calls of each kind the command makes: a run that is left to complete.
    std::map<QString, int> countCalls(const QString &entry)
    {
        const QString log = path("calls.log");
        resetFolder();
        EXPECT_FALSE(runChild({"-o", log, "-e", "trace=" + writeKinds.join(',')}, entry));
        std::map<QString, int> calls;
        const QRegularExpression call("^(?:\\d+ +)?(\\w+)\\(");
        for (const QByteArray &line : readAll(log).split('\n')) {
            const QRegularExpressionMatch m = call.match(QString::fromUtf8(line));
            if (m.hasMatch())
                ++calls[m.captured(1)];
        }
        expectTheNextRunCleans(entry, "after a run left to complete");
        for (const auto &[kind, count] : calls)
            std::printf("  %s: %d\n", qPrintable(kind), count);
        return calls;
    }

    // One road: every kind of write, killed at each of its calls in turn. Returns the kills.
    int sweep(const QString &entry)
    {
        int kills = 0;
        for (const auto &[kind, count] : countCalls(entry)) {
            for (int k = 1; k <= count; ++k) {
                const std::string moment = kind.toStdString() + " #" + std::to_string(k);
                resetFolder();
                const QString inject = QString("inject=%1:signal=KILL:when=%2").arg(kind).arg(k);
                if (!runChild({"-o", "/dev/null", "-e", "trace=" + kind, "-e", inject}, entry))
                    break;  // a call of another thread was counted
                ++kills;
                expectOldOrNew(moment);
                expectTheNextRunCleans(entry, moment);
                if (::testing::Test::HasFailure()) {
                    ADD_FAILURE() << "stopped at " << moment;
                    return kills;
                }
            }
        }
        return kills;
    }
};

}  // namespace

TEST_F(KvlExtractKillTest, EveryRoadLeavesTheOldFileOrTheNewOneWhole)
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed";
    hoxtest::alsoWithoutUnnamedFiles();
    // Small entries over older files: written ahead and put on disk together, renamed one by one.
    std::vector<Target> smallOverOld;
    for (int i = 0; i < 6; ++i)
        smallOverOld.push_back({QString("s%1.txt").arg(i), "older " + QByteArray::number(i),
                                textBytes(100 + 700 * i)});
    smallOverOld.push_back({"new.txt", QByteArray(), "no file of this name before"});
    const struct {
        const char *road;
        ArchiveKind kind;
        std::vector<Target> entries;
        QString entry;  // empty: every entry in one batch, as Extract All
    } roads[] = {
        {"Extract All",
         ArchiveKind::Plain,
         {{"big.bin", noiseBytes(2500000, 1), noiseBytes(2300001, 2)},
          {"small.txt", "an older small file", textBytes(5000)},
          {"fresh.txt", QByteArray(), "no file of this name before"}},
         {}},
        {"Extract All, small entries over older files", ArchiveKind::Plain, smallOverOld, {}},
        {"one entry, compressed",
         ArchiveKind::Compressed,
         {{"doc.txt", textBytes(90000).toUpper(), textBytes(400000)}},
         "doc.txt"},
        {"one entry, encrypted",
         ArchiveKind::Encrypted,
         {{"key.bin", noiseBytes(1000, 3), noiseBytes(150001, 4)}},
         "key.bin"},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        prepare(r.kind, r.entries);
        const int kills = sweep(r.entry);
        std::printf("%s: %d kill points\n", r.road, kills);
        EXPECT_GT(kills, 5);
    }
}
