// FILESPLITTER.OCX through its C interface: the members by dispatch id, the part names beyond
// three digits, a join that never writes through a link nor reads through one, and splits and
// joins killed at any write or stopped by a full disk (in a child process, under strace).
#include "TestEnv.h"
#include "components/FileSplitter.h"
extern "C" {
#include "components/ZipDllSupport.h"
}

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <iostream>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

struct Control {
    FileSplitObject *(*create)();
    void (*release)(FileSplitObject *);
    int32_t (*putNumber)(FileSplitObject *, int32_t, int16_t);
    int32_t (*putText)(FileSplitObject *, int32_t, const char *);
    int32_t (*invoke)(FileSplitObject *, int32_t);
    const char *(*errorText)(const FileSplitObject *);
};

template<typename F>
void bind(void *handle, const char *name, F &f)
{
    f = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_TRUE(f) << name;
}

class FileSplitter : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        const QString path = qEnvironmentVariable("HOXLEY_PROGRAM_DIR") + "/"
                             + HOX_FILESPLITTER_LIBRARY_NAME;
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << dlerror();
        bind(handle, "FileSplitCreate", c.create);
        bind(handle, "FileSplitRelease", c.release);
        bind(handle, "FileSplitPutNumber", c.putNumber);
        bind(handle, "FileSplitPutText", c.putText);
        bind(handle, "FileSplitInvoke", c.invoke);
        bind(handle, "FileSplitErrorText", c.errorText);
        object = c.create();
    }
    void TearDown() override
    {
        if (object)
            c.release(object);
        TestEnv::TearDown();
    }
    int32_t split(const QString &file, int16_t count)
    {
        c.putText(object, FILESPLIT_DISPID_SPLITSOURCEFILE, QFile::encodeName(file));
        c.putNumber(object, FILESPLIT_DISPID_FRAGMENTCOUNT, count);
        return c.invoke(object, FILESPLIT_DISPID_SPLIT);
    }
    int32_t join(const QString &file)
    {
        c.putText(object, FILESPLIT_DISPID_JOINTARGETFILE, QFile::encodeName(file));
        return c.invoke(object, FILESPLIT_DISPID_JOIN);
    }

    QString library() const
    {
        return qEnvironmentVariable("HOXLEY_PROGRAM_DIR") + "/" + HOX_FILESPLITTER_LIBRARY_NAME;
    }

    struct Child {
        bool killed = false;
        int result = -1;
        QString output;
    };
    // One split ({"split", file, count}) or join ({"join", file}) in a child process, under
    // strace with `inject` ("write:error=ENOSPC:when=3", ...) when one is given, counting only
    // the calls on the file `onPath` when one is given.
    Child runChild(const QStringList &operation, const QString &inject = {},
                   const QString &onPath = {}) const
    {
        QStringList arguments = QStringList{library()} + operation;
        QString program = FILE_SPLIT_DRIVER;
        if (!inject.isEmpty()) {
            arguments = QStringList{"-f", "-qq", "-o", "/dev/null", "-e",
                                    "trace=" + inject.section(':', 0, 0), "-e",
                                    "inject=" + inject, program} + arguments;
            if (!onPath.isEmpty())
                arguments = QStringList{"-P", onPath} + arguments;
            program = "strace";
        }
        QProcess p;
        p.start(program, arguments);
        const bool finished = p.waitForFinished(120000);
        EXPECT_TRUE(finished) << inject.toStdString();
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode(),
                QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    }

    // The file `relative` (below root()) as `first`, split into `firstCount` parts, changed to
    // `now` and split into `count` parts by a run killed once its list is in place: the new
    // parts wait in their folder.
    void cutShortAfterCommit(const QString &relative, const QByteArray &first, int16_t firstCount,
                             const QByteArray &now, int count)
    {
        const QString file = writeFile(relative, first);
        ASSERT_EQ(split(file, firstCount), 0) << c.errorText(object);
        writeFile(relative, now);
        ASSERT_TRUE(runChild({"split", file, QString::number(count)},
                             "renameat:signal=KILL:when=2").killed);
    }

    Control c{};
    FileSplitObject *object = nullptr;
};

QByteArray bytesOf(int size, int seed)
{
    QByteArray bytes(size, '\0');
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (char &b : bytes) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 23);
    }
    return bytes;
}

// The names in a folder that a split or join makes for the time being, in order.
std::string leftovers(const QString &folder)
{
    return QDir(folder)
        .entryList({".hoxzip-*"}, QDir::AllEntries | QDir::Hidden | QDir::System)
        .join(' ')
        .toStdString();
}

// A set as older builds wrote it: the parts alone, no list.
void writeOldSet(const QString &file, const QByteArray &bytes, int count)
{
    const int chunk = int(bytes.size()) / count;
    for (int i = 0; i < count; ++i) {
        QFile part(file + QString::asprintf(".%03d", i + 1));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(bytes.mid(i * chunk, i == count - 1 ? -1 : chunk));
    }
}

