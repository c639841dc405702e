/*
 * Tests the program's start-up: the splash window, opening an archive named on the command line,
 * the private temp folder, the settings and registration files, and the check for another running
 * instance. The StartUp fixture points the program folder, runtime folder and message-box log into
 * the test's own tree through environment variables, and swaps the end-of-process hook so that an
 * end is only recorded in endCode. start() builds frmMain and FrmSplash over the fixture's shared
 * ProgramState, runs Form_Load, and pumps events through waitFor until the main window shows.
 * StartUpProcess runs the built program as a second process instead, and a helper test, skipped
 * unless given its environment, serves as another run that holds a scratch copy until it is
 * killed.
 */
#include "mainwindow/FrmSplash.h"
#include "mainwindow/StartUp.h"
#include "mainwindow/frmMain.h"

#include "archive/KvlExtract.h"
#include "archive/KvlLock.h"
#include "archive/KvlSupport.h"
#include "archive/KvlWrite.h"
#include "common/ProgramState.h"
#include "common/SettingsFile.h"
#include "dialogs/ModFileType.h"
#include "dialogs/FrmTips.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/ToolImage.h"
#include "platform/desktop/DesktopBridge.h"
#include "platform/fs/KeptFile.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/fs/TempFolder.h"
#include "platform/instance/PrevInstance.h"
#include "platform/pathname/PathName.h"
#include "platform/registry/WinRegistry.h"
#include "platform/vb/Faults.h"
#include "platform/vb/Process.h"

#include "ModalAnswer.h"
#include "ProgramFolder.h"
#include "TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Lets the event loop run until `done` holds or the time is up; true once it held (asked
// again, a passing state such as a process asleep may be gone).
bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    // The deadline starts before the first check, so with ms of 100 and a condition that never
    // holds the loop gives up after about 100 ms of event processing.
    QDeadlineTimer deadline(ms);
    for (;;) {
        // The condition is asked before the deadline, so one that already holds returns true even
        // once the time is up.
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // At most 10 ms of events per pass, so the splash's timer and modal answers get to run
        // while the condition is asked again often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Written as the program's Settings.ini by most tests so that start-up shows no tip window that
// would wait for an answer.
const char tipsOff[] = "[TipSettings]\nReport=0\n";

class StartUp : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        // The program folder must exist before Settings.ini and the installed marker are written
        // into it.
        QDir().mkpath(path("program"));
        setEnv("HOXLEY_PROGRAM_DIR", path("program"));
        setEnv("XDG_RUNTIME_DIR", path("run"));
        setEnv("HOXLEY_DESKTOP_INTEGRATION", "0");
        // Each message box is appended as one line to this log instead of being shown, so tests
        // compare the log whole and an empty log means no box.
        setEnv("HOXLEY_TEST_MSGBOX", path("boxes.log"));
        hoxtest::resetAnswers();
        // The hook stores the code instead of ending the test process; the previous hook is kept
        // so TearDown can put it back.
        previousEnd = vb::setEndProcessHook([this](int code) { endCode = code; });
    }
    void TearDown() override
    {
        // Clears planned faults such as failNthRead so that one test's plan cannot reach the next
        // test.
        vb::faults::reset();
        vb::setEndProcessHook(previousEnd);
        TestEnv::TearDown();
    }

    // An archive of the plain kind holding `entries` small files.
    QString makeArchive(const QString &relative, int entries)
    {
        // A separate ProgramState and window build the archive, so the fixture's state is
        // untouched when start() runs.
        ProgramState maker;
        maker.TempFolder = fs::privateTempFolder();
        frmMain window(maker);
        const QString archive = path(relative);
        KvlCreate(maker, window, [&] { maker.NewArchiveType = 0; }, archive);
        // With entries of 0 the archive is created but holds no entry; otherwise entry0.txt,
        // entry1.txt and so on, each holding "some text".
        for (int i = 0; i < entries; ++i) {
            const QString name = QString("entry%1.txt").arg(i);
            KvlAdd(maker, window, archive, writeFile("src/" + name, "some text"), name);
        }
        return archive;
    }

    // Runs the start-up with this command line until the main window shows.
    void start(const QString &commandLine, bool another = false)
    {
        // The text is used as given, unquoted and unsplit, as the joined command line would be.
        state.CommandLineArguments = commandLine;
        main = std::make_unique<frmMain>(state);
        splash = std::make_unique<FrmSplash>(state, *main, another, 20);
        splash->Form_Load();
        // This ASSERT only leaves start(), so a caller goes on with its checks after the failure
        // is recorded.
        ASSERT_TRUE(waitFor([&] { return main->isVisible(); }));
    }

    QByteArray boxes() const { return readFile(path("boxes.log")); }

    // Shared by reference with the window and the splash, so tests read the result of the start-up
    // from here.
    ProgramState state;
    std::unique_ptr<frmMain> main;
    std::unique_ptr<FrmSplash> splash;
    std::function<void(int)> previousEnd;
    // Stays -1 unless the program asks to end.
    int endCode = -1;
};

