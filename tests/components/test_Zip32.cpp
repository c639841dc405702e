// zip32.dll through its C interface: what its options and names mean, checked with Info-ZIP's
// unzip.
#include "TestEnv.h"
#include "ZipDllTestSupport.h"

#include <QDir>
#include <QFileInfo>

using namespace zipdll;

namespace {

class Zip32 : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        recorder() = Recorder{};
    }
    QStringList names(const QString &archive)
    {
        return runTool("unzip", {"-Z1", archive}).split('\n', Qt::SkipEmptyParts);
    }
    ZipOptions withFlags(std::initializer_list<int> on, const QByteArray *root = nullptr)
    {
        ZipOptions o{};
        for (const int slot : on)
            o.flag[slot] = 1;
        o.rootDir = root ? root->constData() : nullptr;
        return o;
    }
};

}  // namespace

TEST_F(Zip32, ReservedOptionsAreRefusedBeforeAnythingIsWritten)
{
    writeBytes(path("a.txt"), "a");
    ZipOptions level{}, date{};
    level.level = 10;
    date.date = "12/31/98";
    const ZipOptions cases[] = {withFlags({0}), withFlags({1}), withFlags({26}), level, date};
    for (const ZipOptions &o : cases) {
        recorder().printed.clear();
        EXPECT_EQ(zip(path("x.zip"), {path("a.txt")}, o), ZIP_ERR_PARMS);
        EXPECT_TRUE(recorder().printed.startsWith("zip error: "));
        EXPECT_FALSE(QFileInfo::exists(path("x.zip")));
    }
}

TEST_F(Zip32, RelativeNamesAreReadFromTheRootFoundWithoutRegardToCase)
{
    writeBytes(path("Work Root/sub/a.txt"), "a");
    writeBytes(path("Work Root/b.txt"), "b");
    writeBytes(path("outside.txt"), "o");
    const QByteArray root = path("Work Root").toUpper().toLocal8Bit();
    EXPECT_EQ(zip(path("r.zip"), {"querty", "sub/./a.txt", "b.txt", "../outside.txt"},
                  withFlags({}, &root)),
              ZIP_OK);
    EXPECT_EQ(names(path("r.zip")), QStringList({"sub/a.txt", "b.txt", "outside.txt"}));
    EXPECT_EQ(recorder().printed, "");
}

// Only the placeholder in the first slot may match no file; any other name that matches none
// stops the run with its name and writes nothing.
TEST_F(Zip32, ANameThatMatchesNoFileStopsTheRun)
{
    writeBytes(path("root/here.txt"), "here");
    const QString here = path("root/here.txt"), gone = path("root/gone.txt");
    const QByteArray rootFolder = path("root").toLocal8Bit();
    const QString notMatched = "zip error: name not matched: %1 (No such file or directory)\n";
    const struct {
        QStringList names;
        int32_t result;
        QString printed;
    } cases[] = {
        {{"querty", here, gone}, ZIP_ERR_OPEN, notMatched.arg(gone)},
        {{gone}, ZIP_ERR_OPEN, notMatched.arg(gone)},
        {{"QUERTY", "gone.txt", "here.txt"}, ZIP_ERR_OPEN, notMatched.arg("gone.txt")},
        {{here, "querty"}, ZIP_ERR_OPEN, notMatched.arg("querty")},
        {{path("root/no-folder/here.txt")}, ZIP_ERR_OPEN,
         notMatched.arg(path("root/no-folder/here.txt"))},
        {{"Querty", here}, ZIP_OK, ""},
        {{"querty"}, ZIP_ERR_NONE, "zip error: nothing to do: " + path("out.zip") + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names.join(' ').toStdString());
        writeBytes(path("out.zip"), "an earlier archive");
        recorder().printed.clear();
        EXPECT_EQ(zip(path("out.zip"), c.names, withFlags({}, &rootFolder)), c.result);
        EXPECT_EQ(recorder().printed, c.printed);
        if (c.result == ZIP_OK)
            EXPECT_EQ(names(path("out.zip")), QStringList{"here.txt"});
        else
            EXPECT_EQ(readFile(path("out.zip")), "an earlier archive");
        EXPECT_EQ(QDir(root()).entryList({".hoxzip-*"}, QDir::Hidden | QDir::Files),
                  QStringList());
    }
}

