#include "SetupRun.h"
#include "TestEnv.h"
#include "installer/frmPreinstall.h"
#include "installer/mFiles.h"
#include "platform/vb/Error.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <fcntl.h>
#include <csignal>
#include <sys/file.h>

using namespace setuptest;

namespace {

const QString kDamageBox = QString("0\t16\t") + kDamagedSetupText + "\tOK";

class Preinstall : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("TMPDIR", path("tmp"));
        // The private temp folder as the program makes it, so that files of earlier runs can
        // be planted in it.
        QDir().mkpath(QFileInfo(sharedWorkFolder()).path());
        QFile::setPermissions(QFileInfo(sharedWorkFolder()).path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        log_ = root() + "/boxes.log";
    }
    QByteArray templateBytes() const { return readFile(templatePath()); }
    QString writeSetup(const QByteArray &bytes)
    {
        const QString setup = writeFile("setup", bytes);
        QFile::setPermissions(setup, QFile::permissions(setup) | QFileDevice::ExeOwner);
        return setup;
    }
    QString log_;
};

TEST_F(Preinstall, TemplateAloneShowsTheDamageMessageOnce)
{
    const RunResult run = runSetup(templatePath(), log_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.boxes, QStringList{kDamageBox});
    EXPECT_EQ(folderNames(sharedWorkFolder()), QStringList());
}

TEST_F(Preinstall, EveryPayloadFileLandsInTheWorkFolderByteForByte)
{
    QByteArray binary;
    for (int i = 0; i < 300000; ++i)
        binary.append(char(i * 7 % 256));
    const std::map<QString, QByteArray> files = {
        {"setupinfo.ini", "[data]\r\ndir=/opt/App\r\n"},
        {"Empty.dll", {}},
        {"DummyIns.ZIP", binary},
        {"name with spaces.ocx", QByteArray("\r\n\0\t", 4)},
    };
    QStringList list;
    for (const auto &[name, bytes] : files)
        list << writeFile("in/" + name, bytes);
    // A file of the last run stays in the folder, and a link to a folder outside with it.
    writeFile("outside/kept", "kept");
    writeFile("tmp/hoxley-" + QString::number(::getuid()) + "/brenmoor/old", "old");
    QFile::link(root() + "/outside", sharedWorkFolder() + "/link");
    ASSERT_TRUE(makeSetup(list, root() + "/setup"));

    // The setup window waits for the user: the run is ended once every file is in place.
    const RunResult run = runSetup(root() + "/setup", log_, {}, [&] {
        for (const auto &[name, bytes] : files) {
            if (!QFileInfo::exists(sharedWorkFolder() + "/" + name))
                return false;
        }
        return true;
    });
    EXPECT_EQ(run.boxes, QStringList());
    QStringList expected;
    for (const auto &[name, bytes] : files) {
        expected << name;
        EXPECT_EQ(readFile(sharedWorkFolder() + "/" + name), bytes) << name.toStdString();
    }
    expected.sort();
    EXPECT_EQ(folderNames(sharedWorkFolder()), expected);
    EXPECT_EQ(readFile(root() + "/outside/kept"), "kept");
}