TEST_F(StartUp, NoArgumentsShowsSplashThenTipThenMainWindow)
{
    state.CommandLineArguments.clear();
    main = std::make_unique<frmMain>(state);
    splash = std::make_unique<FrmSplash>(state, *main, false, 300);
    // Without another instance the splash shows first and its timer drives the rest of the load.
    splash->Form_Load();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->Timer->isActive());
    EXPECT_EQ(splash->lblProgress->text(), "Please wait while Kordavel loads...");
    EXPECT_FALSE(splash->mainWindowLoaded());
    hoxtest::screenshot(splash.get(), "FrmSplash");

    bool tipSeen = false;
    // The tip appears while the main window is loaded but not yet shown; Close lets the load go
    // on.
    hoxtest::answerNextModal("Close", [&](QWidget *w) {
        auto *tips = qobject_cast<FrmTips *>(w);
        tipSeen = tips && tips->parentWidget() == main.get();
        // The tip's owner was loaded for it; the load closed the splash window.
        EXPECT_EQ(state.MainWindowLoaded, vbTrue);
        EXPECT_FALSE(splash->isVisible());
        EXPECT_FALSE(main->isVisible());
    });
    // The main window shows only once the tip is closed, so tipSeen must already be set by then.
    ASSERT_TRUE(waitFor([&] { return main->isVisible(); }));
    EXPECT_TRUE(tipSeen);
    EXPECT_EQ(hoxtest::answerFailures(), "");

    EXPECT_EQ(main->StatusText(), frmMain::NoArchiveHint());
    EXPECT_FALSE(main->Click09->isEnabled());
    EXPECT_FALSE(main->AddPic->isToolEnabled());
    EXPECT_EQ(main->lightShown(2), 2);
    EXPECT_EQ(main->lightShown(3), 1);
    EXPECT_TRUE(state.TempFolder.endsWith('/'));
    EXPECT_EQ(state.StartedFromCommandLine, vbFalse);
    // No Settings.ini is written in this test, so the default view stands.
    EXPECT_EQ(main->ListFiles->view(), FileListView::Report);  // no Settings.ini
    EXPECT_EQ(boxes(), "");

    // The file type was registered.
    win::HKEY key = 0;
    // The start registered the archive type, so the command key of the shell verb can be opened.
    EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT,
                                "KvlFile\\shell\\Open in Kordavel\\command", 0, win::KEY_READ,
                                &key),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
}

TEST_F(StartUp, AnotherInstanceWithoutArgumentsShowsTheMainWindowAtOnce)
{
    state.CommandLineArguments.clear();
    main = std::make_unique<frmMain>(state);
    splash = std::make_unique<FrmSplash>(state, *main, true, 20);
    // With another instance running, Form_Load shows the main window at once and never starts the
    // timer.
    splash->Form_Load();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer->isActive());
    // A condition that never holds just lets events run for 100 ms, giving a delayed tip the
    // chance to appear; answeredCount of 0 shows none did.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(hoxtest::answeredCount(), 0);
    EXPECT_EQ(main->StatusText(), frmMain::NoArchiveHint());
}

TEST_F(StartUp, ValidArchiveIsOpened)
{
    // The name holds a space and is passed unquoted, as the joined command line gives it.
    const QString archive = makeArchive("data/two entries.Kvl", 2);
    // Both roads are taken: the splash timer's and the short one of another instance.
    for (bool another : {false, true}) {
        // The settings and the state are reset each round so the second start begins as the first
        // did.
        writeFile("program/Settings.ini", tipsOff);
        state = ProgramState();
        start(archive, another);
        EXPECT_FALSE(splash->isVisible());
        EXPECT_EQ(splash->lblProgress->text(), "Archive loaded...");
        EXPECT_EQ(main->ListRowCount(), 2);
        EXPECT_EQ(state.CurrentArchivePath, archive);
        EXPECT_EQ(state.CurrentArchiveTitle, "two entries.Kvl");
        EXPECT_EQ(main->CommonDialog.FileName, archive);
        EXPECT_EQ(state.StartedFromCommandLine, vbTrue);
        EXPECT_TRUE(main->Click09->isEnabled());
        EXPECT_EQ(main->lightShown(2), 2);
        EXPECT_EQ(boxes(), "");
        EXPECT_EQ(hoxtest::answeredCount(), 0);
    }
}