TEST_F(Zip32, FlagsChangeWhatIsStored)
{
    writeBytes(path("tree/one.txt"), QByteArray(5000, 'x'));
    writeBytes(path("tree/deep/two.txt"), "two");
    const QString tree = path("tree");
    struct {
        ZipOptions options;
        QStringList stored;
        QString method;
    } cases[] = {
        {withFlags({ZIP_OPT_RECURSE}), {"tree/", "tree/deep/", "tree/deep/two.txt", "tree/one.txt"},
         "Defl:N"},
        {withFlags({ZIP_OPT_RECURSE, ZIP_OPT_NO_FOLDERS}),
         {"tree/deep/two.txt", "tree/one.txt"}, "Defl:N"},
        {withFlags({ZIP_OPT_RECURSE, ZIP_OPT_JUNK, ZIP_OPT_STORE}), {"two.txt", "one.txt"},
         "Stored"},
        {withFlags({}), {}, ""},
    };
    for (const auto &c : cases) {
        QFile::remove(path("f.zip"));
        const int32_t result = zip(path("f.zip"), {tree}, c.options);
        EXPECT_EQ(result, c.stored.isEmpty() ? ZIP_ERR_NONE : ZIP_OK);
        EXPECT_EQ(names(path("f.zip")), c.stored);
        if (!c.method.isEmpty()) {
            EXPECT_TRUE(runTool("unzip", {"-v", path("f.zip"), "*one.txt"}).contains(c.method));
        }
    }
}

TEST_F(Zip32, VerboseTellsWhatWasPackedAndWhatMatchedNothing)
{
    writeBytes(path("a.txt"), QByteArray(1000, 'a'));
    EXPECT_EQ(zip(path("v.zip"), {"querty", path("a.txt")}, withFlags({ZIP_OPT_VERBOSE})), ZIP_OK);
    EXPECT_TRUE(recorder().printed.startsWith(
        "zip warning: name not matched: querty\n  adding: a.txt (deflated 9"));
    EXPECT_TRUE(recorder().printed.endsWith("%)\n"));
}

TEST_F(Zip32, TheCommentIsAskedWhenWanted)
{
    writeBytes(path("a.txt"), "a");
    recorder().comment = "Setup payload";
    EXPECT_EQ(zip(path("c.zip"), {path("a.txt")}, withFlags({ZIP_OPT_COMMENT})), ZIP_OK);
    EXPECT_TRUE(runTool("unzip", {"-z", path("c.zip")}).contains("Setup payload"));
}

TEST_F(Zip32, RecursingReadsLinkedFilesNotLinkedFoldersNorTheArchive)
{
    writeBytes(path("tree/real.txt"), "real");
    writeBytes(path("elsewhere/far.txt"), "far");
    QFile::link(path("elsewhere/far.txt"), path("tree/linked.txt"));
    QFile::link(path("elsewhere"), path("tree/linked-folder"));
    const QString archive = path("tree/self.zip");
    writeBytes(archive, "");
    QFile::remove(archive);
    EXPECT_EQ(zip(archive, {path("tree")}, withFlags({ZIP_OPT_RECURSE})), ZIP_OK);
    EXPECT_EQ(names(archive), QStringList({"tree/", "tree/linked.txt", "tree/real.txt"}));
    EXPECT_EQ(runTool("unzip", {"-p", archive, "tree/linked.txt"}), "far");

    // Packing again into the archive that now exists leaves it out as well.
    EXPECT_EQ(zip(archive, {path("tree")}, withFlags({ZIP_OPT_RECURSE})), ZIP_OK);
    EXPECT_EQ(names(archive), QStringList({"tree/", "tree/linked.txt", "tree/real.txt"}));
}

