#include "platform/fs/ScratchRecord.h"
#include "platform/fs/TempFolder.h"
#include "platform/vb/Process.h"

#include "TestEnv.h"
#include "VbErrors.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fs;

namespace {

class TempFolder : public hoxtest::TestEnv {
protected:
    QString usualName() const { return QStringLiteral("hoxley-%1").arg(::getuid()); }
};

struct stat statOf(const QString &p)
{
    struct stat st {};
    ::lstat(QFile::encodeName(p).constData(), &st);
    return st;
}

bool isPrivateFolder(const QString &p)
{
    const struct stat st = statOf(p);
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

// A record's line for the file: device, inode, birth time, name in hex.
QByteArray identityLine(const QString &p)
{
    struct statx sx {};
    ::statx(AT_FDCWD, QFile::encodeName(p).constData(), AT_SYMLINK_NOFOLLOW,
            STATX_BASIC_STATS | STATX_BTIME, &sx);
    const bool born = sx.stx_mask & STATX_BTIME;
    return QByteArray::number(qulonglong(makedev(sx.stx_dev_major, sx.stx_dev_minor))) + ' '
           + QByteArray::number(qulonglong(sx.stx_ino)) + ' '
           + QByteArray::number(born ? qlonglong(sx.stx_btime.tv_sec) : 0) + '.'
           + QByteArray::number(born ? sx.stx_btime.tv_nsec : 0) + ' '
           + QFile::encodeName(QFileInfo(p).fileName()).toHex() + '\n';
}

bool exists(const QString &p)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0;
}

// Another run of the program, in a child process: `body` runs there and reports one line; the
// child then waits to be killed, or ends as the program ends (endProcess) when told to.
class OtherRun {
public:
    explicit OtherRun(const std::function<QByteArray()> &body, bool endItself = false)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipeFds[0]);
            const QByteArray line = body() + '\n';
            (void)!::write(pipeFds[1], line.constData(), size_t(line.size()));
            if (endItself)
                vb::endProcess(0);
            for (;;)
                ::pause();
        }
        ::close(pipeFds[1]);
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            report_ += c;
        ::close(pipeFds[0]);
    }
    ~OtherRun() { kill(); }

    QString report() const { return QString::fromUtf8(report_); }
    void kill()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        waitForEnd();
    }
    void waitForEnd()
    {
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    QByteArray report_;
};

QStringList recordsIn(const QString &folder)
{
    return QDir(folder).entryList({".hoxley-scratch-*"}, QDir::Files | QDir::Hidden);
}

}  // namespace

TEST_F(TempFolder, UsualFolderIsMadeBelowTmpdirWithMode0700)
{
    const QString t = privateTempFolder();
    EXPECT_EQ(t, path("tmp") + '/' + usualName() + '/');
    EXPECT_TRUE(isPrivateFolder(t));
    EXPECT_EQ(privateTempFolder(), t);

    setEnv("TMPDIR", path("tmp") + "///");
    EXPECT_EQ(privateTempFolder(), t);
    unsetEnv("TMPDIR");
    EXPECT_TRUE(privateTempFolder().startsWith("/tmp/hoxley-"));
    setEnv("TMPDIR", "relative/dir");
    EXPECT_TRUE(privateTempFolder().startsWith("/tmp/hoxley-"));
}

