#include "dialogs/ModFileType.h"

#include "common/ProgramState.h"
#include "platform/desktop/DesktopBridge.h"
#include "platform/registry/WinRegistry.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace win;

namespace {

class FileType : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("HOXLEY_DESKTOP_INTEGRATION", "0");
        setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
    }

    // The default value of an HKEY_CLASSES_ROOT key as stored: its bytes, the zero included.
    static QByteArray storedDefault(const char *key)
    {
        HKEY h = 0;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return "<no key>";
        DWORD type = 0, size = 0;
        QByteArray data;
        if (RegQueryValueEx(h, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            data.resize(size);
            RegQueryValueEx(h, "", nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size);
            if (type != REG_SZ)
                data = "<not REG_SZ>";
        } else {
            data = "<no value>";
        }
        RegCloseKey(h);
        return data;
    }
};

TEST_F(FileType, RegistrationWritesTheFourValuesForTheProgram)
{
    struct Case { QString folder; QByteArray program; } cases[] = {
        {"/opt/tools", "/opt/tools/hoxley"},
        {"/", "//hoxley"},          // the folder and the separator are joined as they come
        {"/home/u/my apps", "/home/u/my apps/hoxley"},  // a second start moves it
    };
    for (const Case &c : cases) {
        RegisterArchiveType(c.folder, "hoxley");
        EXPECT_EQ(storedDefault(".Kvl"), QByteArray("KvlFile", 8));
        EXPECT_EQ(storedDefault("KvlFile"), QByteArray("Kordavel file", 14));
        EXPECT_EQ(storedDefault("kvlfile\\DefaultIcon"), c.program + ",0" + '\0');
        EXPECT_EQ(storedDefault("KvlFile\\shell\\Open in Kordavel\\command"),
                  c.program + " %1" + '\0');
    }
    EXPECT_EQ(storedDefault("KvlFile\\shell"), "<no value>");  // no default verb
    EXPECT_EQ(storedDefault(".Hox"), "<no key>");
    EXPECT_EQ(regOpenKeyCount(), 0);
}

TEST_F(FileType, RegistrationReplacesAnotherProgramsValues)
{
    writeFile("home/.config/hoxley/registry.reg",
              "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n@=\"OtherFile\"\n");
    RegisterArchiveType("/opt/tools", "hoxley");
    EXPECT_EQ(storedDefault(".Kvl"), QByteArray("KvlFile", 8));
}

TEST_F(FileType, RegistrationGoesOnSilentlyWhenTheHiveCannotBeWritten)
{
    // A folder in place of the hive file: it is left alone, nothing is raised, and the values
    // live in memory.
    const QString hive = path("hive-is-a-folder");
    QDir().mkpath(hive);
    setEnv("HOXLEY_REGISTRY_FILE", hive);
    EXPECT_NO_THROW(RegisterArchiveType("/opt/tools", "hoxley"));
    EXPECT_EQ(storedDefault(".Kvl"), QByteArray("KvlFile", 8));
    EXPECT_TRUE(QFileInfo(hive).isDir());
    EXPECT_EQ(QDir(hive).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(FileType, ARepeatedRegistrationLeavesTheHiveUntouched)
{
    const QString hive = writeFile("home/.config/hoxley/registry.reg",
                                   "REGEDIT4\n; the user's note\n\n[HKEY_CLASSES_ROOT\\.txt]\n"
                                   "@=\"txtfile\"\nnot a hive line\n");
    RegisterArchiveType("/opt/tools", "hoxley");
    const QByteArray first = readFile(hive);
    EXPECT_TRUE(first.startsWith("REGEDIT4\n; the user's note\n\n[HKEY_CLASSES_ROOT\\.txt]\n"
                                 "@=\"txtfile\"\nnot a hive line\n"));
    struct stat before {}, after {};
    ::stat(QFile::encodeName(hive).constData(), &before);

    RegisterArchiveType("/opt/tools", "hoxley");
    ::stat(QFile::encodeName(hive).constData(), &after);
    EXPECT_EQ(readFile(hive), first);
    EXPECT_EQ(after.st_ino, before.st_ino);  // not rewritten: the same file, the same time
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    // A start from elsewhere changes the two program lines and nothing else.
    RegisterArchiveType("/usr/local/bin", "hoxley");
    QByteArray expected = first;
    expected.replace("/opt/tools/hoxley", "/usr/local/bin/hoxley");
    EXPECT_EQ(readFile(hive), expected);
}

// How many times a file is written: every rename onto its name and every write of it in place,
// as the kernel reports them.
class FileWrites {
public:
    explicit FileWrites(const QString &file) : name_(QFileInfo(file).fileName().toUtf8())
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(inotify_add_watch(fd_, QFile::encodeName(QFileInfo(file).path()).constData(),
                                    IN_MOVED_TO | IN_CLOSE_WRITE),
                  0);
    }
    ~FileWrites() { ::close(fd_); }
    int count()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len && name_ == e->name)
                    ++count_;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return count_;
    }