TEST_F(Zip32, LargeFilesAreStreamedWhole)
{
    QByteArray big;
    for (int i = 0; big.size() < (20 << 20); ++i)
        big += QByteArray::number(i) + (i % 7 ? " some text\n" : " \x01\x7f\xfe\n");
    writeBytes(path("big.dat"), big);
    EXPECT_EQ(zip(path("big.zip"), {path("big.dat")}), ZIP_OK);
    int exitCode = -1;
    runTool("unzip", {"-t", path("big.zip")}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    runTool("unzip", {"-q", path("big.zip"), "-d", path("check")});
    EXPECT_EQ(readFile(path("check/big.dat")), big);
    EXPECT_LT(QFileInfo(path("big.zip")).size(), big.size() / 2);
}

namespace {

// Bytes that deflate cannot shrink.
QByteArray noise(qsizetype size)
{
    QByteArray bytes;
    uint64_t x = 0x9e3779b97f4a7c15ull;
    while (bytes.size() < size) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes.append(reinterpret_cast<const char *>(&x), sizeof x);
    }
    return bytes.left(size);
}

QByteArray text(qsizetype size, int seed)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "file " + QByteArray::number(seed) + " line " + QByteArray::number(line * seed)
                 + ": some words of text\n";
    return bytes.left(size);
}

uint32_t get32(const QByteArray &b, qsizetype at)
{
    const auto u = [&](qsizetype i) { return uint32_t(uchar(b[at + i])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

// Every entry's stored bytes by name, read from the local headers in the order written.
QList<std::pair<QByteArray, QByteArray>> storedData(const QByteArray &zip)
{
    QList<std::pair<QByteArray, QByteArray>> entries;
    qsizetype at = 0;
    while (at + 30 <= zip.size() && get32(zip, at) == 0x04034b50) {
        const qsizetype nameLength = get32(zip, at + 26) & 0xffff;
        const qsizetype extraLength = get32(zip, at + 26) >> 16;
        const qsizetype dataAt = at + 30 + nameLength + extraLength;
        const qsizetype size = get32(zip, at + 18);
        entries.append({zip.mid(at + 30, nameLength), zip.mid(dataAt, size)});
        at = dataAt + size;
    }
    return entries;
}

}  // namespace

// One deflate state serves the whole run: every entry, whatever came before it (a file that did
// not shrink and was stored, a large file streamed), must come out as a state of its own makes it.
TEST_F(Zip32, EveryEntryIsDeflatedAsByAStateOfItsOwn)
{
    const std::pair<QByteArray, QByteArray> files[] = {
        {"pin/a.txt", text(100000, 1)},       {"pin/b.bin", noise(50000)},
        {"pin/c.txt", text(3000, 3)},         {"pin/d.big", text((16 << 20) + 4096, 4)},
        {"pin/e.txt", text(70000, 5)},        {"pin/f.empty", {}},
        {"pin/g/h.txt", text(200, 7)},
    };
    for (const auto &[name, data] : files)
        writeBytes(path(name), data);
    const QByteArray rootFolder = root().toLocal8Bit();
    ASSERT_EQ(zip(path("pin.zip"), {"pin"}, withFlags({ZIP_OPT_RECURSE}, &rootFolder)), ZIP_OK);

    const auto stored = storedData(readFile(path("pin.zip")));
    QList<std::pair<QByteArray, QByteArray>> expected = {{"pin/", QByteArray()}};
    for (const auto &[name, data] : files) {
        if (name == "pin/g/h.txt")
            expected.append({QByteArray("pin/g/"), QByteArray()});
        const QByteArray deflated = data.isEmpty() ? QByteArray() : rawDeflate(data);
        expected.append({name, deflated.size() < data.size() ? deflated : data});
    }
    ASSERT_EQ(stored.size(), expected.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].first, expected[i].first);
        EXPECT_TRUE(stored[i].second == expected[i].second) << expected[i].first.constData();
    }
    int exitCode = -1;
    runTool("unzip", {"-tq", path("pin.zip")}, &exitCode);
    EXPECT_EQ(exitCode, 0);
}

