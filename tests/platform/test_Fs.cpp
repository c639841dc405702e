#include "platform/fs/FindData.h"
#include "platform/fs/FlushBehind.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/SameFile.h"
#include "platform/fs/ShortPath.h"

#include "FlushOrder.h"
#include "NoUnnamedFiles.h"
#include "TestEnv.h"
#include "platform/fs/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fs;

namespace {

class Fs : public hoxtest::TestEnv {};

}  // namespace

TEST_F(Fs, ShortPathNameIsTheLongPathWhenItExists)
{
    const QString f = writeFile("a long name.txt", "x");
    EXPECT_EQ(shortPathName(f), f);
    EXPECT_EQ(shortPathName(root()), root());
    EXPECT_EQ(shortPathName(path("nope")), QString());
    EXPECT_EQ(shortPathName(QString()), QString());
}

TEST_F(Fs, SameFileComparesDeviceAndInode)
{
    const QString a = writeFile("d/a", "x");
    const QString b = writeFile("d/b", "x");
    ::link(a.toLocal8Bit().constData(), path("d/hard").toLocal8Bit().constData());
    EXPECT_TRUE(sameFile(a, root() + "/d//a"));
    EXPECT_TRUE(sameFile(a, path("d/hard")));
    EXPECT_TRUE(sameFile(a, root() + "/d/../d/a"));
    EXPECT_FALSE(sameFile(a, b));
    EXPECT_FALSE(sameFile(a, path("d/none")));
}

TEST_F(Fs, FindDataDescribesTheFile)
{
    const QString f = writeFile("f/data.bin", QByteArray(70000, 'x'));
    const FindData d = findFileData(f);
    EXPECT_EQ(d.cFileName, "data.bin");
    EXPECT_EQ(d.size(), 70000u);
    EXPECT_EQ(d.dwFileAttributes, uint32_t(attrNormal));
    EXPECT_NE(d.ftCreationTime.value(), 0u);
    EXPECT_LE(d.ftCreationTime.value(), d.ftLastWriteTime.value() + 10000000u);

    ::chmod(f.toLocal8Bit().constData(), 0444);
    EXPECT_EQ(findFileData(f).dwFileAttributes, uint32_t(attrReadOnly));
    writeFile("f/.hidden", "");
    EXPECT_EQ(findFileData(path("f/.hidden")).dwFileAttributes, uint32_t(attrHidden));
    EXPECT_EQ(findFileData(path("f")).dwFileAttributes, uint32_t(attrDirectory));
    EXPECT_EQ(findFileData(path("f") + "/*.BIN").cFileName, "data.bin");

    const FindData none = findFileData(path("f/absent"));
    EXPECT_EQ(none.dwFileAttributes, 0u);
    EXPECT_EQ(none.ftCreationTime.value(), 0u);
    EXPECT_TRUE(none.cFileName.isEmpty());
}

// One look gives what findFileData says of the path and what stat says of the file it names,
// for every kind of path a folder can hold.
TEST_F(Fs, ALookAtAPathAgreesWithFindDataAndStat)
{
    const QString data = writeFile("l/data.bin", QByteArray(5000, 'x'));
    writeFile("l/empty", "");
    writeFile("l/a*b", "pattern");
    writeFile("l/aXb", "first");
    QDir().mkpath(path("l/sub"));
    ::symlink(data.toLocal8Bit().constData(), path("l/link").toLocal8Bit().constData());
    ::symlink(path("l/sub").toLocal8Bit().constData(), path("l/linkdir").toLocal8Bit().constData());
    ::symlink(path("l/gone").toLocal8Bit().constData(), path("l/dangling").toLocal8Bit().constData());
    for (const char *name : {"data.bin", "empty", "a*b", "sub", "link", "linkdir", "dangling",
                             "absent", ""}) {
        SCOPED_TRACE(name);
        const QString p = path("l/") + name;
        const FileLook look = lookAt(p);
        const FindData find = findFileData(p);
        EXPECT_EQ(look.find.cFileName, find.cFileName);
        EXPECT_EQ(look.find.dwFileAttributes, find.dwFileAttributes);
        EXPECT_EQ(look.find.ftCreationTime, find.ftCreationTime);
        EXPECT_EQ(look.find.ftLastWriteTime, find.ftLastWriteTime);
        EXPECT_EQ(look.find.size(), find.size());
        struct stat st {};
        const bool found = ::stat(p.toLocal8Bit().constData(), &st) == 0;
        EXPECT_EQ(look.found, found);
        EXPECT_EQ(look.length(), found ? qint64(st.st_size) : -1);
        EXPECT_EQ(look.isDirectory, found && S_ISDIR(st.st_mode));
        EXPECT_EQ(look.hasData(), found && !S_ISDIR(st.st_mode) && st.st_size != 0);
        EXPECT_EQ(look.isFile(st.st_dev, st.st_ino), found);
    }
    EXPECT_FALSE(lookAt(path("l/link")).isFile(lookAt(path("l/empty")).device,
                                               lookAt(path("l/empty")).inode));
}

