// Open with the associated program, quick view and virus scan through the real main window,
// with stub viewer and scanner programs that record the arguments they were started with.
#include "MainWindowTest.h"

#include "FileDialogDriver.h"
#include "KvlTestSupport.h"
#include "dialogs/FrmProgramOpt.h"
#include "common/MainMod.h"
#include "mainwindow/ToolImage.h"
#include "platform/vb/Random.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QThread>

namespace {

const QString viewFailed = "Error, could not open file to view. If the error persists check "
                           "the QuickView options, the working folder or the quickview "
                           "aplication path maybe incorrect.";
const QString scanFailed = "Error, could not open file(s) to VirusScan. If the error persists "
                           "check the VirusScan options, the working folder or the VirusScan "
                           "aplication path maybe incorrect.";
// Names a shell would read as commands.
const QStringList trickyNames = {"a b.txt", "x;touch PWNED.txt", "$(touch P2).txt"};

class OpenCommands : public hoxtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // No desktop handlers but the test's own.
        setEnv("XDG_DATA_DIRS", path("share/"));
        previousDir = QDir::currentPath();
        QDir::setCurrent(path("cwd/"));
    }
    void TearDown() override
    {
        vb::setRandomGenerator({});
        QDir::setCurrent(previousDir);
        MainWindowTest::TearDown();
    }

    // A program in a folder whose name holds a space; each start writes its arguments (the
    // program's own path first), each ended by a zero byte, into the program's path & ".argv".
    QString stubProgram(const QString &name)
    {
        const QString program = writeFile("stub programs/" + name,
                                          "#!/bin/sh\n"
                                          "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done"
                                          " > \"$0.part\" && mv \"$0.part\" \"$0.argv\"\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }
    // The arguments of the stub's next start (waited for, up to a generous bound).
    QStringList startedWith(const QString &program)
    {
        const QString record = program + ".argv";
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(record) && !deadline.hasExpired())
            QThread::msleep(10);
        QStringList argv = QString::fromUtf8(readFile(record)).split(QChar(0));
        argv.removeLast();
        QFile::remove(record);
        return argv;
    }
    // No shell ran any of the tricky names.
    void nothingInjected()
    {
        for (const QString &folder : {path("cwd"), path("stub programs"), root()}) {
            EXPECT_FALSE(QFile::exists(folder + "/PWNED.txt")) << folder.toStdString();
            EXPECT_FALSE(QFile::exists(folder + "/P2")) << folder.toStdString();
        }
    }

    QString previousDir;
};

TEST_F(OpenCommands, QuickViewStartsTheViewerWithTheCopyAsOneArgument)
{
    openArchive(makeArchive("arch/x.Hox", trickyNames));
    const QString viewer = stubProgram("viewer");
    // The configured command is split into words, quotes respected.
    state.QuickViewProgram = "\"" + viewer + "\" --view";
    const QString work = path("work dir/");
    const struct { int16_t useFolder; QString base; } bases[] = {
        {vbFalse, ScratchFolder(state)}, {vbTrue, path("work dir")}};
    for (const auto &b : bases) {
        state.QuickViewUseFolder = b.useFolder;
        state.QuickViewFolder = path("work dir");
        for (int row = 0; row < trickyNames.size(); ++row) {
            const QString name = trickyNames[row];
            SCOPED_TRACE(name.toStdString() + " in " + b.base.toStdString());
            w->ListFiles->selectRow(row);
            w->QuickViewEntry();
            const QString copy = b.base + "/" + name;
            EXPECT_EQ(startedWith(viewer), QStringList({viewer, "--view", copy}));
            EXPECT_EQ(readFile(copy), "data of " + name.toUtf8());
            EXPECT_TRUE(readyLights());
            EXPECT_TRUE(restored());
        }
    }
    // A copy of the same name is replaced.
    writeFile("work dir/a b.txt", "stale");
    w->ListFiles->selectRow(0);
    w->QuickViewEntry();
    startedWith(viewer);
    EXPECT_EQ(readFile(work + "a b.txt"), "data of a b.txt");
    EXPECT_EQ(messages, QStringList());
    nothingInjected();
}