namespace {

// What a run left behind: its result, the archive (empty when none was written), what the
// callbacks saw and the threads of the process.
struct Outcome {
    int32_t result = -1;
    QByteArray archive;
    QByteArray printed;
    QStringList serviced;
    QStringList temps;
    int workers = 0;       // threads above the process's own in the service calls
    int threadsLeft = -1;  // threads above the process's own once the run returned
};

class Zip32Workers : public Zip32 {
protected:
    // Many files of mixed sizes in folders, an empty one, a tiny one; apart from them files
    // around what the workers may hold, the largest one that is read whole and one above that.
    void SetUp() override
    {
        Zip32::SetUp();
        writeBytes(path("in/mix/empty"), {});
        writeBytes(path("in/mix/tiny.txt"), "tiny\n");
        for (int folder = 0; folder < 6; ++folder) {
            for (int file = 0; file < 10; ++file) {
                const int size = (folder * 10 + file) * 7919 % (300 << 10);
                const QString name = QString("in/mix/d%1/f%1%2").arg(folder).arg(file);
                if (file % 3)
                    writeBytes(path(name + ".txt"), text(size, folder * 10 + file));
                else
                    writeBytes(path(name + ".bin"), noise(size));
            }
        }
        writeBytes(path("in/large/near.txt"), text(15 << 20, 1));
        writeBytes(path("in/large/limit.txt"), text(16 << 20, 2));
        writeBytes(path("in/large/stream.txt"), text(17 << 20, 3));
        QDir().mkpath(path("out"));
    }

    // Packs into out/out.zip (which holds `before` first, when given) on `workers` workers.
    Outcome run(int workers, const QStringList &names, const ZipOptions &options,
                const QByteArray &before = {}, int stopAtService = 0)
    {
        setEnv("HOXLEY_TEST_ZIP_WORKERS", QString::number(workers));
        const QString archive = path("out/out.zip");
        QFile::remove(archive);
        if (!before.isEmpty())
            writeBytes(archive, before);
        recorder() = Recorder{};
        recorder().stopAtService = stopAtService;
        const int threads = threadCount();
        Outcome o;
        o.result = zip(archive, names, options);
        o.threadsLeft = threadCount() - threads;
        o.workers = recorder().threadsInService - threads;
        if (QFileInfo::exists(archive) && readFile(archive) != before)
            o.archive = readFile(archive);
        o.printed = recorder().printed;
        o.serviced = recorder().serviced;
        o.temps = QDir(path("out")).entryList({".hoxzip-*"}, QDir::Hidden | QDir::Files);
        return o;
    }

    // The run on each number of workers against the run on none.
    void expectSameOnWorkers(const QStringList &names, const ZipOptions &options,
                             const QByteArray &before = {}, int stopAtService = 0)
    {
        const Outcome alone = run(0, names, options, before, stopAtService);
        EXPECT_EQ(alone.workers, 0);
        EXPECT_FALSE(alone.serviced.isEmpty());
        for (const int workers : {1, 8}) {
            SCOPED_TRACE(workers);
            const Outcome o = run(workers, names, options, before, stopAtService);
            EXPECT_EQ(o.result, alone.result);
            EXPECT_TRUE(o.archive == alone.archive);
            EXPECT_EQ(o.printed, alone.printed);
            EXPECT_EQ(o.serviced, alone.serviced);
            EXPECT_EQ(o.temps, QStringList());
            EXPECT_EQ(o.workers, options.flag[ZIP_OPT_STORE] ? 0 : workers);
            EXPECT_EQ(o.threadsLeft, 0);
        }
    }
};

}  // namespace