TEST_F(Fs, FileTimeConvertsInUtc)
{
    // 2001-02-03 04:05:06 UTC, a Saturday.
    const FileTime ft = FileTime::fromUnix(981173106, 700000000);
    EXPECT_EQ(ft.value(), (981173106ULL + 11644473600ULL) * 10000000ULL + 7000000ULL);
    SystemTime st;
    ASSERT_TRUE(fileTimeToSystemTime(ft, st));
    EXPECT_EQ(st, (SystemTime{2001, 2, 6, 3, 4, 5, 6, 700}));
    FileTime back;
    ASSERT_TRUE(systemTimeToFileTime(st, back));
    EXPECT_EQ(back, ft);

    ASSERT_TRUE(fileTimeToSystemTime(FileTime{}, st));
    EXPECT_EQ(st, (SystemTime{1601, 1, 1, 1, 0, 0, 0, 0}));  // 1 Jan 1601 was a Monday
    EXPECT_FALSE(fileTimeToSystemTime(FileTime::fromValue(0x8000000000000000ULL), st));
    EXPECT_FALSE(systemTimeToFileTime(SystemTime{2001, 13, 0, 1, 0, 0, 0, 0}, back));

    setEnv("TZ", "UTC");
    ::tzset();
    EXPECT_EQ(fileTimeToLocalFileTime(ft), ft);
}

namespace {

// Makes an unnamed file holding `bytes` in the folder and names it `name` there: the result of
// linkUnnamed (0 or errno). With `unprivileged`, the process first gives up every capability,
// which also makes its credentials differ from those the file was opened with: the kernel then
// refuses to link the descriptor itself, as kernels before 6.10 do for any unprivileged
// process, and the /proc link must serve. Each try runs in a child of its own, so the choice
// linkUnnamed remembers stays there.
int linkInChild(const QByteArray &folder, const QByteArray &name, const QByteArray &bytes,
                bool unprivileged)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), bytes.size()) != bytes.size())
            ::_exit(100);
        if (unprivileged) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct none[2]{};
            if (::syscall(SYS_capset, &header, none) != 0)
                ::_exit(101);
        }
        // The second name shows that the choice made at the first link holds for later ones.
        const QByteArray path = folder + "/" + name;
        if (fs::linkUnnamed(fd, path.constData()) != 0)
            ::_exit(errno);
        ::_exit(fs::linkUnnamed(fd, (path + ".again").constData()) == 0 ? 0 : 102);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(Fs, AnUnnamedFileIsNamedWithOrWithoutThePrivilegeToLinkItsDescriptor)
{
    const QByteArray folder = QFile::encodeName(path("d"));
    QDir().mkpath(path("d"));
    writeFile("d/taken", "old");
    for (const bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "unprivileged" : "as started");
        const QByteArray name = unprivileged ? "u" : "p";
        EXPECT_EQ(linkInChild(folder, name, "new bytes", unprivileged), 0);
        for (const QByteArray &named : {name, name + ".again"}) {
            QFile file(path("d/" + QString(named)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "new bytes");
        }
        // A name that is taken stays as it was, either way.
        EXPECT_EQ(linkInChild(folder, "taken", "new bytes", unprivileged), EEXIST);
        QFile taken(path("d/taken"));
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        EXPECT_EQ(taken.readAll(), "old");
        EXPECT_EQ(linkInChild(folder, "none/x", "new bytes", unprivileged), ENOENT);
    }
}