TEST_F(StartUp, UnopenablePathsShowTheTitleOnly)
{
    writeFile("program/Settings.ini", tipsOff);
    const QString empty = writeFile("data/empty.Kvl", "");
    const QString archive = makeArchive("data/good.Kvl", 1);
    struct Case { QString commandLine, title; } cases[] = {
        {path("data/missing.Kvl"), "missing.Kvl"},
        {path("no-folder/x.Kvl"), "x.Kvl"},
        {empty, "empty.Kvl"},
        {'"' + archive + '"', "good.Kvl\""},  // the quotes stay part of the path
        {"good.Kvl", ""},                      // no separator: the title stays as it was
        {path(QString(300, 'n') + ".Kvl"), QString(300, 'n') + ".Kvl"},  // a name none can have
    };
    // Every case ends quietly: no box, no end, no archive, and the label left at its loading text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commandLine.toStdString());
        state = ProgramState();
        start(c.commandLine);
        EXPECT_EQ(state.CurrentArchiveTitle, c.title);
        EXPECT_EQ(state.CurrentArchivePath, "");
        EXPECT_EQ(main->ListRowCount(), 0);
        EXPECT_FALSE(main->Click09->isEnabled());
        // A title is shown in parentheses after the program name; an empty one leaves the hint for
        // no archive.
        EXPECT_EQ(main->StatusText(), c.title.isEmpty() ? frmMain::NoArchiveHint()
                                                        : "Kordavel (" + c.title + ")");
        EXPECT_EQ(splash->lblProgress->text(), "Loading archive please wait...");
        EXPECT_FALSE(splash->isVisible());
        EXPECT_EQ(boxes(), "");
        EXPECT_EQ(endCode, -1);
    }
}

// The names in a folder as the system holds them.
QList<QByteArray> namesIn(const QByteArray &folder)
{
    // Reads the names with readdir so they stay raw bytes; going through QString would alter bytes
    // that are not UTF-8.
    QList<QByteArray> names;
    if (DIR *d = ::opendir(folder.constData())) {
        while (const dirent *e = ::readdir(d)) {
            // Skips "." and ".."; the second strcmp tests nonzero as the first does.
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, ".."))
                names << e->d_name;
        }
        ::closedir(d);
    }
    // Sorted, so the comparison does not depend on the order readdir returns.
    std::sort(names.begin(), names.end());
    return names;
}