private:
    QByteArray name_;
    int fd_ = -1;
    int count_ = 0;
};

// The seven writes of a start reach the hive in one write, which holds what they hold written
// one by one; a start that changes nothing writes nothing. The hive ends in a value cut short,
// so a section added after it must be found again at the next start.
TEST_F(FileType, AStartWritesTheHiveOnceWithWhatItChanged)
{
    const QByteArray before = "REGEDIT4\n; the user's note\n\n[HKEY_CLASSES_ROOT\\.txt]\n"
                              "@=\"txtfile\"\nnot a hive line\n\"bin\"=hex:01,02\\\\";
    const QString oneByOne = writeFile("one/registry.reg", before);
    FileWrites oneByOneWrites(oneByOne);
    setEnv("HOXLEY_REGISTRY_FILE", oneByOne);
    const QString program = "/opt/tools/hoxley";
    CreateRegKey(".Kvl", HKEY_CLASSES_ROOT);
    SetRegKeyValue(".Kvl", "", "KvlFile", REG_SZ);
    CreateRegKey("KvlFile\\shell\\Open in Kordavel\\command", HKEY_CLASSES_ROOT);
    CreateRegKey("KvlFile\\DefaultIcon", HKEY_CLASSES_ROOT);
    SetRegKeyValue("KvlFile\\DefaultIcon", "", program + ",0", REG_SZ);
    SetRegKeyValue("KvlFile", "", "Kordavel file", REG_SZ);
    SetRegKeyValue("KvlFile\\shell\\Open in Kordavel\\command", "", program + " %1", REG_SZ);
    EXPECT_GT(oneByOneWrites.count(), 1);

    const QString hive = writeFile("start/registry.reg", before);
    FileWrites writes(hive);
    setEnv("HOXLEY_REGISTRY_FILE", hive);
    RegisterArchiveType("/opt/tools", "hoxley");
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(readFile(hive), readFile(oneByOne));
    EXPECT_EQ(storedDefault("KvlFile\\shell\\Open in Kordavel\\command"),
              program.toUtf8() + " %1" + '\0');

    // The next start reads the file anew (another instance may have written it) and finds
    // every value in place.
    const QString copy = path("start/copy");
    ASSERT_TRUE(QFile::copy(hive, copy));
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(hive).constData()),
              0);
    const int written = writes.count();
    RegisterArchiveType("/opt/tools", "hoxley");
    EXPECT_EQ(writes.count(), written);
    EXPECT_EQ(readFile(hive), readFile(oneByOne));
    EXPECT_EQ(readFile(hive).count("[HKEY_CLASSES_ROOT\\.Kvl]"), 1);
}

TEST_F(FileType, RegistrationAlsoRegistersWithTheDesktop)
{
    unsetEnv("HOXLEY_DESKTOP_INTEGRATION");
    unsetEnv("HOXLEY_PROGRAM_DIR");
    RegisterArchiveType(path("bin"), "hoxley");
    const QByteArray entry = readFile(desktop::desktopEntryPath());
    EXPECT_TRUE(entry.contains("Exec=" + path("bin/hoxley").toUtf8() + " %f\n"));
}

TEST_F(FileType, OpenFailuresAreExplainedWithTheHint)
{
    const QString log = path("boxes.log");
    setEnv("HOXLEY_TEST_MSGBOX", log);
    setEnv("XDG_DATA_DIRS", path("sysdata"));
    ProgramState state;
    OpenWithAssociation(state, nullptr, path("missing.txt"));
    EXPECT_EQ(readFile(log), "0\t0\tFile not found. (You may have to extract the file(s) to "
                             "open it.)\tOK\n");

    struct Case { int code; QString text; } cases[] = {
        {31, "No association for file extension."},
        {0, "An unknown error occured."},
        {3, "Path not found."},
        {27, "Incomplete or invalid file association."},
        {-1, "An unknown error occured."},
        {32, "DLL not found."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShellOpenErrorText(c.code),
                  c.text + " (You may have to extract the file(s) to open it.)");
}

}  // namespace