TEST_F(Preinstall, DamagedSetupFilesWriteNothing)
{
    const auto entry = [](const QByteArray &data, const QByteArray &name, const QByteArray &len) {
        return data + QByteArray(40 - name.size(), '\r') + name + len;
    };
    const QByteArray good = entry("abc", "good.dll", "0000000003");
    const struct {
        const char *what;
        QByteArray payload;
        int count;
    } cases[] = {
        {"name ..", good + entry("x", "..", "0000000001"), 2},
        {"name .", good + entry("x", ".", "0000000001"), 2},
        {"empty name", good + entry("x", "", "0000000001"), 2},
        {"name with /", good + entry("x", "../sentinel", "0000000001"), 2},
        {"name with \\", good + entry("x", "a\\b", "0000000001"), 2},
        {"negative length", good + entry("x", "bad.dll", "-000000001"), 2},
        {"length with a letter", good + entry("x", "bad.dll", "00000000x1"), 2},
        {"length past the start", good + entry("x", "bad.dll", "9999999999"), 2},
        {"more entries than the file holds", good, 2000},
        {"count of 0", good, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("tmp/sentinel", "sentinel");
        const QByteArray count = QByteArray::number(c.count);
        const QByteArray trailer = QByteArray(5 - count.size(), '\r') + count
                                   + QByteArray(512, '\t') + "\r\n";
        const QString setup = writeSetup(templateBytes() + c.payload + trailer);
        const RunResult run = runSetup(setup, log_);
        EXPECT_EQ(run.boxes, QStringList{kDamageBox});
        EXPECT_EQ(folderNames(sharedWorkFolder()), QStringList());
        EXPECT_EQ(readFile(path("tmp") + "/sentinel"), "sentinel");
    }
}

TEST_F(Preinstall, ASecondRunAtOnceTakesAFolderOfItsOwn)
{
    ASSERT_TRUE(makeSetup({writeFile("in/mine.dll", "mine")}, root() + "/setup"));
    writeFile("tmp/hoxley-" + QString::number(::getuid()) + "/brenmoor/theirs", "theirs");
    // The running rival holds the lock on the shared folder.
    const QByteArray lockPath = QFile::encodeName(sharedWorkFolder() + ".lock");
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const QString temp = QFileInfo(sharedWorkFolder()).path();
    const RunResult run = runSetup(root() + "/setup", log_, {}, [&] {
        const QStringList own = QDir(temp).entryList({"brenmoor.??????"}, QDir::Dirs);
        return own.size() == 1 && QFileInfo::exists(temp + "/" + own[0] + "/mine.dll");
    });
    ::close(fd);

    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_EQ(folderNames(sharedWorkFolder()), QStringList{"theirs"});
    const QStringList own = QDir(temp).entryList({"brenmoor.??????"}, QDir::Dirs);
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(readFile(temp + "/" + own[0] + "/mine.dll"), "mine");
}

// The fresh folders of runs that another run's lock kept off the shared one.
QStringList freshFolders()
{
    QStringList names = QDir(QFileInfo(sharedWorkFolder()).path())
                            .entryList({"brenmoor.??????"}, QDir::Dirs);
    names.sort();
    return names;
}

TEST_F(Preinstall, AFreshFolderGoesAtTheEndOfItsRunOrWithTheNextRun)
{
    ASSERT_TRUE(makeSetup({writeFile("in/mine.dll", "mine")}, root() + "/setup"));
    const QString temp = QFileInfo(sharedWorkFolder()).path();
    // Left by killed runs: two fresh folders, one of them emptied. Not ours: a link, a file and
    // folders of other names.
    writeFile("tmp/hoxley-" + QString::number(::getuid()) + "/brenmoor.a1B2c3/mine.dll", "old");
    QDir().mkpath(temp + "/brenmoor.Zz9Yy8");
    writeFile("outside/kept", "kept");
    QFile::link(root() + "/outside", temp + "/brenmoor.link00");
    writeFile("tmp/hoxley-" + QString::number(::getuid()) + "/brenmoor.file00", "file");
    QDir().mkpath(temp + "/brenmoor.toolong1");
    QDir().mkpath(temp + "/brenmoor.ab-cde");
    // A live run holds the shared folder, and a fresh folder of its own.
    const QByteArray lockPath = QFile::encodeName(sharedWorkFolder() + ".lock");
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    QDir().mkpath(temp + "/brenmoor.LIVE00");
    const int live = ::open(QFile::encodeName(temp + "/brenmoor.LIVE00").constData(),
                            O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    // Cancel in the setup window ends the run.
    setEnv("HOXLEY_TEST_DRIVE", "frmInstaller/cmdCancel");
    setEnv("HOXLEY_TEST_DRIVE_LOG", path("drive.log"));
    setEnv("LD_PRELOAD", SETUP_DRIVER);
    const RunResult run = runSetup(root() + "/setup", log_, "ok");
    unsetEnv("LD_PRELOAD");
    ::close(live);
    ::close(fd);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.boxes,
              QStringList{"0\t0\tAll tempfiles have now been removed from your computer.\tOK"});
    EXPECT_EQ(freshFolders(), (QStringList{"brenmoor.LIVE00", "brenmoor.ab-cde",
                                           "brenmoor.link00"}));
    EXPECT_TRUE(QFileInfo(temp + "/brenmoor.link00").isSymLink());
    EXPECT_EQ(readFile(root() + "/outside/kept"), "kept");
    EXPECT_EQ(readFile(temp + "/brenmoor.file00"), "file");
    EXPECT_TRUE(QFileInfo(temp + "/brenmoor.toolong1").isDir());
}

// Runs the setup program under strace, killed at the k-th call of `syscall`. True when the run
// got through the extraction instead (every file of `payload` whole in its work folder): it is
// then ended here.
bool runKilledAt(const QString &setup, const QString &syscall, int k,
                 const std::function<QString()> &folder,
                 const std::map<QString, QByteArray> &payload)
{
    const auto extracted = [&] {
        const QString work = folder();
        for (const auto &[name, bytes] : payload) {
            QFile file(work + "/" + name);
            if (work.isEmpty() || !file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
                return false;
        }
        return true;
    };
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start("strace", {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                             QString("inject=%1:signal=KILL:when=%2").arg(syscall).arg(k),
                             setup});
    for (int turn = 0; turn < 1200 && !process.waitForFinished(50); ++turn) {
        if (extracted()) {
            // strace's only child is the setup program; strace ends with it.
            const pid_t strace = pid_t(process.processId());
            QFile children(QString("/proc/%1/task/%1/children").arg(strace));
            EXPECT_TRUE(children.open(QIODevice::ReadOnly));
            const pid_t child = pid_t(children.readAll().trimmed().toInt());
            EXPECT_GT(child, 0);
            if (child > 0)
                ::kill(child, SIGKILL);
            EXPECT_TRUE(process.waitForFinished(60000));
            return true;
        }
    }
    EXPECT_EQ(process.state(), QProcess::NotRunning);
    return false;
}

// Each file of `payload` in the folder is absent, whole, or the whole file that `earlier` names;
// anything else is only a scratch file of the extraction (".<name>.XXXXXX").
void expectAbsentOrWhole(const QString &folder, const std::map<QString, QByteArray> &payload,
                         const std::map<QString, QByteArray> &earlier)
{
    for (const QString &name : folder.isEmpty() ? QStringList() : folderNames(folder)) {
        const auto it = payload.find(name);
        if (it == payload.end()) {
            EXPECT_TRUE(name.startsWith('.') && payload.count(name.mid(1, name.size() - 8)))
                << name.toStdString();
            continue;
        }
        QFile file(folder + "/" + name);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : "(unreadable)";
        const auto old = earlier.find(name);
        EXPECT_TRUE(bytes == it->second || (old != earlier.end() && bytes == old->second))
            << name.toStdString();
    }
}

// Killed at the k-th call of each kind of write that the extraction makes (k = 1 until a run
// gets through): every payload file is then absent or whole (or the last run's, whole), and the
// next setup run leaves nothing of it: the shared folder is emptied, a fresh folder removed.
TEST_F(Preinstall, AKilledExtractionLeavesEachFileAbsentOrWholeAndTheNextRunNoLeftover)
{
    if (QProcess::execute("strace", {"-V"}) != 0)
        GTEST_SKIP() << "strace is not installed";
    QByteArray big(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 131 % 251);
    const std::map<QString, QByteArray> payload = {
        {"setupinfo.ini", "[data]\r\ndir=/opt/App\r\n"},
        {"Empty.dll", {}},
        {"DummyIns.ZIP", big},
        {"comp.ocx", "component"},
    };
    QStringList list;
    for (const auto &[name, bytes] : payload)
        list << writeFile("in/" + name, bytes);
    const QString setup = root() + "/setup";
    ASSERT_TRUE(makeSetup(list, setup));
    const QString temp = QFileInfo(sharedWorkFolder()).path();
    const QString work = sharedWorkFolder();
    const QByteArray lastRun = "the last run's archive";

    const struct {
        const char *syscall;
        bool rival;  // another run holds the shared folder: the run takes a fresh one
    } rows[] = {{"mkdir", false},   {"unlink", false}, {"fchmod", false}, {"pwrite64", false},
                {"rename", false},  {"mkdir", true},     {"rename", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.syscall) + (row.rival ? " beside a rival" : ""));
        int rival = -1;
        if (row.rival) {
            writeFile("tmp/hoxley-" + QString::number(::getuid()) + "/brenmoor/theirs", "theirs");
            rival = ::open(QFile::encodeName(work + ".lock").constData(), O_RDWR | O_CREAT, 0600);
            ASSERT_EQ(::flock(rival, LOCK_EX), 0);
        }
        const auto runFolder = [&] {
            const QStringList fresh = freshFolders();
            return !row.rival ? work : fresh.size() == 1 ? temp + "/" + fresh[0] : QString();
        };
        bool through = false;
        int k = 1;
        for (; k <= 40 && !through; ++k) {
            SCOPED_TRACE(k);
            if (!row.rival)
                writeFile("tmp/hoxley-" + QString::number(::getuid()) + "/brenmoor/DummyIns.ZIP",
                          lastRun);
            through = runKilledAt(setup, row.syscall, k, runFolder, payload);
            if (!through)
                expectAbsentOrWhole(runFolder(), payload, {{"DummyIns.ZIP", lastRun}});
            // The next run (the template alone ends at the damage message).
            const RunResult next = runSetup(templatePath(), log_);
            EXPECT_EQ(next.boxes, QStringList{kDamageBox});
            EXPECT_EQ(freshFolders(), QStringList());
            EXPECT_EQ(folderNames(work), row.rival ? QStringList{"theirs"} : QStringList());
        }
        EXPECT_TRUE(through) << "no run got through";
        if (rival >= 0)
            ::close(rival);
        QDir(work).removeRecursively();
    }
}

TEST(SetupFolders, CreatePathMakesTheFoldersBeforeTheLastSeparator)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    setup::CreatePath(base + "/a\\b/c");
    EXPECT_TRUE(setup::FolderExists(base + "/a/b"));
    EXPECT_FALSE(QFileInfo::exists(base + "/a/b/c"));
    setup::CreatePath(base + "/a/b/c/");
    EXPECT_TRUE(setup::FolderExists(base + "/a/b/c"));
    QFile file(base + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(setup::CreatePath(base + "/plain/x/"), vb::Error);
}

}  // namespace

namespace {

// The template carries no archive engine or main window: of shared libraries it needs Qt's and
// the C and C++ runtimes only (the engine would bring zlib, the main window GIO).
TEST(InstallerLinks, OnlyQtWidgetsAndTheRuntimes)
{
    QProcess readelf;
    readelf.start("readelf", {"-d", templatePath()});
    ASSERT_TRUE(readelf.waitForFinished());
    const QStringList lines = QString::fromUtf8(readelf.readAll()).split('\n');
    const QRegularExpression needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    const QRegularExpression allowed(R"(^(libQt6(Widgets|Gui|Core)\.so\.6|libstdc\+\+\.so\.6)"
                                     R"(|libgcc_s\.so\.1|libc\.so\.6|libm\.so\.6)$)");
    int count = 0;
    for (const QString &line : lines) {
        const auto match = needed.match(line);
        if (!match.hasMatch())
            continue;
        ++count;
        EXPECT_TRUE(allowed.match(match.captured(1)).hasMatch()) << line.toStdString();
    }
    EXPECT_GT(count, 0);
}

}  // namespace