TEST_F(OpenCommands, VirusScanStartsTheScannerOnAFreshScanFolder)
{
    openArchive(makeArchive("arch/x.Hox", trickyNames));
    const QString scanner = stubProgram("scan ner");
    state.VirusScanProgram = scanner;  // a path, not a command: not split
    double next = 0.0042;
    vb::setRandomGenerator([&] { return next; });
    const QString folder = ScratchFolder(state) + "/KvlVs42/";

    w->VirusScanArchive();
    EXPECT_EQ(startedWith(scanner), QStringList({scanner, folder, "/AUTOSCAN"}));
    for (const QString &name : trickyNames)
        EXPECT_EQ(readFile(folder + name), "data of " + name.toUtf8());
    EXPECT_TRUE(readyLights());
    EXPECT_TRUE(restored());

    // The same number again: the folder of files is emptied and made anew; a link in it is
    // removed, never what it leads to, and a name with wildcards is only itself.
    QFile::remove(folder + "a b.txt");
    writeFile("stale.txt", "");
    QFile::copy(path("stale.txt"), folder + "old.txt");
    QFile::copy(path("stale.txt"), folder + "*");
    const QString outside = writeFile("outside.txt", "outside");
    ASSERT_TRUE(QFile::link(outside, folder + "link.txt"));
    w->VirusScanArchive();
    EXPECT_EQ(startedWith(scanner), QStringList({scanner, folder, "/AUTOSCAN"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name),
              QStringList({"$(touch P2).txt", "a b.txt", "x;touch PWNED.txt"}));
    EXPECT_EQ(readFile(outside), "outside");

    // A link of a drawn name is left alone, and what it leads to too: the next number is used.
    const QString elsewhere = writeFile("elsewhere/keep.txt", "keep");
    ASSERT_TRUE(QFile::link(path("elsewhere"), ScratchFolder(state) + "/KvlVs7"));
    const QList<double> draws = {0.0007, 0.0008};
    int draw = 0;
    vb::setRandomGenerator([&] { return draws.value(draw++, 0.0009); });
    w->VirusScanArchive();
    EXPECT_EQ(startedWith(scanner),
              QStringList({scanner, ScratchFolder(state) + "/KvlVs8/", "/AUTOSCAN"}));
    EXPECT_EQ(readFile(elsewhere), "keep");
    EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::Files), QStringList{"keep.txt"});

    // A folder of ours that holds no file cannot be made again: the scanner error.
    QDir().mkpath(ScratchFolder(state) + "/KvlVs9");
    answerMessage("OK");
    next = 0.0009;
    vb::setRandomGenerator([&] { return next; });
    w->VirusScanArchive();
    EXPECT_EQ(messages, QStringList{scanFailed});
    EXPECT_FALSE(QFile::exists(scanner + ".argv"));
    EXPECT_TRUE(restored());
    nothingInjected();
}

// A scan whose third extraction fails: its message, then the scanner on the first two files.
TEST_F(OpenCommands, VirusScanAfterAFailedExtractionScansWhatWasExtracted)
{
    openArchive(writeFile("arch/bad.Hox",
                          kvltest::storedArchive({"one.txt", "two.txt", "../evil", "four.txt"})));
    const QString scanner = stubProgram("scanner");
    state.VirusScanProgram = scanner;
    vb::setRandomGenerator([] { return 0.5; });
    const QString folder = ScratchFolder(state) + "/KvlVs5000/";
    answerMessage("OK");
    w->VirusScanArchive();
    EXPECT_EQ(messages,
              QStringList{"An error occured when trying to extract the file(s) for VirusScan!"});
    EXPECT_EQ(startedWith(scanner), QStringList({scanner, folder, "/AUTOSCAN"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"one.txt", "two.txt"}));
    EXPECT_FALSE(QFile::exists(ScratchFolder(state) + "/evil"));
    EXPECT_TRUE(readyLights());
    EXPECT_TRUE(restored());
}

