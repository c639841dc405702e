#include "KvlTestSupport.h"

#include "archive/KvlExtract.h"
#include "archive/KvlJournal.h"
#include "archive/KvlLock.h"
#include "archive/KvlOpen.h"
#include "platform/vb/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>

using kvl::ArchiveKind;
using namespace kvltest;

namespace {

// Two running instances at work on one archive: kvl_add_child processes beside the test, which
// is a third window. Afterwards the archive holds its old entries and every entry whose add
// reported success, byte for byte, and nothing else.
class KvlConcurrentTest : public EngineTest {
protected:
    QString archive;
    std::map<QString, QByteArray> files;  // entry name -> bytes
    std::map<QString, QByteArray> expected;

    void SetUp() override
    {
        EngineTest::SetUp();
        files["one.txt"] = "one";
        files["two.txt"] = "two";
        files["big.bin"] = noiseBytes(24 * 1000000 + 7, 3);
        files["small.txt"] = "a small file";
        for (const auto &[name, bytes] : files)
            writeFile("in/" + name, bytes);
        freshArchive();
    }

    // A new archive of the two old entries.
    void freshArchive()
    {
        if (!archive.isEmpty()) {
            ASSERT_TRUE(QFile::remove(archive));
        }
        archive = newArchive(ArchiveKind::Plain);
        expected.clear();
        for (const char *name : {"one.txt", "two.txt"}) {
            ASSERT_TRUE(KvlAdd(state, window, archive, path(QString("in/") + name), name));
            expected[name] = files[name];
        }
    }

    std::unique_ptr<QProcess> start(const QString &name, QStringList extra = {})
    {
        auto child = std::make_unique<QProcess>();
        child->start(QCoreApplication::applicationDirPath() + "/kvl_add_child",
                     QStringList{archive, path("in/" + name), name, state.TempFolder} + extra);
        EXPECT_TRUE(child->waitForStarted());
        return child;
    }
    // Waits for the child's end; true when it reported success (its entry is then expected).
    bool finish(QProcess &child, const QString &name)
    {
        EXPECT_TRUE(child.waitForFinished(60000));
        const bool added = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        if (added)
            expected[name] = files[name];
        return added;
    }
    void waitForPause(QProcess &child)
    {
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(30000)) << "the child never paused";
        ASSERT_EQ(child.readLine(), QByteArray("paused\n"));
    }

    // The archive's entries, each extracted and compared.
    void expectEveryEntry(const std::string &moment)
    {
        SCOPED_TRACE(moment);
        window.rows.clear();
        window.messages.clear();
        ASSERT_TRUE(KvlOpen(state, window, archive)) << window.messages.join("|").toStdString();
        QStringList names, wanted;
        for (const ListEntryRow &r : window.rows)
            names << r.name;
        for (const auto &[name, bytes] : expected)
            wanted << name;
        names.sort();
        EXPECT_EQ(names, wanted);
        for (const auto &[name, bytes] : expected) {
            const QString out = path("out/" + name);
            QFile::remove(out);
            EXPECT_TRUE(KvlExtract(state, window, archive, name, out)) << name.toStdString();
            EXPECT_TRUE(readAll(out) == bytes) << name.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(kvljournal::journalPath(archive)));
    }
};

}  // namespace

// While one add runs (held at a moment of its copy), a second instance is refused at once, for
// adding, opening and extracting alike, and none of them touches the archive or the journal.
TEST_F(KvlConcurrentTest, AnAddInProgressRefusesEveryOtherWindow)
{
    for (int step : {1, 12, 25}) {
        SCOPED_TRACE("held at progress step " + std::to_string(step));
        auto first = start("big.bin", {QString::number(step), "pause"});
        waitForPause(*first);
        const QByteArray during = readAll(archive);
        const QByteArray journal = readAll(kvljournal::journalPath(archive));
        ASSERT_FALSE(journal.isEmpty());

        auto second = start("small.txt");
        EXPECT_FALSE(finish(*second, "small.txt"));
        EXPECT_EQ(second->readAllStandardOutput(),
                  "refused: " + kvllock::busyReason().toUtf8() + "\n");

        // Opened afresh, it is not opened; as the open archive, listed anew, it keeps its
        // rows. Neither ends a program started with it on its command line.
        window.rows = {ListEntryRow{"one.txt"}, ListEntryRow{"two.txt"}};
        state.CurrentArchivePath = archive;
        state.StartedFromCommandLine = vbTrue;
        state.CommandLineArguments = archive;
        int ends = 0;
        const auto previousEnd = vb::setEndProcessHook([&](int) { ++ends; });
        window.messages.clear();
        EXPECT_TRUE(KvlOpen(state, window, archive));
        EXPECT_EQ(window.messages, QStringList{kvllock::busyText(archive)});
        EXPECT_EQ(window.rows.size(), 2u);
        EXPECT_EQ(state.CurrentArchivePath, archive);
        window.messages.clear();
        state.CurrentArchivePath.clear();
        EXPECT_FALSE(KvlOpen(state, window, archive));
        EXPECT_EQ(window.messages, (QStringList{kvllock::busyText(archive),
                                                "Error, could not access file."}));
        EXPECT_EQ(ends, 0);
        vb::setEndProcessHook(previousEnd);
        state.StartedFromCommandLine = vbFalse;
        state.CommandLineArguments.clear();
        QFile::remove(path("out/one.txt"));
        EXPECT_FALSE(KvlExtract(state, window, archive, "one.txt", path("out/one.txt")));
        EXPECT_FALSE(QFileInfo::exists(path("out/one.txt")));
        EXPECT_FALSE(KvlAdd(state, window, archive, path("in/small.txt"), "small.txt"));
        EXPECT_EQ(state.AddRefusal, kvllock::busyReason());
        EXPECT_TRUE(readAll(archive) == during);
        EXPECT_EQ(readAll(kvljournal::journalPath(archive)), journal);

        first->write("go\n");
        EXPECT_TRUE(finish(*first, "big.bin"));
        expectEveryEntry("after the first add");
        freshArchive();
    }
}

