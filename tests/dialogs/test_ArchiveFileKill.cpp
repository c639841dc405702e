// Whole-file operations on an archive killed at every write-kind system call: copy, move,
// rename, delete and conversion run in archive_file_child, which strace kills at the k-th call
// of one kind. After each kill the archive and the target are the old file or the new one,
// whole (compared byte for byte, or entry by entry with the tests' own reader), no journal is
// left, and the next start (cleanDeadScratch) leaves nothing else behind. And an archive a killed
// add left torn is restored by its journal before any of them copies, replaces or deletes it.
#include "KvlTestSupport.h"
#include "OldArchiveSupport.h"
#include "SyscallKill.h"

#include "archive/KvlJournal.h"
#include "archive/KvlWrite.h"
#include "archive/ModConvertArch.h"
#include "dialogs/ArchiveFileCopy.h"
#include "platform/fs/ScratchRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <functional>

using kvl::ArchiveKind;
using namespace kvltest;

namespace {

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

bool present(const QString &path)
{
    return QFileInfo::exists(path);
}

// Public: the table's operations below read and check it.
class ArchiveFileKillTest : public EngineTest {
public:
    using EngineTest::path;
    QString archive, temp;
    QByteArray original;
    const QList<oldkvl::Entry> oldEntries = {{"one.txt", "one"},
                                             {"big.bin", noiseBytes(1300000, 7)},
                                             {"two.txt", "two"}};

protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        temp = state.TempFolder;
        archive = newArchive(ArchiveKind::Plain, "arch/old.Hox");
        for (const auto &[name, bytes] : oldEntries)
            ASSERT_TRUE(KvlAdd(state, window, archive, writeFile("in/" + name, bytes), name));
        original = readAll(archive);
        QDir().mkpath(path("dest"));
        QDir().mkpath(path("work"));
    }

public:
    static QString child(const QString &name)
    {
        return QCoreApplication::applicationDirPath() + "/" + name;
    }

    // Every folder the operations touch, back as it was before the operation.
    void reset(const QByteArray &archiveBytes)
    {
        for (const QString &folder : {path("arch"), path("dest"), path("work"), temp}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile("arch/old.Hox", archiveBytes);
    }

    // The next start, then what is left: only the files an operation keeps.
    void expectNoLeftover(const QStringList &kept)
    {
        fs::cleanDeadScratch(temp);
        QStringList all;
        for (const QString &folder : {path("arch"), path("dest")})
            for (const QString &name : namesIn(folder))
                all << folder.mid(root().size() + 1) + "/" + name;
        for (const QString &name : all)
            EXPECT_TRUE(kept.contains(name)) << "left over: " << name.toStdString();
        EXPECT_EQ(namesIn(temp), QStringList());
        // The work folder of a conversion stays, holding the entries and the new archive.
        for (const QString &name : namesIn(path("work")))
            EXPECT_FALSE(name.startsWith('.')) << "left over: work/" << name.toStdString();
    }

    // The old archive's entries, whole, in an archive that the conversion wrote.
    bool isConverted(const QByteArray &bytes)
    {
        bool ok = false;
        return oldkvl::readCurrent(bytes, "QUIVERLY", ok) == oldEntries && ok;
    }
};

struct Operation {
    const char *name;
    std::function<QStringList(ArchiveFileKillTest &)> args;
    std::function<QByteArray(ArchiveFileKillTest &)> before;  // the archive's bytes at the start
    // After a kill: every file touched old or new and whole.
    std::function<void(ArchiveFileKillTest &, const QByteArray &before)> check;
    QStringList kept;  // what may stay in arch/ and dest/
};

TEST_F(ArchiveFileKillTest, EveryOperationKilledAtAnyWriteLeavesOldOrNewAndNothingElse)
{
    if (!hoxtest::haveStrace())
        GTEST_SKIP() << "strace is not installed";
    const QByteArray oldFormat = oldkvl::oldArchive("KVL1.0", oldEntries);
    auto same = [](ArchiveFileKillTest &) { return QByteArray(); };
    // A move's or rename's two files: the archive where it was, or at its new name, or both.
    auto moved = [](const QString &target) {
        return [target](ArchiveFileKillTest &t, const QByteArray &before) {
            const QString to = t.path(target);
            EXPECT_TRUE(present(t.archive) || present(to));
            if (present(t.archive)) {
                EXPECT_TRUE(readAll(t.archive) == before);
            }
            if (present(to)) {
                EXPECT_TRUE(readAll(to) == before);
            }
        };
    };
    const Operation operations[] = {
        {"copy", [](ArchiveFileKillTest &t) {
             return QStringList{"copy", t.archive, t.path("dest") + "/old.Hox"};
         }, same,
         [](ArchiveFileKillTest &t, const QByteArray &before) {
             EXPECT_TRUE(readAll(t.archive) == before);
             const QString to = t.path("dest") + "/old.Hox";
             if (present(to)) {
                 EXPECT_TRUE(readAll(to) == before);
             }
         }, {"arch/old.Hox", "dest/old.Hox"}},
        {"move", [](ArchiveFileKillTest &t) {
             return QStringList{"move", t.archive, t.path("dest") + "/old.Hox"};
         }, same, moved("dest/old.Hox"), {"arch/old.Hox", "dest/old.Hox"}},
        {"rename", [](ArchiveFileKillTest &t) {
             return QStringList{"move", t.archive, t.path("arch") + "/renamed.Hox"};
         }, same, moved("arch/renamed.Hox"), {"arch/old.Hox", "arch/renamed.Hox"}},
        {"delete", [](ArchiveFileKillTest &t) { return QStringList{"delete", t.archive}; }, same,
         [](ArchiveFileKillTest &t, const QByteArray &before) {
             if (present(t.archive)) {
                 EXPECT_TRUE(readAll(t.archive) == before);
             }
         }, {"arch/old.Hox"}},
        {"convert", [](ArchiveFileKillTest &t) {
             return QStringList{"convert", t.archive, t.path("work")};
         }, [&](ArchiveFileKillTest &) { return oldFormat; },
         [](ArchiveFileKillTest &t, const QByteArray &before) {
             const QByteArray now = readAll(t.archive);
             EXPECT_TRUE(now == before || t.isConverted(now));
         }, {"arch/old.Hox"}},
    };
    int runs = 0;
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.name);
        QByteArray before = op.before(*this);
        if (before.isEmpty())
            before = original;
        const QString program = child("archive_file_child");
        reset(before);
        const QStringList args = op.args(*this);
        const std::map<QString, hoxtest::CallCount> counts =
            hoxtest::countCalls(program, args, hoxtest::writeSyscalls());
        int points = 0;
        QStringList perKind;
        for (const auto &[kind, count] : counts) {
            if (count.total > count.before)
                perKind << QString("%1 %2").arg(kind).arg(count.total - count.before);
            for (int k = count.before + 1; k <= count.total; ++k) {
                SCOPED_TRACE(kind.toStdString() + " #" + std::to_string(k - count.before));
                reset(before);
                const hoxtest::ChildRun run = hoxtest::runTraced(program, args, kind, k);
                EXPECT_TRUE(run.output.startsWith("go\n")) << run.output.toStdString();
                EXPECT_TRUE(run.killed || run.exitCode == 0) << run.output.toStdString();
                op.check(*this, before);
                EXPECT_FALSE(present(kvljournal::journalPath(archive)));
                expectNoLeftover(op.kept);
                ++points;
            }
        }
        EXPECT_GT(points, 0);
        runs += points;
        std::printf("%s: %d kill points (%s)\n", op.name, points,
                    perKind.join(", ").toUtf8().constData());
    }
    std::printf("%d kill points in all\n", runs);
}