// The scan loop counts its rows in 16 bits: past 32,767 rows the scanner error comes once the
// scan folder is made, before any entry is extracted.
TEST_F(OpenCommands, VirusScanOfMoreRowsThanItCountsFails)
{
    QList<QByteArray> names;
    for (int i = 0; i <= 32767; ++i)
        names << "e" + QByteArray::number(i);
    openArchive(writeFile("arch/many.Hox", kvltest::storedArchive(names)));
    ASSERT_EQ(w->ListFiles->count(), 32768);
    const QString scanner = stubProgram("scanner");
    state.VirusScanProgram = scanner;
    vb::setRandomGenerator([] { return 0.0001; });
    answerMessage("OK");
    w->VirusScanArchive();
    EXPECT_EQ(messages, QStringList{scanFailed});
    const QString folder = ScratchFolder(state) + "/KvlVs1";
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFile::exists(scanner + ".argv"));
    EXPECT_TRUE(restored());
}

// The checks before either program is used, and its question.
TEST_F(OpenCommands, SettingsAreCheckedAndTheQuestionAsked)
{
    openArchive(makeArchive("arch/x.Hox", {"a.txt"}));
    w->ListFiles->selectRow(0);
    const QString viewer = stubProgram("viewer");
    const QString scanner = stubProgram("scanner");
    struct Program {
        QString &program, &folder;
        int16_t &useFolder, &alert;
        void (frmMain::*command)();
        QString stub, notConfigured, question;
    };
    const Program programs[] = {
        {state.QuickViewProgram, state.QuickViewFolder, state.QuickViewUseFolder,
         state.QuickViewAlert, &frmMain::QuickViewEntry, viewer,
         "Before using this feature please configure the QuickView settings.",
         "You are about to extract and view this file, are you sure you want to view it now?"},
        {state.VirusScanProgram, state.VirusScanFolder, state.VirusScanUseFolder,
         state.VirusScanAlert, &frmMain::VirusScanArchive, scanner,
         "Before using this feature please configure the VirusScan settings.",
         "You are about to extract and scan all file(s), are you sure you want to do so now?"},
    };
    vb::setRandomGenerator([] { return 0.0001; });
    const QString work = path("work/");
    for (const Program &p : programs) {
        SCOPED_TRACE(p.notConfigured.toStdString());
        const struct { const char *program; int16_t useFolder; const char *folder; } unset[] = {
            {"", vbFalse, ""}, {"", vbTrue, "/x"}, {"prog", vbTrue, ""}};
        for (const auto &u : unset) {
            p.program = u.program;
            p.useFolder = u.useFolder;
            p.folder = u.folder;
            messages.clear();
            answerMessage("OK");
            (w.get()->*p.command)();
            EXPECT_EQ(messages, QStringList{p.notConfigured});
            EXPECT_EQ(w->isEnabled(), true);
        }
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // Asked first: No extracts nothing, Yes goes on.
        p.program = p.stub;
        p.folder = work;
        p.useFolder = vbTrue;
        p.alert = vbTrue;
        messages.clear();
        answerMessage("No");
        (w.get()->*p.command)();
        EXPECT_EQ(messages, QStringList{p.question});
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_TRUE(readyLights());
        answerMessage("Yes");
        (w.get()->*p.command)();
        EXPECT_EQ(startedWith(p.stub).size(), p.command == &frmMain::QuickViewEntry ? 2 : 3);
        EXPECT_TRUE(restored());
        EXPECT_TRUE(readyLights());
        QDir(work).removeRecursively();
        QDir().mkpath(work);
    }

    // Without a temp folder the working-folder error comes before anything else.
    state.TempFolder.clear();
    state.QuickViewUseFolder = vbFalse;
    messages.clear();
    answerMessage("OK");
    w->QuickViewEntry();
    EXPECT_EQ(messages, QStringList{"Error, Could not find your main working folder. It is "
                                    "recomended that you restart the program."});
}