TEST_F(TempFolder, ATakenNameIsLeftAloneAndTheRunGetsAFolderOfItsOwn)
{
    struct Squat {
        const char *what;
        std::function<void(const QString &name)> make;
    } squats[] = {
        {"a plain file", [&](const QString &n) { writeFile(n.mid(root().size() + 1), "x"); }},
        {"a link to a folder of ours",
         [&](const QString &n) {
             QDir().mkpath(path("elsewhere"));
             ::chmod(QFile::encodeName(path("elsewhere")).constData(), 0700);
             ::symlink(QFile::encodeName(path("elsewhere")).constData(),
                       QFile::encodeName(n).constData());
         }},
        {"a folder of ours others may read",
         [&](const QString &n) {
             QDir().mkpath(n);
             ::chmod(QFile::encodeName(n).constData(), 0755);
         }},
        {"another user's folder",
         [&](const QString &n) {
             QDir().mkpath(n);
             ::chmod(QFile::encodeName(n).constData(), 0700);
             (void)!::chown(QFile::encodeName(n).constData(), 65534, 65534);
         }},
    };
    int i = 0;
    for (const Squat &s : squats) {
        SCOPED_TRACE(s.what);
        const QString base = path(QString("base%1").arg(++i));
        QDir().mkpath(base);
        setEnv("TMPDIR", base);
        const QString taken = base + '/' + usualName();
        s.make(taken);
        const struct stat before = statOf(taken);
        if (QString(s.what) == "another user's folder" && before.st_uid == ::getuid())
            continue;  // only root can give a folder away

        const QString t = privateTempFolder();
        EXPECT_TRUE(t.startsWith(taken + '.')) << t.toStdString();
        EXPECT_TRUE(t.endsWith('/'));
        EXPECT_TRUE(isPrivateFolder(t));
        EXPECT_TRUE(createFreshFile(t + "scratch"));
        EXPECT_EQ(privateTempFolder(), t);  // the same folder for the whole run

        const struct stat after = statOf(taken);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(QDir(taken).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
    EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

TEST_F(TempFolder, WithoutAUsableParentTheCacheFolderServesAndThenNothing)
{
    setEnv("TMPDIR", path("missing/deeper"));
    setEnv("XDG_CACHE_HOME", path("cache"));
    const QString t = privateTempFolder();
    EXPECT_TRUE(t.startsWith(path("cache") + '/' + usualName() + '.')) << t.toStdString();
    EXPECT_TRUE(isPrivateFolder(t));

    setEnv("TMPDIR", path("missing/other"));
    setEnv("XDG_CACHE_HOME", writeFile("plain", "x") + "/cache");
    EXPECT_EQ(hoxtest::errorOf([] { privateTempFolder(); }), 75);
}

TEST_F(TempFolder, AFreshFolderGoesAtTheEndOnlyWhenEmpty)
{
    writeFile("tmp/" + usualName(), "taken");
    OtherRun empty([] { return privateTempFolder().toUtf8(); }, true);
    empty.waitForEnd();
    ASSERT_TRUE(empty.report().startsWith(path("tmp/") + usualName() + '.'));
    EXPECT_FALSE(exists(empty.report()));

    OtherRun holding(
        [] {
            const QString t = privateTempFolder();
            QFile f(t + "left");
            f.open(QIODevice::WriteOnly);
            return t.toUtf8();
        },
        true);
    holding.waitForEnd();
    EXPECT_TRUE(exists(holding.report() + "left"));
}

TEST_F(TempFolder, ADeadRunsScratchFilesGoAndALiveRunsStay)
{
    const QString t = privateTempFolder();
    const QString outside = path("outside/c");
    OtherRun run([&] {
        startScratchRecord(t);
        for (const char *name : {"a.txt", "two words", "replaced", "linked"})
            createFreshFile(t + name);
        createFreshFile(outside);
        return QByteArray("ready");
    });
    ASSERT_EQ(run.report(), "ready");
    ASSERT_EQ(recordsIn(t).size(), 1);
    const QString mine = writeFile("tmp/" + usualName() + "/mine", "not a scratch file");

    cleanDeadScratch(t);  // the run lives: its lock is held
    for (const char *name : {"a.txt", "two words", "replaced", "linked"})
        EXPECT_TRUE(exists(t + name)) << name;
    EXPECT_EQ(recordsIn(t).size(), 1);

    run.kill();
    // Since then another file took one name, and a link another.
    QFile::remove(t + "replaced");
    writeFile("tmp/" + usualName() + "/replaced", "someone else's");
    QFile::remove(t + "linked");
    const QString target = writeFile("target", "kept");
    QFile::link(target, t + "linked");
    // A file that only looks like a record (it does not name itself), listing "mine" exactly.
    writeFile("tmp/" + usualName() + "/.hoxley-scratch-forged",
              "hoxley scratch record 1 2\n" + identityLine(mine));

    cleanDeadScratch(t);
    EXPECT_FALSE(exists(t + "a.txt"));
    EXPECT_FALSE(exists(t + "two words"));
    EXPECT_EQ(readFile(t + "replaced"), "someone else's");
    EXPECT_TRUE(QFileInfo(t + "linked").isSymLink());
    EXPECT_EQ(readFile(target), "kept");
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(exists(mine));
    EXPECT_EQ(recordsIn(t), QStringList{".hoxley-scratch-forged"});
}

TEST_F(TempFolder, ThisRunsRecordIsLiveAndGoesAtItsEnd)
{
    const QString t = privateTempFolder();
    startScratchRecord(t);
    ASSERT_TRUE(createFreshFile(t + "copy"));
    ASSERT_EQ(recordsIn(t).size(), 1);
    cleanDeadScratch(t);
    EXPECT_TRUE(exists(t + "copy"));
    endScratchRecord();
    EXPECT_EQ(recordsIn(t), QStringList());
    EXPECT_TRUE(exists(t + "copy"));  // a normal end leaves the scratch files to their makers
}

TEST_F(TempFolder, ADeadRunsFreshFolderGoesWhenTheNextRunCleansUp)
{
    writeFile("tmp/" + usualName(), "taken");
    OtherRun dead([] {
        const QString t = privateTempFolder();
        startScratchRecord(t);
        createFreshFile(t + "copy");
        return t.toUtf8();
    });
    OtherRun live([] {
        const QString t = privateTempFolder();
        startScratchRecord(t);
        createFreshFile(t + "copy");
        return t.toUtf8();
    });
    ASSERT_FALSE(dead.report().isEmpty());
    ASSERT_NE(dead.report(), live.report());
    dead.kill();

    const QString own = privateTempFolder();
    cleanDeadScratch(own);
    EXPECT_FALSE(exists(dead.report()));
    EXPECT_TRUE(exists(live.report() + "copy"));
    EXPECT_TRUE(isPrivateFolder(own));
}

namespace {

// A file made beside an archive, as a copy on its way to its final name is: noted in the run's
// record (the note marked done when `done`).
void makeBeside(const QString &path, bool done)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    const quint64 note = noteBeside(fd, path);
    ::close(fd);
    if (done)
        forgetBeside(note);
}

// The same where there are no nameless files: noted by its name before it is made, and killed
// before it noted the file itself, holding `bytes`.
void makeComing(const QString &path, const QByteArray &bytes, bool done)
{
    const quint64 note = noteComing(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    if (done)
        forgetBeside(note);
}

}  // namespace

// The files a killed run made beside archives go at the next start while their notes apply,
// and only when the name is still the very file of ours that was noted and has the unique
// form; notes that were done, and anything else, are left alone. A file noted only by its name
// before it was made goes while it is empty.
TEST_F(TempFolder, AKilledRunsFilesBesideArchivesGoAtTheNextStart)
{
    const QString t = privateTempFolder();
    const QString beside = path("arch") + "/";
    QDir().mkpath(beside);
    const QString pending = beside + ".old.Hox.Ab12Cd", done = beside + ".done.Hox.Ef34Gh";
    const QString oddName = beside + "old.Hox.copy", replaced = beside + ".old.Hox.Zz99Yy";
    const QString comingEmpty = beside + ".e.Hox.Ab12Cd", comingFull = beside + ".f.Hox.Ef34Gh";
    const QString comingOdd = beside + "g.Hox.copy", comingDone = beside + ".d.Hox.Ij56Kl";
    OtherRun run([&] {
        startScratchRecord(t);
        makeBeside(pending, false);
        makeBeside(done, true);
        makeBeside(oddName, false);
        makeBeside(replaced, false);
        makeComing(comingEmpty, "", false);
        makeComing(comingFull, "data", false);
        makeComing(comingOdd, "", false);
        makeComing(comingDone, "", true);
        return QByteArray("ready");
    });
    ASSERT_EQ(run.report(), "ready");
    cleanDeadScratch(t);  // the run lives
    EXPECT_TRUE(exists(pending));
    EXPECT_TRUE(exists(comingEmpty));
    run.kill();
    QFile::remove(replaced);
    writeFile("arch/.old.Hox.Zz99Yy", "the user's own");

    cleanDeadScratch(t);
    EXPECT_FALSE(exists(pending));
    EXPECT_TRUE(exists(done));
    EXPECT_TRUE(exists(oddName));
    EXPECT_EQ(readFile(replaced), "the user's own");
    EXPECT_FALSE(exists(comingEmpty));
    EXPECT_EQ(readFile(comingFull), "data");
    EXPECT_TRUE(exists(comingOdd));
    EXPECT_TRUE(exists(comingDone));
    EXPECT_TRUE(QDir(t).entryList(QDir::Hidden | QDir::Files).isEmpty());
}

// An empty fresh folder of ours beside the usual one, which no run touched for over a day,
// goes at the next start; a recent one, or one holding anything, stays.
TEST_F(TempFolder, AnIdleEmptyFreshFolderGoesAtTheNextStart)
{
    const QString t = privateTempFolder();
    const QString base = QFileInfo(QDir::cleanPath(t)).path() + "/" + usualName();
    const struct {
        const char *suffix;
        bool old, empty, gone;
    } cases[] = {
        {".idle01", true, true, true},
        {".fresh1", false, true, false},
        {".full01", true, false, false},
    };
    for (const auto &c : cases) {
        const QString folder = base + c.suffix;
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        if (!c.empty)
            writeFile(folder.mid(root().size() + 1) + "/kept", "kept");
        if (c.old) {
            const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0);
        }
    }
    cleanDeadScratch(t);
    for (const auto &c : cases)
        EXPECT_EQ(exists(base + c.suffix), !c.gone) << c.suffix;
}

// A run that made scratch files and ends as the program ends (endProcess) takes its record
// with it; the scratch files stay to their makers.
TEST_F(TempFolder, ARunThatEndsNormallyLeavesNoRecord)
{
    const QString t = privateTempFolder();
    OtherRun run([&] {
        startScratchRecord(t);
        for (int i = 0; i < 12; ++i)
            createFreshFile(t + QString("copy %1").arg(i));
        return QByteArray("ready");
    }, true);
    ASSERT_EQ(run.report(), "ready");
    run.waitForEnd();
    EXPECT_EQ(recordsIn(t), QStringList());
    EXPECT_TRUE(exists(t + "copy 11"));
}

namespace {

// A run's scratch as the program leaves it in its run folder: a copy, a work folder with a file,
// and a link to a file outside, which must never be followed.
QByteArray fillRunFolder(const QString &t, const QString &outside)
{
    startScratchRecord(t);
    const QString own = runFolder(t);
    QFile copy(own + "same.bin");
    copy.open(QIODevice::WriteOnly);
    copy.write("copy");
    copy.close();
    QDir().mkpath(own + "Conv417");
    QFile work(own + "Conv417/entry.txt");
    work.open(QIODevice::WriteOnly);
    work.close();
    QFile::link(outside, own + "Conv417/outside");
    return own.toUtf8();
}

}  // namespace

// Each run gets a folder of its own inside the temp folder, made once; the next start removes a
// killed run's folder with everything in it (not what a link leads to) and leaves a live run's.
TEST_F(TempFolder, ADeadRunsOwnFolderGoesAtTheNextStartAndALiveRunsStays)
{
    const QString t = privateTempFolder();
    const QString outside = writeFile("outside/kept", "kept");
    OtherRun dead([&] { return fillRunFolder(t, outside); });
    OtherRun live([&] { return fillRunFolder(t, outside); });
    const QString deadFolder = dead.report(), liveFolder = live.report();
    ASSERT_TRUE(deadFolder.startsWith(t + "hoxley-run-")) << deadFolder.toStdString();
    ASSERT_TRUE(liveFolder.startsWith(t + "hoxley-run-")) << liveFolder.toStdString();
    ASSERT_NE(deadFolder, liveFolder);
    EXPECT_TRUE(isPrivateFolder(deadFolder));

    cleanDeadScratch(t);  // both live
    EXPECT_TRUE(exists(deadFolder + "Conv417/entry.txt"));
    dead.kill();
    cleanDeadScratch(t);
    EXPECT_FALSE(exists(deadFolder));
    EXPECT_EQ(readFile(outside), "kept");
    EXPECT_TRUE(exists(liveFolder + "same.bin"));
    EXPECT_TRUE(exists(liveFolder + "Conv417/entry.txt"));
    EXPECT_EQ(recordsIn(t).size(), 1);

    // This run's own folder is another, the same at every call, and made again when it went.
    startScratchRecord(t);
    const QString mine = runFolder(t);
    EXPECT_EQ(runFolder(t), mine);
    EXPECT_NE(mine, liveFolder);
    ASSERT_TRUE(QDir(mine).removeRecursively());
    EXPECT_EQ(runFolder(t), mine);
    EXPECT_TRUE(isPrivateFolder(mine));
    endScratchRecord();
}

// A normal end removes an empty run folder and the record. A run folder that still holds files
// (a copy handed to a viewer) stays with its record, also at the next start, until it was left
// alone for a day; a start then removes both. A run that keeps no record in a temp folder gets a
// fresh folder of its own there, which goes at its end when empty.
TEST_F(TempFolder, ANormalEndLeavesHandedCopiesForADay)
{
    const QString t = privateTempFolder();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "holding a copy" : "empty");
        OtherRun run(
            [&] {
                startScratchRecord(t);
                const QString own = runFolder(t);
                if (full) {
                    QFile copy(own + "viewed.txt");
                    copy.open(QIODevice::WriteOnly);
                }
                return own.toUtf8();
            },
            true);
        run.waitForEnd();
        EXPECT_EQ(exists(run.report()), full);
        EXPECT_EQ(recordsIn(t).size(), full ? 1 : 0);
        cleanDeadScratch(t);
        EXPECT_EQ(exists(run.report() + "viewed.txt"), full);
        const struct timespec dayAgo[2] = {{::time(nullptr) - 25 * 3600, 0},
                                           {::time(nullptr) - 25 * 3600, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(run.report()).constData(), dayAgo, 0);
        cleanDeadScratch(t);
        EXPECT_FALSE(exists(run.report()));
        EXPECT_EQ(recordsIn(t), QStringList());
    }

    const QString elsewhere = path("elsewhere") + "/";
    QDir().mkpath(elsewhere);
    OtherRun unrecorded([&] { return runFolder(elsewhere).toUtf8(); }, true);
    unrecorded.waitForEnd();
    EXPECT_TRUE(unrecorded.report().startsWith(elsewhere + "hoxley-run-"));
    EXPECT_FALSE(exists(unrecorded.report()));
    EXPECT_EQ(hoxtest::errorOf([] { runFolder(QString()); }), 75);
}