// Workers only read and deflate ahead: whatever the options, the archive, the messages and the
// service calls are those of the run without them, and no thread outlives the run.
TEST_F(Zip32Workers, TheArchiveIsTheSameOnAnyNumberOfWorkers)
{
    const QByteArray in = path("in").toLocal8Bit();
    const auto flags = [&](std::initializer_list<int> on, int level = 0) {
        ZipOptions o = withFlags(on, &in);
        o.level = uint8_t(level);
        return o;
    };
    // An archive to update: one entry that this run stores again, one that it keeps.
    const QByteArray old = makeZip({TestEntry("mix/tiny.txt", "old tiny"),
                                    TestEntry("kept.txt", QByteArray(3000, 'k')).withMethod(8)});
    const struct {
        const char *what;
        QStringList names;
        ZipOptions options;
        QByteArray before;
    } cases[] = {
        {"recursing at the default level", {"querty", "mix", "large"}, flags({ZIP_OPT_RECURSE}),
         {}},
        {"level 1", {"mix"}, flags({ZIP_OPT_RECURSE}, 1), {}},
        {"level 9", {"mix"}, flags({ZIP_OPT_RECURSE}, 9), {}},
        {"stored", {"mix", "large"}, flags({ZIP_OPT_RECURSE, ZIP_OPT_STORE}), {}},
        {"junked and verbose", {"querty", "mix"},
         flags({ZIP_OPT_RECURSE, ZIP_OPT_JUNK, ZIP_OPT_VERBOSE}), {}},
        {"without folders, quiet", {"mix"},
         flags({ZIP_OPT_RECURSE, ZIP_OPT_NO_FOLDERS, ZIP_OPT_QUIET}), {}},
        {"updating", {"mix"}, flags({ZIP_OPT_RECURSE, ZIP_OPT_UPDATE, ZIP_OPT_VERBOSE}), old},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectSameOnWorkers(c.names, c.options, c.before);
    }
    // The archive the workers helped to write is whole.
    ASSERT_EQ(run(8, {"mix", "large"}, flags({ZIP_OPT_RECURSE})).result, ZIP_OK);
    int exitCode = -1;
    runTool("unzip", {"-tq", path("out/out.zip")}, &exitCode);
    EXPECT_EQ(exitCode, 0);
}

// A file that cannot be read in the middle, or the service callback stopping the run part-way,
// ends it as it ends without workers: the same message and calls, no archive, no thread left.
TEST_F(Zip32Workers, ARunCutShortEndsAsWithoutWorkers)
{
    for (int i = 0; i < 40; ++i)
        writeBytes(path(QString("in/cut/f%1.txt").arg(i, 2, 10, QChar('0'))), text(20000, i));
    // A regular file of size 0 whose first read fails, for root as well.
    QFile::link("/proc/self/mem", path("in/cut/f20-unreadable"));
    const QByteArray in = path("in").toLocal8Bit();
    const ZipOptions options = withFlags({ZIP_OPT_RECURSE}, &in);

    expectSameOnWorkers({"cut"}, options);
    const Outcome unreadable = run(8, {"cut"}, options);
    EXPECT_EQ(unreadable.result, ZIP_ERR_READ);
    EXPECT_EQ(unreadable.printed,
              "zip error: cannot read: " + path("in/cut/f20-unreadable") + "\n");
    EXPECT_EQ(unreadable.serviced.size(), 22);  // the folder, f00 to f19 and the unreadable one
    EXPECT_TRUE(unreadable.archive.isEmpty());

    expectSameOnWorkers({"cut"}, options, {}, 5);
    const Outcome stopped = run(8, {"cut"}, options, {}, 5);
    EXPECT_EQ(stopped.result, ZIP_ERR_ABORT);
    EXPECT_EQ(stopped.serviced.size(), 5);
    EXPECT_EQ(stopped.printed, "");
    EXPECT_TRUE(stopped.archive.isEmpty());
}