TEST_F(OpenCommands, QuickViewFailuresShowTheViewerMessage)
{
    QList<QByteArray> names = {"a.txt", "../evil"};
    openArchive(writeFile("arch/x.Hox", kvltest::storedArchive(names)));
    state.QuickViewUseFolder = vbTrue;
    // The reason the copy could not be made comes first, naming it.
    const QString noFolder = "Error, could not extract (a.txt) to (" + root()
                             + "/missing/a.txt): No such file or directory.";
    const struct { const char *program, *folder; int row; bool extracted; QStringList shown; }
        cases[] = {
            // extracted, then the viewer cannot start
            {"/no/such/viewer", "work", 0, true, {viewFailed}},
            // the working folder does not exist
            {nullptr, "missing", 0, false, {noFolder, viewFailed}},
            // a name that is no plain file name
            {nullptr, "work", 1, false, {viewFailed}},
        };
    const QString viewer = stubProgram("viewer");
    for (const auto &c : cases) {
        state.QuickViewProgram = c.program ? QString(c.program) : viewer;
        state.QuickViewFolder = root() + "/" + c.folder;
        path("work/");
        QFile::remove(path("work") + "/a.txt");
        w->ListFiles->selectRow(c.row);
        messages.clear();
        for (qsizetype i = 0; i < c.shown.size(); ++i)
            answerMessage("OK");
        w->QuickViewEntry();
        EXPECT_EQ(messages, c.shown);
        EXPECT_EQ(QFile::exists(path("work") + "/a.txt"), c.extracted);
        EXPECT_TRUE(restored());
    }
    EXPECT_FALSE(QFile::exists(root() + "/evil"));
    EXPECT_FALSE(QFile::exists(viewer + ".argv"));

    // No row selected.
    w->ListFiles->clear();
    messages.clear();
    answerMessage("OK");
    w->QuickViewEntry();
    EXPECT_EQ(messages, QStringList{viewFailed});
    EXPECT_TRUE(restored());
}

TEST_F(OpenCommands, OpenWithAssociationCopiesTheEntryOrOffersTheExtraction)
{
    // A new archive without entries: the Extract image is disabled and nothing happens.
    const QString empty = makeArchive("arch/new.Hox", {});
    state.CurrentArchivePath = empty;
    w->ExtractPic->setToolEnabled(false);
    w->OpenEntryWithAssociation();

    openArchive(makeArchive("arch/x.Hox", {"data.Kvl", "notes.zzqx", "copy.kvl"}));
    state.ExtractPath = path("out");
    path("out/");
    // No row selected: nothing.
    w->OpenEntryWithAssociation();
    EXPECT_EQ(messages, QStringList());

    // The program's own archive type is offered for extraction: Cancel, then OK.
    const QString question = "You cannot open this type of file form here. You have to extract "
                             "it first. Would you like to extract now?";
    w->ListFiles->selectRow(0);
    state.ExtractThenReopen = vbTrue;
    answerMessage("Cancel");
    w->OpenEntryWithAssociation();
    EXPECT_EQ(state.ExtractThenReopen, vbFalse);
    EXPECT_FALSE(QFile::exists(path("out") + "/data.Kvl"));
    answerMessage("OK");
    w->OpenEntryWithAssociation();
    EXPECT_EQ(readFile(path("out") + "/data.Kvl"), "data of data.Kvl");
    EXPECT_EQ(state.ExtractThenReopen, vbFalse);
    EXPECT_EQ(messages, QStringList({question, question}));

    // Any other name goes to the shell as a copy in the temp folder; here no program is
    // associated, which its message says.
    for (int row : {1, 2}) {
        messages.clear();
        w->ListFiles->selectRow(row);
        const QString copy = ScratchFolder(state) + "/" + w->ListFiles->rowText(row);
        answerMessage("OK");
        w->OpenEntryWithAssociation();
        EXPECT_EQ(readFile(copy), "data of " + w->ListFiles->rowText(row).toUtf8());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].endsWith(" (You may have to extract the file(s) to open it.)"));
        EXPECT_TRUE(restored());
        EXPECT_TRUE(readyLights());
    }
}

// An entry the engine cannot extract to the temp folder falls back to extracting it where the
// user says.
TEST_F(OpenCommands, OpenWithAssociationFallsBackToExtractSelected)
{
    openArchive(writeFile("arch/x.Hox", kvltest::storedArchive({"../evil"})));
    w->ListFiles->selectRow(0);
    answerFileDialog(path("out/") + "chosen", "Save");
    w->OpenEntryWithAssociation();
    EXPECT_EQ(readFile(path("out") + "/chosen"), "data of ../evil");
    EXPECT_FALSE(QFile::exists(ScratchFolder(state) + "/../evil"));
    EXPECT_TRUE(restored());
}

}  // namespace

