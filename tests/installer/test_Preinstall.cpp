#include "SetupRun.h"
#include "TestEnv.h"
#include "installer/frmPreinstall.h"
#include "installer/mFiles.h"
#include "platform/vb/Error.h"

#include <QFile>
#include <QRegularExpression>
#include <fcntl.h>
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