// A file manager hands over the name as the file system holds it, UTF-8 or not: the archive is
// opened, added to and extracted beside by those very bytes.
TEST_F(StartUp, ArchiveNamedByBytesThatAreNotUtf8IsOpenedByThem)
{
    writeFile("program/Settings.ini", tipsOff);
    const QByteArray folder = QFile::encodeName(path("data")) + "/\xff\xfe dir";
    const QByteArray file = folder + "/caf\xe9 \xc3(.Kvl";
    ASSERT_EQ(::mkdir(QFile::encodeName(path("data")).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    // makeArchive only takes a QString path, so the archive is made under a plain name and then
    // renamed to the raw bytes.
    ASSERT_EQ(::rename(QFile::encodeName(makeArchive("made.Kvl", 1)).constData(),
                       file.constData()), 0);
    // The QString that names these exact bytes; CurrentArchivePath must equal it, so the path is
    // kept and not decoded.
    const QString commandLine = pathname::fromBytes(file);
    start(commandLine);
    EXPECT_EQ(splash->lblProgress->text(), "Archive loaded...");
    EXPECT_EQ(main->ListRowCount(), 1);
    EXPECT_EQ(state.CurrentArchivePath, commandLine);
    EXPECT_TRUE(main->Click09->isEnabled());
    const QString bad(QChar(0xFFFD));
    // Only the display replaces the undecodable bytes with U+FFFD; the stored path keeps them.
    EXPECT_EQ(main->StatusText(), "Kordavel (caf" + bad + " " + bad + "(.Kvl)");
    EXPECT_EQ(boxes(), "");

    const QString folderText = pathname::fromBytes(folder);
    // Adding and extracting through the QString path must land on the same bytes, which namesIn
    // checks on disk.
    ASSERT_TRUE(KvlAdd(state, *main, state.CurrentArchivePath,
                       writeFile("src/added.txt", "added text"), "added.txt"));
    ASSERT_TRUE(KvlExtract(state, *main, state.CurrentArchivePath, "added.txt",
                           folderText + "/added.txt"));
    std::ifstream extracted((folder + "/added.txt").toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(extracted), {}), "added text");
    EXPECT_EQ(namesIn(folder), (QList<QByteArray>{"added.txt", "caf\xe9 \xc3(.Kvl"}));
    // Reopening by the same text lists the added entry as well, two rows in all.
    ASSERT_TRUE(main->session().open(commandLine));
    EXPECT_EQ(main->ListRowCount(), 2);
    main.reset();
    std::filesystem::remove_all(folder.toStdString());  // beyond what QDir can name
}

// A path beyond the system's length through "./" parts names the file all the same; one that is
// too long in its own right is reported by the open, and nothing claims an open archive.
TEST_F(StartUp, OverlongPathsOpenWhenTheirDotPartsGoAndAreReportedOtherwise)
{
    writeFile("program/Settings.ini", tipsOff);
    const QString archive = makeArchive("data/deep.Kvl", 1);
    QDir().mkpath(path("data/x"));
    // The 2100 "/." parts add 4200 bytes, past PATH_MAX as asserted; with them and the doubled
    // slash dropped the path is data/deep.Kvl.
    const QString dots = path("data") + QString("/.").repeated(2100) + "//deep.Kvl";
    // The 900 "/x/.." parts add 4500 bytes; they do not drop away as the "." parts do, so this
    // path stays too long and the open reports it.
    const QString ups = path("data") + QString("/x/..").repeated(900) + "/deep.Kvl";
    ASSERT_GT(pathname::toBytes(dots).size(), PATH_MAX);
    ASSERT_GT(pathname::toBytes(ups).size(), PATH_MAX);

    start(dots);
    EXPECT_EQ(splash->lblProgress->text(), "Archive loaded...");
    EXPECT_EQ(main->ListRowCount(), 1);
    // The path is stored in its short form, so the dot parts were removed before the open.
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(main->StatusText(), "Kordavel (deep.Kvl)");
    EXPECT_EQ(boxes(), "");

    state = ProgramState();
    start(ups);
    // One box for the failed access, then an end asked with code 0 and caught by the hook.
    EXPECT_EQ(boxes().toStdString(), "0\t0\tError, could not access file.\tOK\n");
    EXPECT_EQ(endCode, 0);
    // A failed open appends "Error" to the loading text.
    EXPECT_EQ(splash->lblProgress->text(), "Loading archive please wait...Error");
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_EQ(main->ListRowCount(), 0);
    EXPECT_FALSE(main->Click09->isEnabled());
    EXPECT_EQ(main->StatusText(), frmMain::NoArchiveHint());
}

// An archive that holds data but cannot be read (for a user without read access, say): the
// engine fails without a message of its own and without ending the program.
TEST_F(StartUp, ArchiveThatCannotBeReadLeavesTheErrorLabel)
{
    writeFile("program/Settings.ini", tipsOff);
    const QString archive = makeArchive("data/unreadable.Kvl", 1);
    vb::faults::failNthRead(1);  // the magic's read
    start(archive);
    EXPECT_EQ(splash->lblProgress->text(), "Loading archive please wait...Error");
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(state.CurrentArchivePath, "");
    // The title comes from the command line before the read fails; only the path stays empty.
    EXPECT_EQ(state.CurrentArchiveTitle, "unreadable.Kvl");
    EXPECT_EQ(state.StartedFromCommandLine, vbTrue);
    EXPECT_EQ(main->ListRowCount(), 0);
    EXPECT_FALSE(main->Click09->isEnabled());
    EXPECT_EQ(main->lightShown(2), 2);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(endCode, -1);
}

// Started with an archive that another window is adding to: the program says so and goes on,
// with that archive as the open one; once the other window is done, Refresh lists it.
TEST_F(StartUp, AnArchiveAnotherWindowIsWritingIsKeptAndTheProgramGoesOn)
{
    writeFile("program/Settings.ini", tipsOff);
    const QString archive = makeArchive("data/in use.Kvl", 2);
    {
        // Held only within this block, so the lock is released once start() returns and Refresh
        // can read the archive.
        kvllock::ArchiveLock otherWindow;
        ASSERT_EQ(otherWindow.take(archive, kvllock::Mode::Exclusive), kvllock::Outcome::Held);
        start(archive);
    }
    // The busy message comes exactly once, and the program is not asked to end.
    EXPECT_EQ(boxes(), "0\t3\t" + kvllock::busyText(archive).toUtf8() + "\tOK\n");
    EXPECT_EQ(endCode, -1);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(state.CurrentArchiveTitle, "in use.Kvl");
    EXPECT_TRUE(main->Click233->isEnabled());
    // Triggering this action with the lock gone lists both entries of the kept archive.
    main->Click233->trigger();
    EXPECT_EQ(main->ListRowCount(), 2);
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(endCode, -1);
}

TEST_F(StartUp, ATakenTempFolderNameGivesTheRunAFolderOfItsOwn)
{
    writeFile("program/Settings.ini", tipsOff);
    // The per-user folder name the run would take first in TMPDIR.
    const QString name = QString("hoxley-%1").arg(::getuid());
    struct Squat {
        const char *what;
        std::function<void(const QString &taken)> make;
    } squats[] = {
        {"a plain file", [](const QString &t) { QFile f(t); f.open(QIODevice::WriteOnly); }},
        {"a link to a folder of ours",
         [this](const QString &t) {
             QDir().mkpath(path("ours"));
             QFile::link(path("ours"), t);
         }},
        {"a folder of ours others may read",
         [](const QString &t) {
             QDir().mkpath(t);
             ::chmod(QFile::encodeName(t).constData(), 0755);
         }},
        {"another user's folder",
         [](const QString &t) {
             QDir().mkpath(t);
             ::chmod(QFile::encodeName(t).constData(), 0700);
             (void)!::chown(QFile::encodeName(t).constData(), 65534, 65534);
         }},
    };
    int i = 0;
    for (const Squat &s : squats) {
        SCOPED_TRACE(s.what);
        // Each case gets its own TMPDIR base, so one squat cannot affect the next.
        const QString base = path(QString("tmp%1").arg(++i));
        QDir().mkpath(base);
        setEnv("TMPDIR", base);
        const QString taken = base + '/' + name;
        s.make(taken);
        struct stat before {};
        ::lstat(QFile::encodeName(taken).constData(), &before);
        if (QString(s.what) == "another user's folder" && before.st_uid == ::getuid())
            continue;  // only root can give a folder away

        state = ProgramState();
        start("");
        EXPECT_EQ(boxes(), "");
        EXPECT_EQ(endCode, -1);
        // The run takes a folder of its own named after the taken one plus a dot and a suffix.
        EXPECT_TRUE(state.TempFolder.startsWith(taken + '.')) << state.TempFolder.toStdString();
        struct stat own {}, after {};
        ::lstat(QFile::encodeName(state.TempFolder).constData(), &own);
        EXPECT_TRUE(S_ISDIR(own.st_mode) && own.st_uid == ::getuid());
        // Exactly owner-only access, nothing more, nothing less.
        EXPECT_EQ(own.st_mode & 07777, 0700u);
        // The new folder takes a fresh file.
        EXPECT_NO_THROW(kvlsupport::CreateFreshFile(state.TempFolder + "copy"));
        ::lstat(QFile::encodeName(taken).constData(), &after);
        // Same inode, mode and owner: the squatted entry was neither replaced, nor changed, nor
        // followed.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
    }
    // The link's target stays empty, so nothing was written through the link.
    EXPECT_EQ(QDir(path("ours")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(StartUp, NoPrivateFolderAtAllIsReportedAndEndsTheProgram)
{
    writeFile("program/Settings.ini", tipsOff);
    // TMPDIR names a folder that does not exist and the cache home sits below a plain file, so
    // neither can hold a private folder.
    setEnv("TMPDIR", path("missing/deeper"));
    setEnv("XDG_CACHE_HOME", writeFile("plain", "x") + "/cache");
    unsetEnv("HOXLEY_TEST_MSGBOX");  // the system's box, answered as a user would
    QString shown;
    // At the moment the box shows, the splash is hidden and no end has been asked yet.
    hoxtest::answerNextModal("OK", [&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            shown = box->text();
        EXPECT_FALSE(splash->isVisible());
        EXPECT_EQ(endCode, -1);
    });
    state.CommandLineArguments.clear();
    main = std::make_unique<frmMain>(state);
    splash = std::make_unique<FrmSplash>(state, *main, true, 20);
    splash->Form_Load();
    EXPECT_EQ(hoxtest::answerFailures(), "");
    EXPECT_TRUE(shown.startsWith("Run-time error '75':\n\nCannot use the temp folder "))
        << shown.toStdString();
    // The end comes after the box is answered, with code 1.
    EXPECT_EQ(endCode, 1);
}

// A hive that holds the registration already and a Settings.ini, each with lines of the user's,
// binary bytes and 100 MB of zero bytes: the start reads each once and writes neither.
TEST_F(StartUp, LargeSettingsAndHiveAreReadOnceAndKeptAsTheyAre)
{
    // The registration in the hive names the running program, so it already matches what the start
    // would register and needs no rewrite.
    const QString program = QCoreApplication::applicationDirPath() + "/"
                            + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // 100 << 20 is 104,857,600 zero bytes between head and tail.
    const qint64 padding = 100 << 20;
    const QByteArray hiveHead = "REGEDIT4\n; kept by hand\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n"
                                "@=\"KvlFile\"\n\x01\xfe binary\n";
    const QByteArray hiveTail = "\n[HKEY_CLASSES_ROOT\\KvlFile]\n@=\"Kordavel file\"\n"
                                "[HKEY_CLASSES_ROOT\\KvlFile\\shell\\Open in Kordavel\\command]\n"
                                "@=\"" + program.toUtf8() + " %1\"\n"
                                "[HKEY_CLASSES_ROOT\\KvlFile\\DefaultIcon]\n"
                                "@=\"" + program.toUtf8() + ",0\"\nnot a line of a hive\n";
    const QByteArray iniHead = "[TipSettings]\r\nReport=0\r\n[Settings]\r\nSort=0\r\n"
                               "\x01\xfe binary\r\n";
    const QByteArray iniTail = "\r\nGrid=0\r\nunknown line\r\n";
    const QString hive = qEnvironmentVariable("HOXLEY_REGISTRY_FILE");
    const QString ini = path("program/Settings.ini");
    for (const auto &[file, head, tail] : {std::tuple{hive, hiveHead, hiveTail},
                                           std::tuple{ini, iniHead, iniTail}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(head);
        // Seeking past the end and writing leaves a hole, so the file is that large at once
        // without 100 MB being written.
        f.seek(head.size() + padding);  // a hole: made at once, read as zero bytes
        f.write(tail);
    }
    struct stat hiveBefore {}, iniBefore {}, hiveAfter {}, iniAfter {};
    ::stat(QFile::encodeName(hive).constData(), &hiveBefore);
    ::stat(QFile::encodeName(ini).constData(), &iniBefore);

    start("");
    // Each file is read once in all during the start.
    EXPECT_EQ(fs::keptFileReads(hive), 1);
    EXPECT_EQ(fs::keptFileReads(ini), 1);
    // Sort=0 and Grid=0 were taken from the tail after the padding, so the whole file was read.
    EXPECT_FALSE(main->ListFiles->sorted());
    EXPECT_FALSE(main->ListFiles->gridLines());
    EXPECT_EQ(hoxtest::answeredCount(), 0);  // tips off: no tip shown
    ::stat(QFile::encodeName(hive).constData(), &hiveAfter);
    ::stat(QFile::encodeName(ini).constData(), &iniAfter);
    // Same inode, size and modification time to the nanosecond: neither file was written.
    for (const auto &[before, after] : {std::pair{hiveBefore, hiveAfter},
                                        std::pair{iniBefore, iniAfter}}) {
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    // The hive still starts and ends with the user's bytes, binary line and unknown line included.
    const QByteArray hiveBytes = readFile(hive);
    EXPECT_TRUE(hiveBytes.startsWith(hiveHead));
    EXPECT_TRUE(hiveBytes.endsWith(hiveTail));
}

// Another run of the program that has made a scratch copy, in a process of its own (this test
// program, running the helper below).
std::unique_ptr<QProcess> runWithScratchCopy(const QString &folder, const QString &copy)
{
    auto p = std::make_unique<QProcess>();
    // The same test binary, limited by the filter to the helper test below.
    p->setProgram(QCoreApplication::applicationFilePath());
    p->setArguments({"--gtest_filter=StartUpHelper.MakesAScratchCopyAndWaits"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The helper reads the folder and the copy's name from these variables; without them it skips.
    env.insert("HOXLEY_TEST_SCRATCH_FOLDER", folder);
    env.insert("HOXLEY_TEST_SCRATCH_COPY", copy);
    p->setProcessEnvironment(env);
    p->start();
    QByteArray output;
    // Collects output until the helper's line shows or the process has ended; each pass blocks up
    // to 50 ms.
    EXPECT_TRUE(waitFor([&] {
        p->waitForReadyRead(50);
        output += p->readAllStandardOutput();
        return output.contains("scratch copy made") || p->state() == QProcess::NotRunning;
    }));
    // Still running: the helper waits after making its copy.
    EXPECT_EQ(p->state(), QProcess::Running);
    return p;
}

TEST_F(StartUp, AKilledRunsScratchCopiesGoAtTheNextStart)
{
    writeFile("program/Settings.ini", tipsOff);
    // Both helper runs and the start below share this folder, as the TempFolder check confirms.
    const QString folder = fs::privateTempFolder();
    std::unique_ptr<QProcess> killed = runWithScratchCopy(folder, "entry.txt");
    std::unique_ptr<QProcess> live = runWithScratchCopy(folder, "in use.txt");
    ASSERT_TRUE(QFile::exists(folder + "entry.txt"));
    // The killed run leaves its copy behind; the live run keeps its copy in use.
    killed->kill();
    killed->waitForFinished(10000);

    start("");
    EXPECT_EQ(state.TempFolder, folder);
    // The next start removes the dead run's copy and leaves the live run's copy alone.
    EXPECT_FALSE(QFile::exists(folder + "entry.txt"));
    EXPECT_TRUE(QFile::exists(folder + "in use.txt"));
    live->kill();
    live->waitForFinished(10000);
}

TEST_F(StartUp, HelpMenuShowsTheTipWithoutOwnerEvenWithTipsOff)
{
    writeFile("program/Settings.ini", tipsOff);
    start("");
    ASSERT_EQ(state.MainWindowLoaded, vbTrue);
    bool seen = false;
    // From the Help menu the tip has no owner, its box shows Report=0 as unchecked, and the
    // placeholder label is replaced by a tip.
    hoxtest::answerNextModal("Close", [&](QWidget *w) {
        auto *tips = qobject_cast<FrmTips *>(w);
        ASSERT_NE(tips, nullptr);
        seen = true;
        EXPECT_EQ(tips->parentWidget(), nullptr);
        EXPECT_FALSE(tips->TipChk->isChecked());
        EXPECT_NE(tips->lblTip->text(), "<Tip>");
        // Checking the box is saved on Close as Report=1 in Settings.ini.
        tips->TipChk->setChecked(true);
    });
    main->Click24->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(hoxtest::answerFailures(), "");
    EXPECT_TRUE(readFile(path("program/Settings.ini")).contains("Report=1"));
}

TEST_F(StartUp, CommandLineIsTheArgumentsJoinedBySpaces)
{
    // The arguments after the program name are joined by single spaces, quotes and options kept as
    // they are; none gives an empty line.
    EXPECT_EQ(CommandLineOf({"hoxley"}), "");
    EXPECT_EQ(CommandLineOf({"hoxley", "/a/my", "file.Kvl"}), "/a/my file.Kvl");
    EXPECT_EQ(CommandLineOf({"hoxley", "\"/a b.Kvl\""}), "\"/a b.Kvl\"");
    EXPECT_EQ(CommandLineOf({"hoxley", "-style", "x"}), "-style x");
}

TEST_F(StartUp, WindowsCarryTheIdOfTheEntryTheRunIsRegisteredUnder)
{
    // Desktop integration is on again for this test only.
    unsetEnv("HOXLEY_DESKTOP_INTEGRATION");
    QDir().mkpath(path("run"));  // the lock of mimeapps.list
    // Without the installed marker the run registers its own build entry after the installed one;
    // with it, only the installed entry.
    struct Case { bool installed; QString id; QByteArray defaultLine; } cases[] = {
        {false, "hoxley-kvl-build",
         "application/x-kvl=hoxley-kvl.desktop;hoxley-kvl-build.desktop;"},
        {true, "hoxley-kvl", "application/x-kvl=hoxley-kvl.desktop"},
    };
    for (const Case &c : cases) {
        // Removed so each case writes the defaults anew.
        QFile::remove(desktop::mimeAppsListPath());
        if (c.installed)
            writeFile(QString("program/") + settings::kInstalledMarker, "");
        RegisterArchiveType();
        SetUpApplication();
        const QString id = QGuiApplication::desktopFileName();
        EXPECT_EQ(id, c.id);
        // The entry the run registered: the build tree's own file, or the one installed.
        if (!c.installed) {
            EXPECT_TRUE(QFileInfo::exists(QFileInfo(desktop::desktopEntryPath()).path() + "/"
                                          + id + ".desktop"));
        }
        EXPECT_TRUE(readFile(desktop::mimeAppsListPath()).split('\n').contains(c.defaultLine))
            << readFile(desktop::mimeAppsListPath()).toStdString();
        // Closing the last window does not quit the application.
        EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    }
}

// ---- with the real program as a second process ----

class StartUpProcess : public StartUp {
protected:
    QProcess *launch(const QStringList &arguments)
    {
        // The caller owns the process; each test wraps it in a unique_ptr.
        auto *p = new QProcess;
        p->setProgram(hoxtest::buildProgramFolder() + "/hoxley");
        p->setArguments(arguments);
        // The child's output goes straight to the test's own output.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start();
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
};

TEST_F(StartUpProcess, AnotherInstanceIsSeenWhileItRuns)
{
    writeFile("program/Settings.ini", tipsOff);
    // Nothing runs at first, so no other instance is seen.
    EXPECT_FALSE(instance::PrevInstance().anotherRunning());

    std::unique_ptr<QProcess> other(launch({}));
    // Seen as soon as it holds its lock.
    const auto anotherSeen = [] { return instance::PrevInstance().anotherRunning(); };
    EXPECT_TRUE(waitFor(anotherSeen, 30000));
    other->kill();
    other->waitForFinished(10000);
    // The killed instance's lock is free again: it no longer counts.
    EXPECT_FALSE(instance::PrevInstance().anotherRunning());

    // The splash of this instance then takes the short road.
    state.CommandLineArguments.clear();
    other.reset(launch({}));
    ASSERT_TRUE(waitFor(anotherSeen, 30000));
    main = std::make_unique<frmMain>(state);
    // The check's result is what the splash gets as another, as the program's own start would pass
    // it.
    splash = std::make_unique<FrmSplash>(state, *main,
                                         instance::PrevInstance().anotherRunning(), 20);
    splash->Form_Load();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(splash->Timer->isActive());
    other->kill();
    other->waitForFinished(10000);
}

TEST_F(StartUpProcess, EmptyArchiveEndsTheProgramAfterItsMessage)
{
    writeFile("program/Settings.ini", tipsOff);
    const QString archive = makeArchive("data/no entries.Kvl", 0);
    ASSERT_GT(QFileInfo(archive).size(), 0);
    // The archive name holds a space, so the path goes in as two arguments that the program joins
    // back with a space.
    std::unique_ptr<QProcess> p(launch(archive.split(' ')));
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    // Exactly one box, the empty-archive message, and then a normal exit with code 0.
    EXPECT_EQ(boxes(), "0\t3\tEmpty archive!\tOK\n");
}

// The real program started with an archive that another window is adding to: after the one
// message it waits in its event loop until it is stopped (an end of its own would be a normal
// exit, after a second message).
TEST_F(StartUpProcess, AnArchiveAnotherWindowIsWritingDoesNotEndTheProgram)
{
    writeFile("program/Settings.ini", tipsOff);
    const QString archive = makeArchive("data/in use.Kvl", 2);
    kvllock::ArchiveLock otherWindow;
    ASSERT_EQ(otherWindow.take(archive, kvllock::Mode::Exclusive), kvllock::Outcome::Held);
    std::unique_ptr<QProcess> p(launch(archive.split(' ')));
    const QByteArray busy = "0\t3\t" + kvllock::busyText(archive).toUtf8() + "\tOK\n";
    // Sleeping, as in its event loop: the state field of /proc/<pid>/stat.
    const auto sleeping = [&] {
        // The state field follows the ") " that closes the command name; lastIndexOf is used since
        // the name itself may hold ')'.
        QFile stat(QString("/proc/%1/stat").arg(p->processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        // "S" is an interruptible sleep, as when waiting in the event loop.
        return end > 0 && line.mid(end + 2, 1) == "S";
    };
    // Stops once the busy box is there and the process sleeps, or once more boxes come, or once
    // the process ends.
    EXPECT_TRUE(waitFor([&] { return (boxes() == busy && sleeping()) || boxes().size() > busy.size()
                                     || p->state() == QProcess::NotRunning; },
                        60000));
    EXPECT_EQ(boxes(), busy);
    EXPECT_EQ(p->state(), QProcess::Running);
    p->kill();
    ASSERT_TRUE(p->waitForFinished(30000));
    // Kill gives a crash exit, which shows the program had not ended on its own.
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
}

// Not a test of its own: the other run of AKilledRunsScratchCopiesGoAtTheNextStart.
TEST(StartUpHelper, MakesAScratchCopyAndWaits)
{
    const QString folder = qEnvironmentVariable("HOXLEY_TEST_SCRATCH_FOLDER");
    // Run in the full suite without the variables, the helper does nothing.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AKilledRunsScratchCopiesGoAtTheNextStart";
    // The record is started before the copy is made, so a later start can tell a copy of a live
    // run from one of a dead run.
    fs::startScratchRecord(folder);
    kvlsupport::CreateFreshFile(folder + qEnvironmentVariable("HOXLEY_TEST_SCRATCH_COPY"));
    std::printf("scratch copy made\n");
    // Flushed so the parent sees the line while this process waits.
    std::fflush(stdout);
    // pause returns after any signal handler, so the loop keeps waiting until the kill.
    for (;;)
        ::pause();  // until it is killed
}

}  // namespace