// The parts of `leaf` in the folder, "<leaf>.000" (the list) included, in order.
QStringList partsIn(const QString &folder, const QString &leaf)
{
    const QRegularExpression part("^" + QRegularExpression::escape(leaf) + "\\.[0-9]{3,}$");
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name)
        .filter(part);
}

// The names of a set of `count` parts of `leaf`, with its list or (as older builds wrote) not.
QStringList setOf(const QString &leaf, int count, bool listed)
{
    QStringList names;
    for (int i = listed ? 0 : 1; i <= count; ++i)
        names << leaf + QString::asprintf(".%03d", i);
    return names;
}

// The kinds of system calls that write, each swept on its own.
const char *const writeCalls[] = {"openat",   "write",  "renameat,renameat2", "unlinkat",
                                  "mkdirat",  "fsync",  "close",              "flock",
                                  "fchmod"};

TEST_F(FileSplitter, RefusesWhatItDoesNotHaveAndWhatWasNotSet)
{
    EXPECT_EQ(c.invoke(object, FILESPLIT_DISPID_SPLIT), FILESPLIT_ERR_BAD_CALL);
    EXPECT_EQ(c.invoke(object, FILESPLIT_DISPID_JOIN), FILESPLIT_ERR_BAD_CALL);
    EXPECT_EQ(c.invoke(object, FILESPLIT_DISPID_FRAGMENTCOUNT), FILESPLIT_ERR_NO_MEMBER);
    EXPECT_EQ(c.putNumber(object, FILESPLIT_DISPID_SPLIT, 2), FILESPLIT_ERR_NO_MEMBER);
    EXPECT_EQ(c.putText(object, FILESPLIT_DISPID_FRAGMENTCOUNT, "x"), FILESPLIT_ERR_NO_MEMBER);
    EXPECT_STRNE(c.errorText(object), "");

    const QString file = writeFile("f.bin", "0123456789");
    struct Case { QString path; int16_t count; int32_t result; } cases[] = {
        {file, -3, FILESPLIT_ERR_BAD_VALUE},
        {path("missing.bin"), 2, FILESPLIT_ERR_FILE_NOT_FOUND},
        {root() + "/no/such/folder/f.bin", 2, FILESPLIT_ERR_PATH_NOT_FOUND},
        {root(), 2, FILESPLIT_ERR_PATH_ACCESS},  // a folder
        {file, 10, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(split(k.path, k.count), k.result) << k.path.toStdString() << " " << k.count;
    EXPECT_STREQ(c.errorText(object), "");
    EXPECT_EQ(join(root() + "/no/such/folder/f.bin"), FILESPLIT_ERR_PATH_NOT_FOUND);
}

TEST_F(FileSplitter, PartsBeyondNineHundredNinetyNineKeepTheirOrder)
{
    QByteArray bytes;
    for (int i = 0; i < 1200; ++i)
        bytes += char(i * 7);
    const QString file = writeFile("many/data", bytes);
    ASSERT_EQ(split(file, 1200), 0) << c.errorText(object);
    EXPECT_EQ(readFile(file + ".999"), bytes.mid(998, 1));
    EXPECT_EQ(readFile(file + ".1000"), bytes.mid(999, 1));
    QFile::remove(file);
    ASSERT_EQ(join(file), 0) << c.errorText(object);
    EXPECT_EQ(readFile(file), bytes);
}

TEST_F(FileSplitter, JoinReplacesALinkInsteadOfWritingThroughIt)
{
    const QString file = writeFile("j/target", "abcdef");
    ASSERT_EQ(split(file, 2), 0);
    const QString elsewhere = writeFile("elsewhere", "not to be touched");
    QFile::remove(file);
    ASSERT_TRUE(QFile::link(elsewhere, file));
    ASSERT_EQ(join(file), 0) << c.errorText(object);
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(readFile(file), "abcdef");
    EXPECT_EQ(readFile(elsewhere), "not to be touched");
}

// A split or a join killed at the k-th call of each kind of write. A split of a changed file
// over the set of its older version (a set with its list, or one older builds wrote): the file
// split is untouched, and the next join gives the old file or the new one, whole. A join over an
// older target (of a set with its list, one older builds wrote, or one whose split was cut short
// after its commit): the target is the file it was or the joined one, whole, and the next join
// gives the joined file. The same for a split and a join of another file in a folder where a
// split was cut short after its commit: that split is finished, never lost, and its join gives
// the file it split. Either way the folder then holds the one set and nothing else of ours.
TEST_F(FileSplitter, KilledAtAnyWriteLeavesTheOldFileOrTheNewWhole)
{
    const QString folder = path("k");
    const QByteArray before = bytesOf(7000, 1), after = bytesOf(7003, 2);  // the file split
    const QByteArray parts = bytesOf(9001, 3), target = bytesOf(4000, 4);  // the set joined
    const QByteArray besideNew = bytesOf(7500, 13);  // the split cut short beside another's
    // `name` split into 7, changed to `now` and split into 5, killed once its list is in place.
    const auto cutShort = [&](const QString &name, const QByteArray &now) {
        cutShortAfterCommit("k/" + name, bytesOf(8000, 5), 7, now, 5);
        ASSERT_NE(leftovers(folder), "");  // the folder of the new parts
    };
    const auto splitOver = [&](const QString &name, bool listed) {
        writeFile("k/" + name, before);
        if (listed) {
            ASSERT_EQ(split(folder + "/" + name, 7), 0) << c.errorText(object);
        } else {
            writeOldSet(folder + "/" + name, before, 7);
        }
        writeFile("k/" + name, after);
    };
    const auto listedSet = [&](const QString &name) {
        writeFile("k/" + name, parts);
        ASSERT_EQ(split(folder + "/" + name, 5), 0);
        writeFile("k/" + name, target);
    };
    struct Set { int count; bool listed; };
    const struct {
        const char *road;
        bool splits;
        const char *name;  // the file split or joined
        std::function<void()> make;  // the folder's files before the operation
        Set old, made;  // the set before, and the one the operation makes
        bool beside;  // "f" was cut short after its commit beside "g"
    } roads[] = {
        {"split over a listed set", true, "f", [&] { splitOver("f", true); }, {7, true},
         {5, true}, false},
        {"split over an old set", true, "f", [&] { splitOver("f", false); }, {7, false},
         {5, true}, false},
        {"join of a listed set", false, "f", [&] { listedSet("f"); }, {5, true}, {5, true},
         false},
        {"join of an old set", false, "f", [&] {
             writeOldSet(folder + "/f", parts, 5);
             writeFile("k/f", target);
         }, {5, false}, {5, false}, false},
        {"join of a set committed", false, "f", [&] {
             cutShort("f", parts);
             writeFile("k/f", target);
         }, {5, true}, {5, true}, false},
        {"split beside another file's split committed", true, "g", [&] {
             splitOver("g", true);
             cutShort("f", besideNew);
         }, {7, true}, {5, true}, true},
        {"join beside another file's split committed", false, "g", [&] {
             listedSet("g");
             cutShort("f", besideNew);
         }, {5, true}, {5, true}, true},
    };
    std::map<bool, int> points;  // by splits
    for (const auto &row : roads) {
        const QString file = folder + "/" + row.name;
        const QByteArray oldBytes = row.splits ? before : target;
        const QByteArray newBytes = row.splits ? after : parts;
        const QStringList operation =
            row.splits ? QStringList{"split", file, "5"} : QStringList{"join", file};
        for (const char *call : writeCalls) {
            for (int k = 1; k < 300; ++k) {
                SCOPED_TRACE(QString("%1, %2 #%3").arg(row.road, call).arg(k).toStdString());
                QDir(folder).removeRecursively();
                QDir().mkpath(folder);
                row.make();
                const Child child =
                    runChild(operation, QString("%1:signal=KILL:when=%2").arg(call).arg(k));
                const QByteArray left = readFile(file);
                ASSERT_EQ(join(file), 0) << c.errorText(object);
                const QByteArray joined = readFile(file);
                // What the operation made: the set a split wrote, or the target a join wrote.
                const QByteArray made = row.splits ? joined : left;
                EXPECT_TRUE(made == oldBytes || made == newBytes) << made.size();
                EXPECT_EQ(row.splits ? left : joined, newBytes);
                const Set set = row.splits && made == oldBytes ? row.old : row.made;
                EXPECT_EQ(partsIn(folder, row.name), setOf(row.name, set.count, set.listed));
                if (row.beside) {
                    ASSERT_EQ(join(folder + "/f"), 0) << c.errorText(object);
                    EXPECT_EQ(readFile(folder + "/f"), besideNew);
                    EXPECT_EQ(partsIn(folder, "f"), setOf("f", 5, true));
                }
                EXPECT_EQ(leftovers(folder), "");
                if (!child.killed) {
                    EXPECT_EQ(made, newBytes) << child.output.toStdString();
                    break;
                }
                ++points[row.splits];
            }
        }
    }
    std::cout << "split: killed at " << points[true] << " points\n";
    std::cout << "join: killed at " << points[false] << " points\n";
}

// A full disk at any write, sync or new folder of a split or a join: the failure is reported as
// one, every file stays as it was and nothing is left behind.
TEST_F(FileSplitter, AFullDiskLeavesEveryFileAsItWas)
{
    const QString folder = path("d"), file = folder + "/f";
    const QByteArray before = bytesOf(7000, 6), after = bytesOf(7003, 7);
    const struct {
        const char *operation;
        const char *call;
    } cases[] = {{"split", "write"}, {"split", "fsync"}, {"split", "mkdirat"},
                 {"join", "write"},  {"join", "fsync"}};
    int failures = 0;
    for (const auto &row : cases) {
        const int failuresBefore = failures;
        for (int k = 1; k < 100; ++k) {
            SCOPED_TRACE(QString("%1, %2 #%3").arg(row.operation, row.call).arg(k).toStdString());
            QDir(folder).removeRecursively();
            writeFile("d/f", before);
            ASSERT_EQ(split(file, 7), 0);
            writeFile("d/f", after);
            const bool splitting = !strcmp(row.operation, "split");
            const QStringList operation =
                splitting ? QStringList{"split", file, "5"} : QStringList{"join", file};
            const Child child =
                runChild(operation, QString("%1:error=ENOSPC:when=%2").arg(row.call).arg(k));
            ASSERT_FALSE(child.killed);
            if (child.result == 0)
                break;
            ++failures;
            EXPECT_EQ(child.result, FILESPLIT_ERR_DISK_FULL);
            EXPECT_TRUE(child.output.contains("No space left on device"))
                << child.output.toStdString();
            EXPECT_EQ(readFile(file), after);
            EXPECT_EQ(leftovers(folder), "");
            ASSERT_EQ(join(file), 0) << c.errorText(object);
            EXPECT_EQ(readFile(file), before);
        }
        EXPECT_GT(failures, failuresBefore) << row.operation << " never met its " << row.call;
    }
    std::cout << "full disk: " << failures << " cases\n";
}

// A file split or a part joined that ends before its size while it is read (another program
// cut it short) is a failure, not a split or a join of fewer bytes: every file stays as it was.
TEST_F(FileSplitter, AFileThatEndsWhileItIsReadIsAFailure)
{
    const QString folder = path("e"), file = folder + "/f";
    const struct {
        QStringList operation;
        QString read;  // the file whose read finds its end too early
        const char *when;  // which read of it
        const char *message;
    } cases[] = {
        {{"split", file, "3"}, file, "2",
         "A fragment cannot be written from %1: Input/output error"},
        {{"join", file}, file + ".002", "1", "Cannot join the fragment f.002: Input/output error"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.operation[0].toStdString());
        QDir(folder).removeRecursively();
        writeFile("e/f", bytesOf(3000, 18));
        const bool joining = row.operation[0] == "join";
        if (joining) {
            ASSERT_EQ(split(file, 3), 0) << c.errorText(object);
            writeFile("e/f", "kept");
        }
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        const Child child =
            runChild(row.operation, QString("pread64:retval=0:when=") + row.when, row.read);
        EXPECT_EQ(child.result, FILESPLIT_ERR_PATH_ACCESS);
        EXPECT_EQ(child.output, QString(row.message).replace("%1", file));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(readFile(file), joining ? QByteArray("kept") : bytesOf(3000, 18));
        EXPECT_EQ(leftovers(folder), "");
    }
}

// A set that is not what the split wrote joins nothing and says why; the target stays.
TEST_F(FileSplitter, JoinRefusesASetThatIsNotTheOneSplit)
{
    const QString folder = path("r"), file = folder + "/f";
    const QString outside = writeFile("outside", bytesOf(5000, 8).mid(3000, 1000));
    int held = -1;
    auto replace = [](const QString &part, const QByteArray &bytes) {
        QFile::remove(part);
        QFile f(part);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The list changed by `edit` (little-endian numbers at their offsets: the total size at 16,
    // the folder's name at 24, part i's size at 48 + 12 i), its own check sum made right again.
    auto relist = [&](const std::function<void(QByteArray &)> &edit) {
        QByteArray list = readFile(file + ".000");
        edit(list);
        const auto put = [&](int at, uint64_t v, int size) {
            for (int i = 0; i < size; ++i)
                list[at + i] = char(v >> (8 * i));
        };
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(list.constData()),
                                uInt(list.size() - 4));
        put(int(list.size()) - 4, crc, 4);
        replace(file + ".000", list);
    };
    const auto add = [](QByteArray &list, int at, int64_t v) {
        uint64_t x = 0;
        for (int i = 7; i >= 0; --i)
            x = x << 8 | uint8_t(list[at + i]);
        x += uint64_t(v);
        for (int i = 0; i < 8; ++i)
            list[at + i] = char(x >> (8 * i));
    };
    const QString damaged = "%1.000, the list of the fragments, is damaged or was not written "
                            "by the file splitter; nothing was joined.";
    const struct {
        const char *what;
        bool listed;
        std::function<void()> spoil;
        int32_t result;
        QString message;
    } cases[] = {
        {"a part is a link to the same bytes outside", true,
         [&] { QFile::remove(file + ".004"); QFile::link(outside, file + ".004"); },
         FILESPLIT_ERR_PATH_ACCESS, "The fragment %1.004 is a symbolic link; nothing was joined."},
        {"the same in a set older builds wrote", false,
         [&] { QFile::remove(file + ".004"); QFile::link(outside, file + ".004"); },
         FILESPLIT_ERR_PATH_ACCESS, "The fragment %1.004 is a symbolic link; nothing was joined."},
        {"a part holds other bytes", true, [&] { replace(file + ".003", bytesOf(1000, 9)); },
         FILESPLIT_ERR_BAD_FILE,
         "The fragment %1.003 is not the one the split wrote (its bytes differ); nothing was "
         "joined."},
        {"a part is shorter", true, [&] { replace(file + ".002", bytesOf(999, 9)); },
         FILESPLIT_ERR_BAD_FILE,
         "The fragment %1.002 has 999 bytes where the split wrote 1000; nothing was joined."},
        {"a part is longer, its first bytes as split", true,
         [&] { replace(file + ".002", bytesOf(5000, 8).mid(1000, 1000) + "more"); },
         FILESPLIT_ERR_BAD_FILE,
         "The fragment %1.002 has 1004 bytes where the split wrote 1000; nothing was joined."},
        {"the last part is missing", true, [&] { QFile::remove(file + ".005"); },
         FILESPLIT_ERR_FILE_NOT_FOUND, "The fragment %1.005 is missing"},
        {"a part is a pipe", true,
         [&] { QFile::remove(file + ".001"); mkfifo(QFile::encodeName(file + ".001"), 0600); },
         FILESPLIT_ERR_PATH_ACCESS, "The fragment %1.001 is not a file; nothing was joined."},
        {"the list is damaged", true,
         [&] { QByteArray list = readFile(file + ".000"); list[30] = char(list[30] ^ 1);
               replace(file + ".000", list); },
         FILESPLIT_ERR_BAD_FILE, damaged},
        {"the list's total is not the sum of its parts", true,
         [&] { relist([&](QByteArray &l) { add(l, 16, 1); }); }, FILESPLIT_ERR_BAD_FILE, damaged},
        {"the list gives a part no bytes", true,
         [&] { relist([&](QByteArray &l) { add(l, 48, -1000); add(l, 60, 1000); }); },
         FILESPLIT_ERR_BAD_FILE, damaged},
        {"the list names a folder that is none of ours", true,
         [&] { relist([](QByteArray &l) { l.replace(24, 20, "../../outside/folder"); }); },
         FILESPLIT_ERR_BAD_FILE, damaged},
        {"the list is a link to a list", true,
         [&] { QFile::rename(file + ".000", outside + ".000");
               QFile::link(outside + ".000", file + ".000"); },
         FILESPLIT_ERR_BAD_FILE, damaged},
        {"a gap in a set older builds wrote", false, [&] { QFile::remove(file + ".003"); },
         FILESPLIT_ERR_FILE_NOT_FOUND, "The fragment %1.003 is missing"},
        {"another join works in the folder", true,
         [&] { held = open(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
               ASSERT_EQ(flock(held, LOCK_EX), 0); },
         FILESPLIT_ERR_PATH_ACCESS,
         "Another split or join is at work in the folder of %1; try again when it has "
         "finished."},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        QDir(folder).removeRecursively();
        const QByteArray bytes = bytesOf(5000, 8);
        writeFile("r/f", bytes);
        if (row.listed) {
            ASSERT_EQ(split(file, 5), 0);
        } else {
            writeOldSet(file, bytes, 5);
        }
        writeFile("r/f", "kept");
        row.spoil();
        EXPECT_EQ(join(file), row.result);
        EXPECT_EQ(QString::fromUtf8(c.errorText(object)), row.message.arg(file));
        EXPECT_EQ(readFile(file), "kept");
        EXPECT_EQ(leftovers(folder), "");
        if (held >= 0)
            close(held);
        held = -1;
    }
    EXPECT_EQ(readFile(outside), bytesOf(5000, 8).mid(3000, 1000));
}

// What runs cut short left (temporary files of ours, and folders of ours that no list names,
// that no live run holds) goes with the next split or join in that folder; a split of another
// file cut short after its commit is finished, and its join gives the file it split; a
// temporary file or folder a live run holds locked, a link, someone else's file, a name of
// another shape and whatever else a folder holds stay.
TEST_F(FileSplitter, ASplitOrJoinRemovesOnlyWhatRunsCutShortLeft)
{
    const QString folder = path("c"), file = folder + "/f", other = folder + "/g";
    const QString outside = writeFile("outside", "outside");
    for (const bool splitting : {true, false}) {
        SCOPED_TRACE(splitting ? "split" : "join");
        QDir(folder).removeRecursively();
        writeFile("c/f", bytesOf(3000, 10));
        ASSERT_EQ(split(file, 3), 0);
        cutShortAfterCommit("c/g", bytesOf(2000, 11), 4, bytesOf(2500, 12), 3);
        writeFile("c/.hoxzip-staleFile001", "stale");
        writeFile("c/.hoxzip-staleFolder1/001", "stale");
        writeFile("c/.hoxzip-staleFolder1/002", "stale");
        writeFile("c/.hoxzip-notOursDir01/001", "stale");
        writeFile("c/.hoxzip-notOursDir01/notes.txt", "the user's");
        writeFile("c/.hoxzip-short", "the user's");
        const QString live = writeFile("c/.hoxzip-liveFile0001", "being written");
        const int liveFd = open(QFile::encodeName(live), O_RDONLY);
        ASSERT_EQ(flock(liveFd, LOCK_EX), 0);
        writeFile("c/.hoxzip-liveFolder01/001", "being written");
        const int liveFolderFd = open(QFile::encodeName(folder + "/.hoxzip-liveFolder01"),
                                      O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(flock(liveFolderFd, LOCK_EX), 0);
        ASSERT_TRUE(QFile::link(outside, folder + "/.hoxzip-linkToOutsid"));
        QStringList kept = {".hoxzip-liveFile0001", ".hoxzip-liveFolder01",
                            ".hoxzip-linkToOutsid", ".hoxzip-notOursDir01", ".hoxzip-short"};
        if (geteuid() == 0) {
            const QString others = writeFile("c/.hoxzip-othersFile01", "someone else's");
            ASSERT_EQ(chown(QFile::encodeName(others), 4242, 4242), 0);
            kept << ".hoxzip-othersFile01";
        }
        kept.sort();
        EXPECT_EQ(splitting ? split(file, 2) : join(file), 0) << c.errorText(object);
        EXPECT_STREQ(c.errorText(object), "");
        EXPECT_EQ(leftovers(folder), kept.join(' ').toStdString());
        EXPECT_EQ(QDir(folder + "/.hoxzip-notOursDir01").entryList(QDir::Files),
                  QStringList({"notes.txt"}));
        EXPECT_EQ(readFile(folder + "/.hoxzip-liveFolder01/001"), "being written");
        EXPECT_EQ(readFile(outside), "outside");
        close(liveFd);
        close(liveFolderFd);
        EXPECT_EQ(partsIn(folder, "g"), setOf("g", 3, true));
        ASSERT_EQ(join(other), 0) << c.errorText(object);
        EXPECT_EQ(readFile(other), bytesOf(2500, 12));
    }
}

// A split cut short after its commit that cannot be finished (a part's name is taken by a
// folder) or that is not the user's own (its list or its folder belongs to someone else) keeps
// its waiting parts: a join of another file in the folder goes on beside it, and the join of
// that file says why it fails.
TEST_F(FileSplitter, ASplitThatCannotBeFinishedKeepsItsWaitingParts)
{
    const QString folder = path("w"), file = folder + "/h", other = folder + "/f";
    const struct {
        const char *what;
        bool asRoot;
        std::function<void(const QString &waiting)> spoil;
        QStringList stays;  // in the folder of the waiting parts
    } cases[] = {
        {"a part's name is taken by a folder", false,
         [&](const QString &) { QFile::remove(file + ".002"); QDir().mkpath(file + ".002/in"); },
         {"002", "003"}},
        {"the list is someone else's", true,
         [&](const QString &) {
             ASSERT_EQ(chown(QFile::encodeName(file + ".000"), 4242, 4242), 0);
         },
         {"001", "002", "003"}},
        {"the folder is someone else's", true,
         [&](const QString &waiting) {
             ASSERT_EQ(chown(QFile::encodeName(waiting), 4242, 4242), 0);
         },
         {"001", "002", "003"}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        if (row.asRoot && geteuid() != 0)
            continue;
        QDir(folder).removeRecursively();
        writeFile("w/f", bytesOf(2000, 20));
        ASSERT_EQ(split(other, 2), 0);
        cutShortAfterCommit("w/h", bytesOf(3000, 21), 4, bytesOf(3100, 22), 3);
        const QString waiting = folder + "/" + QString::fromStdString(leftovers(folder));
        row.spoil(waiting);
        QFile::remove(other);
        EXPECT_EQ(join(other), 0) << c.errorText(object);
        EXPECT_STREQ(c.errorText(object), "");
        EXPECT_EQ(readFile(other), bytesOf(2000, 20));
        EXPECT_EQ(QDir(waiting).entryList(QDir::Files), row.stays);
        if (!row.asRoot) {
            EXPECT_EQ(join(file), FILESPLIT_ERR_PATH_ACCESS);
            EXPECT_TRUE(QString(c.errorText(object))
                            .startsWith("A fragment cannot be put in place as h.002"))
                << c.errorText(object);
            EXPECT_EQ(readFile(file), bytesOf(3100, 22));
        }
    }
}

// A split's parts and its list, and a joined file, are readable by no more people than the file
// split: the parts take its permission bits, a new joined file those of the first part, with the
// umask applied; a joined file that replaces an older one keeps the older one's.
TEST_F(FileSplitter, PartsAndJoinedFilesKeepTheSourcesPermissions)
{
    const mode_t umaskBefore = umask(022);
    const QString file = writeFile("m/f", bytesOf(3000, 14));
    const auto modeOf = [](const QString &name) {
        struct stat st;
        return lstat(QFile::encodeName(name), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    for (const mode_t mode : {0600, 0640, 0777}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(QFile::encodeName(file), mode), 0);
        ASSERT_EQ(split(file, 3), 0) << c.errorText(object);
        for (const QString &name : setOf("f", 3, true))
            EXPECT_EQ(modeOf(path("m/" + name)), mode & ~022u) << name.toStdString();
        QFile::remove(file);
        ASSERT_EQ(join(file), 0) << c.errorText(object);
        EXPECT_EQ(modeOf(file), mode & ~022u);
        EXPECT_EQ(readFile(file), bytesOf(3000, 14));
    }
    ASSERT_EQ(chmod(QFile::encodeName(file), 0604), 0);
    ASSERT_EQ(join(file), 0) << c.errorText(object);
    EXPECT_EQ(modeOf(file), 0604u);
    umask(umaskBefore);
}

// A split into fewer parts removes every part of the older split above its count, also past a
// gap (a part the user or a run cut short removed), and a part of another file stays.
TEST_F(FileSplitter, ASmallerSplitRemovesEveryOlderPartAboveItsCount)
{
    const QString file = writeFile("s/f", bytesOf(9000, 15));
    ASSERT_EQ(split(file, 9), 0) << c.errorText(object);
    QFile::remove(file + ".006");
    QFile::remove(file + ".008");
    writeFile("s/f.1000", "a part of an older split");
    writeFile("s/ff.007", "another file's");
    ASSERT_EQ(split(file, 5), 0) << c.errorText(object);
    EXPECT_EQ(partsIn(path("s"), "f"), setOf("f", 5, true));
    EXPECT_EQ(readFile(path("s/ff.007")), "another file's");
}

// The order of a split's and a join's system calls (strace -y names the file of each
// descriptor): every file the run wrote, and every folder it made a name in, is flushed before
// the name that others look for appears (the list of the parts for a split, the target for a
// join); only the folder of that name is left, as the rename itself changes it. The flushes
// that count are the run's own: those of the thread that flushes while the parts and the
// target are written (through descriptors it opens by /proc/self/fd, each part and the target
// being large enough for it) decide nothing.
TEST_F(FileSplitter, WhatItWroteIsFlushedBeforeTheNameOthersLookForAppears)
{
    const QString folder = path("o"), file = folder + "/f", trace = path("trace.txt");
    writeFile("o/f", bytesOf(1100000, 16));
    ASSERT_EQ(split(file, 3), 0) << c.errorText(object);  // the set that the split replaces
    writeFile("o/f", bytesOf(17825795, 17));  // the target that the join replaces
    const QRegularExpression call(
        "^(?:\\d+ +)?(\\w+)\\((\\d+|AT_FDCWD)(?:<([^>]*)>)?(?:, (.*))?\\) += +(-?\\d+)");
    const QRegularExpression cut("^(\\d+) +(.*) <unfinished \\.\\.\\.>$");
    const QRegularExpression resumed("^(\\d+) +<\\.\\.\\. \\w+ resumed>(.*)$");
    const QRegularExpression created("^\"([^\"]+)\", [A-Z_|]*O_CREAT");
    const QRegularExpression written("^.*?, (?:NULL|\\[\\d+\\]), \\d+<([^>]*)>");
    const QRegularExpression renamed("^\"[^\"]+\", \\d+<([^>]*)>, \"([^\"]+)\"");
    const struct {
        QStringList operation;
        const char *name;  // the name others look for
    } runs[] = {{{"split", file, "2"}, "f.000"}, {{"join", file}, "f"}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        QProcess p;
        p.start("strace", QStringList{"-f", "-qq", "-y", "-s", "0", "-o", trace, "-e",
                                      "trace=openat,mkdirat,write,pwrite64,copy_file_range,"
                                      "fsync,fdatasync,renameat,renameat2",
                                      FILE_SPLIT_DRIVER, library()} + run.operation);
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        std::map<QString, bool> dirty;  // by path: written or given a name since its last flush
        std::map<QString, bool> borrowed;  // by descriptor: opened by /proc/self/fd
        std::map<QString, QString> pending;  // by thread: a call cut in two by another's
        int flushes = 0, theirs = 0, appeared = 0;
        for (QString line : QString::fromUtf8(readFile(trace)).split('\n')) {
            if (const QRegularExpressionMatch m = cut.match(line); m.hasMatch()) {
                pending[m.captured(1)] = m.captured(2);
                continue;
            }
            if (const QRegularExpressionMatch m = resumed.match(line); m.hasMatch())
                line = pending[m.captured(1)] + m.captured(2);
            const QRegularExpressionMatch m = call.match(line);
            if (!m.hasMatch() || m.captured(5).toLongLong() < 0)
                continue;
            const QString name = m.captured(1), fd = m.captured(2), path = m.captured(3),
                          rest = m.captured(4);
            if (name == "openat")
                borrowed[m.captured(5)] = rest.startsWith("\"/proc/self/fd/");
            if (name == "openat" && created.match(rest).hasMatch())
                dirty[path] = true;
            else if (name == "mkdirat" || name == "write" || name == "pwrite64")
                dirty[path] = true;
            else if (name == "copy_file_range")
                dirty[written.match(rest).captured(1)] = true;
            else if ((name == "fsync" || name == "fdatasync") && borrowed[fd])
                ++theirs;
            else if (name == "fsync" || name == "fdatasync")
                flushes += dirty[path] ? 1 : 0, dirty[path] = false;
            else if (name.startsWith("renameat")) {
                const QRegularExpressionMatch to = renamed.match(rest);
                if (to.captured(1) == folder && to.captured(2) == run.name) {
                    ++appeared;
                    for (const auto &[what, unflushed] : dirty)
                        EXPECT_FALSE(unflushed && what.startsWith(folder) && what != folder)
                            << what.toStdString() << " is not flushed when " << run.name
                            << " appears";
                }
                dirty[path] = dirty[to.captured(1)] = true;
            }
        }
        EXPECT_EQ(appeared, 1);
        EXPECT_GE(flushes, run.operation[0] == "split" ? 4 : 1);  // parts, their folder, list
        EXPECT_GE(theirs, 1);
    }
    EXPECT_EQ(readFile(file), bytesOf(17825795, 17));
}

// The thread that flushes a large part or joined file while it is written ends with the split
// or join that started it, also with a join that fails once it has written much.
TEST_F(FileSplitter, NoThreadOutlivesASplitOrAJoin)
{
    const auto threads = [] {
        return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const qsizetype before = threads();
    const QByteArray bytes = bytesOf(20 << 20, 19);
    const QString file = writeFile("l/f", bytes);
    ASSERT_EQ(split(file, 2), 0) << c.errorText(object);
    EXPECT_EQ(threads(), before);
    QFile second(file + ".002");  // its last byte changed: the join fails at its end
    ASSERT_TRUE(second.open(QIODevice::ReadWrite) && second.seek(second.size() - 1));
    second.write(QByteArray(1, char(~bytes.back())));
    second.close();
    ASSERT_EQ(join(file), FILESPLIT_ERR_BAD_FILE) << c.errorText(object);
    EXPECT_EQ(threads(), before);
    EXPECT_EQ(readFile(file), bytes);
}

// A split's parts are flushed at its end through new opens of them, which hear only of
// write-back errors no one was told of: an error the thread that flushed a part while it was
// written met (a failing fdatasync) is the split's failure, and the set split before stays.
TEST_F(FileSplitter, AnErrorMetWhileAPartWasFlushedFailsTheSplit)
{
    const QByteArray before = bytesOf(3000, 20), after = bytesOf(17 << 20, 21);
    const QString file = writeFile("w/f", before);
    ASSERT_EQ(split(file, 3), 0) << c.errorText(object);
    writeFile("w/f", after);
    const Child child = runChild({"split", file, "2"}, "fdatasync:error=EIO:when=1");
    EXPECT_EQ(child.result, FILESPLIT_ERR_PATH_ACCESS);
    EXPECT_EQ(child.output, "A fragment cannot be written from " + file
                                + ": Input/output error");
    EXPECT_EQ(partsIn(path("w"), "f"), setOf("f", 3, true));
    EXPECT_EQ(leftovers(path("w")), "");
    QFile::remove(file);
    ASSERT_EQ(join(file), 0) << c.errorText(object);
    EXPECT_EQ(readFile(file), before);
}

// A temporary folder that a live run made and still holds open is left alone by a clean-up of
// the folder around it; once the run lets go, the clean-up removes it.
TEST_F(FileSplitter, ATemporaryFolderThatARunHoldsIsLeftAlone)
{
    QDir().mkpath(path("t"));
    const int dirFd = open(QFile::encodeName(path("t")), O_RDONLY | O_DIRECTORY);
    char name[32];
    const int held = zdCreateTempFolder(dirFd, name);
    ASSERT_GE(held, 0);
    const QString part = path("t/") + name + "/001";
    writeFile(QString("t/%1/001").arg(name), "being written");
    zdRemoveStaleTemps(dirFd, ZD_STALE_FOLDERS);
    EXPECT_EQ(readFile(part), "being written");
    close(held);
    zdRemoveStaleTemps(dirFd, ZD_STALE_FOLDERS);
    EXPECT_FALSE(QFileInfo::exists(path("t/") + name));
    close(dirFd);
}

}  // namespace