namespace {

int modeOf(const QString &p)
{
    struct stat st {};
    ::stat(QFile::encodeName(p).constData(), &st);
    return st.st_mode & 07777;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

}  // namespace

// A new file takes only a free name: one that is taken (a file, or a link to a missing file)
// stays as it was and the new file goes, with nameless files and without them. A replacement
// takes the place of what is there, with the bits asked for.
TEST_F(Fs, ANewFileTakesAFreeNameOrReplacesWhatIsThere)
{
    hoxtest::alsoWithoutUnnamedFiles();
    QDir().mkpath(path("d"));
    const QString taken = writeFile("d/taken", "old");
    const QString link = path("d/link");
    ASSERT_EQ(::symlink(QFile::encodeName(path("d/missing")).constData(),
                        QFile::encodeName(link).constData()), 0);
    for (const QString &target : {taken, link}) {
        for (const bool flushed : {true, false}) {
            SCOPED_TRACE(target.toStdString() + (flushed ? ", flushed" : ", unflushed"));
            {
                NewFile file(target, 0644);
                ASSERT_TRUE(file.ok());
                file.writeAt("new", 0);
                errno = 0;
                EXPECT_FALSE(flushed ? file.linkInPlace() : file.linkUnflushed());
                EXPECT_EQ(errno, EEXIST);
            }
            EXPECT_EQ(namesIn(path("d")), QStringList({"link", "taken"}));
            EXPECT_EQ(readFile(taken), "old");
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }
    }
    NewFile free(path("d/free"), 0640);
    free.writeAt("free", 0);
    EXPECT_TRUE(free.linkInPlace());
    NewFile over(taken, 0600);
    over.writeAt("new", 0);
    EXPECT_TRUE(over.replaceTarget());
    EXPECT_EQ(readFile(taken), "new");
    EXPECT_EQ(modeOf(taken), 0600);
    EXPECT_EQ(readFile(path("d/free")), "free");
    EXPECT_EQ(modeOf(path("d/free")), 0640);
    EXPECT_EQ(namesIn(path("d")), QStringList({"free", "link", "taken"}));
}

// A file that others look for is on disk before it takes its name, as strace sees the calls:
// the whole-or-absent writer's new name (as the journal takes it) and replacement, and a file
// replaced atomically, with nameless files and without them.
TEST_F(Fs, ANewFileIsOnDiskBeforeItTakesItsName)
{
    hoxtest::alsoWithoutUnnamedFiles();
    if (const QString traced = hoxtest::tracedFolder(); !traced.isEmpty()) {
        NewFile placed(traced + "/placed", 0600);
        placed.writeAt("journal", 0);
        ASSERT_TRUE(placed.linkInPlace());
        NewFile replacing(traced + "/replaced", 0644);
        replacing.writeAt(QByteArray(70000, 'r'), 0);
        ASSERT_TRUE(replacing.replaceTarget());
        ASSERT_TRUE(fs::replaceFileAtomically(traced + "/settings.ini", "[Settings]"));
        return;
    }
    if (!QFileInfo::exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed";
    const QString folder = path("traced");
    writeFile("traced/replaced", "old");
    const QByteArray trace = hoxtest::traceThisTest(folder, path("trace.log"));
    const QStringList targets = {folder + "/placed", folder + "/replaced",
                                 folder + "/settings.ini"};
    EXPECT_EQ(hoxtest::namedBeforeFlushed(trace, targets), QStringList());
    EXPECT_EQ(readFile(folder + "/replaced"), QByteArray(70000, 'r'));
    EXPECT_EQ(namesIn(folder), QStringList({"placed", "replaced", "settings.ini"}));
}

// A file flushed behind its writer is flushed through a description of its own, which goes with
// the object (its thread ended): the writer's descriptor is never the one whose flush could take
// a write-back error away from the writer's own flush. A descriptor that is no regular file
// gets no thread.
TEST_F(Fs, AFileFlushedBehindItsWriterIsFlushedThroughADescriptionOfItsOwn)
{
    const QString file = writeFile("written.bin", QByteArray(1 << 20, 'x'));
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat written {};
    ASSERT_EQ(::fstat(fd, &written), 0);
    // The descriptors of this process open on the written file.
    const auto openOnIt = [&] {
        QStringList found;
        for (const QString &name : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System)) {
            struct stat st {};
            if (::stat(QFile::encodeName("/proc/self/fd/" + name).constData(), &st) == 0
                && st.st_dev == written.st_dev && st.st_ino == written.st_ino)
                found << name;
        }
        return found;
    };
    {
        FlushBehind behind(fd);
        ASSERT_TRUE(behind.started());
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(::write(fd, "more", 4), 4);
            behind.request();
        }
        const QStringList open = openOnIt();
        ASSERT_EQ(open.size(), 2);
        const int other = open[0].toInt() == fd ? open[1].toInt() : open[0].toInt();
        EXPECT_EQ(::fcntl(other, F_GETFL) & O_ACCMODE, O_RDONLY);
        EXPECT_NE(::fcntl(other, F_GETFD) & FD_CLOEXEC, 0);
    }
    EXPECT_EQ(openOnIt(), QStringList{QString::number(fd)});
    EXPECT_EQ(::fdatasync(fd), 0);
    ::close(fd);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    {
        FlushBehind behind(pipeFds[1]);
        EXPECT_FALSE(behind.started());
        behind.request();
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}