// An add killed part-way leaves its journal; the next instance to lock the archive rolls it
// back and adds its own entry.
TEST_F(KvlConcurrentTest, TheNextWindowRollsBackAKilledAdd)
{
    auto first = start("big.bin", {"12", "pause"});
    waitForPause(*first);
    first->kill();
    EXPECT_FALSE(finish(*first, "big.bin"));
    ASSERT_TRUE(QFileInfo::exists(kvljournal::journalPath(archive)));
    auto second = start("small.txt");
    EXPECT_TRUE(finish(*second, "small.txt"));
    expectEveryEntry("after the second add");
}

// Two adds started together, a moment apart either way: whatever each reports, nothing that
// was reported added is missing and nothing old is lost.
TEST_F(KvlConcurrentTest, TwoAddsStartedTogether)
{
    const struct {
        const char *first, *second;
        int gapMs;
    } timings[] = {
        {"big.bin", "small.txt", 0},  {"big.bin", "small.txt", 5},
        {"big.bin", "small.txt", 40}, {"small.txt", "big.bin", 0},
        {"small.txt", "big.bin", 5},
    };
    for (const auto &t : timings) {
        const std::string moment = std::string(t.first) + " then " + t.second + " after "
                                   + std::to_string(t.gapMs) + " ms";
        auto a = start(t.first);
        if (t.gapMs > 0)
            QThread::msleep(t.gapMs);
        auto b = start(t.second);
        const bool addedA = finish(*a, t.first);
        const bool addedB = finish(*b, t.second);
        EXPECT_TRUE(addedA || addedB) << moment;
        expectEveryEntry(moment);
        freshArchive();
    }
}

// Two windows add files of one name to two compressed archives at the same moment, round after
// round: each codes its file in a scratch copy of its own run, so each archive gets its own
// file, whole, and neither run leaves a scratch file behind.
TEST_F(KvlConcurrentTest, SameNameCompressedAddsIntoTwoArchivesKeepTheirOwnFiles)
{
    const QByteArray bytes[2] = {textBytes(6000000) + "first", noiseBytes(3000000, 11)};
    const QString sources[2] = {writeFile("in/a/same.bin", bytes[0]),
                                writeFile("in/b/same.bin", bytes[1])};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QString archives[2];
        std::unique_ptr<QProcess> adds[2];
        for (int i = 0; i < 2; ++i) {
            archives[i] = newArchive(ArchiveKind::Compressed, QString("c%1.Kvl").arg(i));
            adds[i] = std::make_unique<QProcess>();
        }
        for (int i = 0; i < 2; ++i) {
            adds[i]->start(QCoreApplication::applicationDirPath() + "/kvl_add_child",
                           {archives[i], sources[i], "same.bin", state.TempFolder, "0",
                            "record"});
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(adds[i]->waitForFinished(60000));
            EXPECT_EQ(adds[i]->exitCode(), 0) << adds[i]->readAllStandardOutput().toStdString();
        }
        for (int i = 0; i < 2; ++i) {
            window.rows.clear();
            ASSERT_TRUE(KvlOpen(state, window, archives[i]));
            ASSERT_EQ(window.rows.size(), 1u);
            EXPECT_EQ(window.rows[0].name, "same.bin");
            const QString out = path(QString("out/%1/same.bin").arg(i));
            QDir().mkpath(QFileInfo(out).path());
            QFile::remove(out);
            ASSERT_TRUE(KvlExtract(state, window, archives[i], "same.bin", out));
            EXPECT_TRUE(readAll(out) == bytes[i]) << "archive " << i;
            ASSERT_TRUE(QFile::remove(archives[i]));
        }
    }
    const QStringList left = QDir(state.TempFolder)
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.filter("same.bin"), QStringList());
    EXPECT_EQ(left.filter("hoxley-"), QStringList());
}