namespace {

// The option windows of the Actions menu: shown without an owner, their program buttons share
// the main window's second common dialog, so the scanner's Open dialog starts on the viewer
// chosen last; "&Close" sets what they show.
TEST_F(OpenCommands, OptionWindowsShareTheSecondCommonDialog)
{
    const QString viewer = stubProgram("my viewer");
    QString offered;
    hoxtest::answerNextModal("Close", [&](QWidget *wnd) {
        EXPECT_EQ(wnd->objectName(), "FrmQuickViewOpt");
        EXPECT_EQ(wnd->parentWidget(), nullptr);
        answerFileDialog(viewer, "Open", [](QFileDialog *d) {
            EXPECT_EQ(d->windowTitle(), "Open QuickView aplication");
        });
        qobject_cast<FrmProgramOpt *>(wnd)->ProgramBrowse->click();
    });
    w->Click21Opt->trigger();
    EXPECT_EQ(state.QuickViewProgram, viewer);

    hoxtest::answerNextModal("Close", [&](QWidget *wnd) {
        EXPECT_EQ(wnd->objectName(), "FrmVirusScanOpt");
        answerFileDialog(QString(), "Cancel", [&](QFileDialog *d) {
            EXPECT_EQ(d->windowTitle(), "Open VirusScan aplication");
            offered = d->directory().absolutePath() + "/"
                      + d->findChild<QLineEdit *>("fileNameEdit")->text();
        });
        qobject_cast<FrmProgramOpt *>(wnd)->ProgramBrowse->click();
    });
    w->Click22Opt->trigger();
    EXPECT_EQ(offered, viewer);
    EXPECT_EQ(state.VirusScanProgram, "");
    EXPECT_EQ(state.VirusScanFolder, state.TempFolder);
}

}  // namespace

namespace {

// A plain archive of one entry, written as the format lays it out.
QByteArray plainArchiveOf(const QByteArray &name, const QByteArray &data)
{
    const kvl::EntryRecord record{11, int32_t(data.size()), name, "1/1/2001 0:0:0",
                                  QByteArray::number(data.size()), "07/03/2001 18:05:12"};
    return kvl::EncodeHeader(kvl::ArchiveKind::Plain, int32_t(11 + data.size())) + data
           + kvl::EncodeEntryRecord(record);
}

}  // namespace

// Two windows quick view entries of one name from two archives at the same moment, round after
// round: each viewer is started on a copy of its own window's entry, named as the entry, and
// no message is shown.
TEST_F(OpenCommands, TwoWindowsViewingOneEntryNameEachShowTheirOwnEntry)
{
    const QByteArray data[2] = {kvltest::textBytes(1500000) + "first",
                                kvltest::noiseBytes(1000000, 31)};
    const QString archives[2] = {writeFile("arch/a.Hox", plainArchiveOf("view.txt", data[0])),
                                 writeFile("arch/b.Hox", plainArchiveOf("view.txt", data[1]))};
    const QString viewers[2] = {stubProgram("viewer a"), stubProgram("viewer b")};
    const QString log = path("messages.log");
    setEnv("HOXLEY_TEST_MSGBOX", log);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<QProcess> windows[2];
        for (int i = 0; i < 2; ++i) {
            windows[i] = std::make_unique<QProcess>();
            windows[i]->start(QCoreApplication::applicationDirPath() + "/view_child",
                              {archives[i], state.TempFolder, "view.txt",
                               "\"" + viewers[i] + "\""});
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(windows[i]->waitForFinished(60000));
            EXPECT_EQ(windows[i]->exitCode(), 0);
        }
        QStringList copies;
        for (int i = 0; i < 2; ++i) {
            const QStringList argv = startedWith(viewers[i]);
            ASSERT_EQ(argv.size(), 2);
            const QString copy = argv[1];
            EXPECT_EQ(QFileInfo(copy).fileName(), "view.txt");
            EXPECT_TRUE(copy.startsWith(state.TempFolder)) << copy.toStdString();
            EXPECT_TRUE(readFile(copy) == data[i]) << "window " << i;
            copies << copy;
        }
        EXPECT_NE(copies[0], copies[1]);
        for (const QString &copy : copies)
            QDir(QFileInfo(copy).path()).removeRecursively();
    }
    EXPECT_FALSE(QFile::exists(log)) << readFile(log).toStdString();
}