// A killed add left its journal and the archive torn (its data over the old directory); every
// operation that takes the archive's lock first lets the journal restore it, so the copy, the
// moved or renamed file and the replaced file come from the archive as it was, and no journal
// is left under any name.
TEST_F(ArchiveFileKillTest, AnArchiveAKilledAddToreIsRestoredBeforeAnyOperation)
{
    const QByteArray replacement = storedArchive({"new.txt"});
    const QString copyTarget = path("dest") + "/old.Hox";
    const QString renamed = path("arch") + "/renamed.Hox";
    const struct {
        const char *what;
        std::function<bool()> run;
        QString result;  // the file that must hold `expected` afterwards
        bool archiveStays;
    } cases[] = {
        {"copy", [&] {
             return archivefile::copyArchive(archive, copyTarget, false, {}, {}).outcome
                    == archivefile::Outcome::Copied;
         }, copyTarget, true},
        {"move", [&] {
             return archivefile::copyArchive(archive, copyTarget, true, {}, {}).outcome
                    == archivefile::Outcome::Copied;
         }, copyTarget, false},
        {"rename", [&] {
             return archivefile::copyArchive(archive, renamed, true, {}, {}).outcome
                    == archivefile::Outcome::Copied;
         }, renamed, false},
        {"delete", [&] { return KvlDelete(archive); }, QString(), false},
        {"convert's replacement", [&] {
             ReplaceWithCopy(writeFile("work/new.con", replacement), archive);
             return true;
         }, archive, true},
    };
    const QString big = writeFile("in/huge.bin", noiseBytes(3 * 1000000, 9));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset(original);
        QProcess add;
        add.start(child("kvl_add_child"), {archive, big, "huge.bin", temp, "2"});
        ASSERT_TRUE(add.waitForFinished(60000));
        ASSERT_EQ(add.exitStatus(), QProcess::CrashExit);
        ASSERT_TRUE(present(kvljournal::journalPath(archive)));
        ASSERT_FALSE(readAll(archive) == original) << "the killed add tore the archive";

        EXPECT_TRUE(c.run());
        const QByteArray expected = QString(c.what).startsWith("convert") ? replacement : original;
        if (!c.result.isEmpty()) {
            EXPECT_TRUE(readAll(c.result) == expected);
        }
        EXPECT_EQ(present(archive), c.archiveStays);
        if (c.archiveStays && c.result != archive) {
            EXPECT_TRUE(readAll(archive) == original);
        }
        for (const QString &p : {archive, copyTarget, renamed})
            EXPECT_FALSE(present(kvljournal::journalPath(p))) << p.toStdString();
        expectNoLeftover({"arch/old.Hox", "arch/renamed.Hox", "dest/old.Hox"});
    }
}

}  // namespace
