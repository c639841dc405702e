// The Install Creator window driven headless: the wizard's panels and buttons, the Add handlers,
// the fields' rules, Finish's checks and a whole build over the real zip, unzip and shortcut
// libraries, its setup program read back with the test's own reader.
#include "../platform/FileDialogDriver.h"
#include "ModalAnswer.h"
#include "WindowFit.h"
#include "PayloadReader.h"
#include "TestEnv.h"
#include "ZipTestSupport.h"
#include "installcreator/frmMakeInstaller.h"
#include "installcreator/zip/CodeModule.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/fs/TempFolder.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/vb/Process.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace setuptest;

namespace {

// Answers the next message box with OK and records it as "title|text|icon".
void answerBox(QStringList &log)
{
    hoxtest::answerNextModal("OK", [&log](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            log << box->windowTitle() + "|" + box->text() + "|"
                       + QString::number(int(box->icon()));
    });
}

constexpr int warning = QMessageBox::Warning;
constexpr int information = QMessageBox::Information;

// The fake prompts are declared before the module so they are built first; the module is
// constructed with them and can use them for its whole life.
class MakeInstaller : public hoxtest::TestEnv {
protected:
    ziptest::FakePrompts prompts;
    CodeModule module{prompts};
    // The window is held by pointer so TearDown can destroy it before checking the answers, and so
    // a test can replace it with a fresh one between cases.
    std::unique_ptr<frmMakeInstaller> form;
    QStringList boxes;

    void SetUp() override
    {
        TestEnv::SetUp();
        // Clears any answers queued by an earlier test before this test's window is built.
        hoxtest::resetAnswers();
        form = std::make_unique<frmMakeInstaller>(module);
    }
    void TearDown() override
    {
        form.reset();
        // Whatever the answer helpers recorded as failing during the test fails it here, after the
        // window is gone.
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }
    // "cancel finish next back" as 0/1, and the one wizard panel shown (1 to 4).
    std::string state() const
    {
        // Each button adds one character, so "1011" means Cancel on, Finish off, Next and Back on.
        std::string s;
        for (const QPushButton *b : {form->Command5, form->Command3, form->cmdNext, form->cmdPrev})
            s += b->isEnabled() ? '1' : '0';
        int shown = 0;
        const QGroupBox *frames[] = {form->Frame1, form->Frame2, form->Frame3, form->Frame4};
        for (int i = 0; i < 4; ++i) {
            // The result is the visible panel's number, 0 when none is visible and -1 when more
            // than one is.
            if (frames[i]->isVisible())
                shown = shown ? -1 : i + 1;
        }
        return s + " panel " + std::to_string(shown);
    }
    // Adds the file through the dialog; `refused` answers the message that follows it.
    void add(QPushButton *addButton, const QString &file, bool refused = false)
    {
        // The answer is queued before the click because the dialog opens inside click(); a refused
        // add queues an OK for the message box that comes after the dialog.
        answerFileDialog(file, "Open", [this, refused](QFileDialog *) {
            if (refused)
                answerBox(boxes);
        });
        addButton->click();
    }
    QStringList lines(const QListWidget *list) const
    {
        QStringList l;
        for (int i = 0; i < list->count(); ++i)
            l << list->item(i)->text();
        return l;
    }
    // The fields a build needs, filled.
    void fillForBuild(const QString &output)
    {
        // The template is "TEMPLATE" followed by 1024 zero bytes; the build test compares the
        // setup program's head with it byte for byte.
        form->Text1->setText(writeFile("bin/Installer", "TEMPLATE" + QByteArray(1024, 0)));
        form->Text3->setText(output);
        // Command8 adds to the dependency list and Command2 to the program files. myapp.exe is the
        // first program file added, and the build test expects it as exename.
        add(form->Command8, writeFile("deps/dep.ocx", "7 bytes"));
        add(form->Command2, writeFile("app/myapp.exe", "the program"));
        add(form->Command2, writeFile("app/data/readme.txt", "read me"));
        form->txtProgramName->setText("My App");
        form->txtVersion->setText("1.0");
        // txtAbout carries the install path: the build test expects it in the path field and as
        // "dir=" in the ini.
        form->txtAbout->setText("/opt/my app/");
    }
    // The builds' work folders, which live in this run's own folder in the temp folder.
    QStringList workFolders() const
    {
        // A successful build or one stopped by a field check must leave none of these folders; a
        // build stopped later leaves exactly one.
        return QDir(buildsFolder()).entryList({"setup-build-*"}, QDir::Dirs);
    }
    // Callers join a folder name to this with plain concatenation, as in buildsFolder() +
    // folders[0].
    static QString buildsFolder() { return fs::runFolder(fs::privateTempFolder()); }
};

}  // namespace

TEST_F(MakeInstaller, LoadsOnPanelOneAndWalksThePanels)
{
    // The template field starts at the program folder's Installer, and the install path at the
    // home folder's Desktop.
    EXPECT_EQ(form->windowTitle(), "Hoxley Install Creator");
    EXPECT_EQ(form->Text1->text(), qEnvironmentVariable("HOXLEY_PROGRAM_DIR") + "/Installer");
    EXPECT_EQ(form->txtAbout->text(), QDir::homePath() + "/Desktop/");
    EXPECT_FALSE(form->Frame5->isVisible());
    EXPECT_FALSE(form->txtexename->isEnabled());
    const struct {
        QPushButton *click;
        std::string expected;
        const char *screenshot;
    } steps[] = {
        {nullptr, "1010 panel 1", "install-creator-1-welcome"},
        {form->cmdNext, "1011 panel 2", "install-creator-2-installer-info"},
        {form->cmdNext, "1011 panel 3", "install-creator-3-files"},
        {form->cmdNext, "1101 panel 4", "install-creator-4-program-information"},
        {form->cmdPrev, "1011 panel 3", nullptr},
        {form->cmdNext, "1101 panel 4", nullptr},
    };
    // A step with no button to click records the state as loaded. Only panel 4 enables Finish
    // ("1101"), and Back brings panel 3 back with Next enabled again.
    for (const auto &step : steps) {
        if (step.click)
            step.click->click();
        EXPECT_EQ(state(), step.expected);
        if (step.screenshot)
            hoxtest::screenshot(form.get(), step.screenshot);
    }
}

TEST_F(MakeInstaller, AddRefusesASecondFileOfTheSameBareNameAndFindsTheExeName)
{
    // A dot in the folder name must not change the bare name, tool.exe, that the duplicate check
    // compares.
    const QString dotted = path("my.folder") + "/tool.exe";
    writeFile("my.folder/tool.exe", "x");
    const struct {
        QPushButton *addButton;
        QString file;
        bool refused;
        QString exeName;  // txtexename afterwards
    } cases[] = {
        {form->Command2, writeFile("a/setup.exe", "x"), false, "setup.exe"},
        {form->Command2, writeFile("b/SETUP.exe", "x"), true, "setup.exe"},
        {form->Command2, writeFile("b/other.EXE", "x"), false, "setup.exe"},
        {form->Command2, dotted, false, "setup.exe"},
        {form->Command8, writeFile("c/setup.exe", "x"), false, "setup.exe"},
        {form->Command8, writeFile("d/Setup.EXE", "x"), true, "setup.exe"},
        {form->Command8, writeFile("d/SetupInfo.ini", "x"), true, "setup.exe"},
        {form->Command8, writeFile("d/unzip32.dll", "x"), true, "setup.exe"},
        {form->Command8, writeFile("d/Shortcut32.dll", "x"), true, "setup.exe"},
        {form->Command8, writeFile("d/dummyins.zip", "x"), true, "setup.exe"},
        {form->Command2, writeFile("e/DummyIns.ZIP", "x"), false, "setup.exe"},
    };
    // The cases run in order on one window, so each outcome depends on the adds before it.
    // b/SETUP.exe is refused after a/setup.exe, so names are compared without case. c/setup.exe is
    // still accepted as a dependency, so each list is checked on its own. Among the dependencies,
    // SetupInfo.ini, unzip32.dll, Shortcut32.dll and dummyins.zip are refused with no earlier
    // match, yet DummyIns.ZIP is accepted as a program file.
    QStringList files, deps;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        boxes.clear();
        // After every add, each list must hold exactly the files accepted so far, and txtexename
        // must keep the first program file's name.
        add(c.addButton, c.file, c.refused);
        if (!c.refused)
            (c.addButton == form->Command2 ? files : deps) << c.file;
        EXPECT_EQ(boxes, c.refused ? QStringList{"Oops!|A file with the same name exists!|"
                                                 + QString::number(warning)}
                                   : QStringList());
        EXPECT_EQ(lines(form->lstFiles), files);
        EXPECT_EQ(lines(form->lstdep), deps);
        EXPECT_EQ(form->txtexename->text(), c.exeName);
    }
}

TEST_F(MakeInstaller, CancelledDialogsChangeNothing)
{
    // The test clicks Command1 and Command4 before either list has entries. Each cancelled dialog
    // must leave both path fields as they were.
    for (QPushButton *b : {form->Command1, form->Command4, form->Command2, form->Command8}) {
        const QString before = form->Text1->text() + form->Text3->text();
        answerFileDialog(QString(), "Cancel");
        b->click();
        EXPECT_EQ(form->Text1->text() + form->Text3->text(), before);
    }
    EXPECT_EQ(form->lstFiles->count() + form->lstdep->count(), 0);
}

// The output's Save dialog asks before it takes a new name and before it takes an existing one;
// No keeps the dialog open and the field as it was.
TEST_F(MakeInstaller, TheOutputDialogAsksBeforeCreatingAndBeforeReplacing)
{
    // The cases share the field: No on a new name leaves it empty, Yes sets it, No on the existing
    // file keeps the fresh name, and Yes takes the existing one.
    const QString existing = writeFile("out/old-setup", "an earlier setup program");
    const QString fresh = path("out") + "/new-setup";
    const struct {
        QString name, answer, question;
        QString text3;  // afterwards
    } cases[] = {
        {fresh, "No", "new-setup\nThis file does not exist.\nDo you want to create it?", ""},
        {fresh, "Yes", "new-setup\nThis file does not exist.\nDo you want to create it?", fresh},
        {existing, "No", "old-setup already exists.\nDo you want to replace it?", fresh},
        {existing, "Yes", "old-setup already exists.\nDo you want to replace it?", existing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name + " " + c.answer).toStdString());
        QString asked;
        answerFileDialog(c.name, "Save", [&](QFileDialog *) {
            // The question box opens while the file dialog is up, so its answer is queued from
            // inside the dialog's callback.
            hoxtest::answerNextModal(c.answer, [&](QWidget *w) {
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    asked = box->text();
                // After No the Save dialog stays open, so a Cancel is queued behind the answer to
                // close it.
                if (c.answer == "No")  // the dialog stays: cancel it
                    hoxtest::answerNextModal("Cancel");
            });
        });
        form->Command4->click();
        EXPECT_EQ(asked, c.question);
        EXPECT_EQ(form->Text3->text(), c.text3);
    }
    // Picking a name writes nothing: the fresh name is never created and the existing file keeps
    // its bytes.
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(readFile(existing), "an earlier setup program");
}

TEST_F(MakeInstaller, RemoveCreateShortcutAndTheProgramPathsLimit)
{
    // With no program files, Command9 leaves the exe name empty.
    form->Command9->click();
    EXPECT_EQ(form->txtexename->text(), "");
    for (const char *name : {"one.bin", "two.bin", "three.bin"})
        add(form->Command2, writeFile(QString("f/") + name, "x"));
    form->lstFiles->setCurrentRow(0);
    // With row 0 current, the expected name is three.bin, not the current row's one.bin.
    form->Command9->click();
    EXPECT_EQ(form->txtexename->text(), "three.bin");

    form->lstFiles->clearSelection();
    // With nothing selected, Command6 removes nothing; with row 1 selected, only two.bin goes.
    form->Command6->click();
    EXPECT_EQ(form->lstFiles->count(), 3);
    form->lstFiles->item(1)->setSelected(true);
    form->Command6->click();
    EXPECT_EQ(lines(form->lstFiles), QStringList({path("f") + "/one.bin", path("f") + "/three.bin"}));

    // Pasting 300 characters leaves 256, the width of the setup program's path field.
    QApplication::clipboard()->setText(QString(300, 'p'));
    form->txtAbout->selectAll();
    form->txtAbout->paste();
    EXPECT_EQ(form->txtAbout->text(), QString(256, 'p'));
    // OnlyFileName cuts at the last slash of either kind; a name with none comes back whole.
    EXPECT_EQ(form->OnlyFileName("C:\\dir/sub\\name.exe"), "name.exe");
    EXPECT_EQ(form->OnlyFileName("bare"), "bare");
}

TEST_F(MakeInstaller, FinishChecksItsFieldsInOrder)
{
    const QString output = path("out/setup");
    fillForBuild(output);
    // This is an entry of lstFiles, not of lstdep. Nothing later in this test reads it.
    const QString file = lines(form->lstFiles).first();
    const struct {
        std::function<void()> empty;
        QString message;
        QWidget *focus;
    } checks[] = {
        {[&] { form->Text1->clear(); }, "You must choose the extractor!", nullptr},
        {[&] { form->Text3->clear(); }, "You must choose the output filename!", nullptr},
        {[&] { form->lstFiles->clear(); }, "You must add files!", nullptr},
        {[&] { form->txtProgramName->clear(); }, "You must enter your Program Name",
         form->txtProgramName},
        {[&] { form->txtVersion->clear(); }, "You must enter the Version of your program",
         form->txtVersion},
    };
    // Four clicks are enough to reach panel 4. Once there, Next is disabled and a further click
    // does nothing.
    for (int i = 0; i < 4; ++i)
        form->cmdNext->click();
    form->activateWindow();
    // Emptying the fields from the last check back, every check is met with its own message.
    for (int i = 4; i >= 0; --i) {
        SCOPED_TRACE(checks[i].message.toStdString());
        checks[i].empty();
        boxes.clear();
        // Focus is put on Next first, so the check below shows that Finish itself moved it to the
        // empty field.
        form->cmdNext->setFocus();
        answerBox(boxes);
        form->Command3->click();
        EXPECT_EQ(boxes, QStringList{"Oops!|" + checks[i].message + "|"
                                     + QString::number(warning)});
        if (checks[i].focus) {
            EXPECT_EQ(form->focusWidget(), checks[i].focus);
        }
    }
    // The checks stop Finish before any building: there is no output and no work folder.
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(workFolders().isEmpty());
}

namespace {

// The setup program at `output`, read back: the entries' names without their CR padding.
// Finish can be pressed on the last panel only.
void toLastPanel(frmMakeInstaller &form)
{
    // From panel 1, three Next clicks reach panel 4, the only one where Finish is enabled.
    for (int i = 0; i < 3; ++i)
        form.cmdNext->click();
}

QStringList entryNames(const ReadSetup &r)
{
    QStringList names;
    for (const ReadEntry &e : r.entries)
        names << QString::fromLocal8Bit(QByteArray(e.nameField).replace('\r', ""));
    return names;
}

}  // namespace

TEST_F(MakeInstaller, FinishWritesTheSetupProgramAndShowsTheDonePanel)
{
    const QString output = path("out/setup");
    fillForBuild(output);
    toLastPanel(*form);
    answerBox(boxes);
    form->Command3->click();
    ASSERT_EQ(boxes, QStringList{"Done!|Done!|" + QString::number(information)});
    EXPECT_EQ(form->windowTitle(), "Make Installer");
    EXPECT_TRUE(form->Frame5->isVisible());
    hoxtest::screenshot(form.get(), "install-creator-5-done");

    const ReadSetup r = readSetup(readFile(output));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.head, readFile(form->Text1->text()));
    // Five entries: the dependency, the generated ini, the two libraries from the program folder
    // and the zip of the program files, in that order. The count is right-aligned behind CR
    // padding.
    EXPECT_EQ(r.countField, QByteArray("\r\r\r\r5"));
    EXPECT_EQ(r.pathField, padded("/opt/my app/", 256, '\t'));
    EXPECT_EQ(entryNames(r), QStringList({"dep.ocx", "setupinfo.ini", "Unzip32.dll",
                                          "Shortcut32.dll", "DummyIns.ZIP"}));
    // "7 bytes" is 7 bytes long, written as a zero-padded number of 10 digits.
    EXPECT_EQ(r.entries[0].lengthField, QByteArray("0000000007"));
    const QString bin = qEnvironmentVariable("HOXLEY_PROGRAM_DIR");
    EXPECT_EQ(r.entries[2].data, readFile(bin + "/Unzip32.dll"));
    EXPECT_EQ(r.entries[3].data, readFile(bin + "/Shortcut32.dll"));
    const QString ini = QString::fromUtf8(r.entries[1].data);
    // An empty company field is still written as "company=".
    for (const char *line : {"dir=/opt/my app/", "company=", "version=1.0", "pname=My App",
                             "exename=myapp.exe"})
        EXPECT_TRUE(ini.contains(line)) << line << "\n" << ini.toStdString();

    // The zip entry is checked with the unzip tool. Its listing holds bare names only, so
    // data/readme.txt is stored as readme.txt.
    ziptest::writeBytes(path("check/payload.zip"), r.entries[4].data);
    const ziptest::Output test = ziptest::runTool("unzip", {"-t", path("check/payload.zip")});
    EXPECT_EQ(test.exitCode, 0) << test.text.toStdString();
    EXPECT_EQ(ziptest::runTool("unzip", {"-Z1", path("check/payload.zip")})
                  .text.split('\n', Qt::SkipEmptyParts),
              QStringList({"myapp.exe", "readme.txt"}));
    // Nothing of the build is left behind, and the program folder was never written.
    EXPECT_TRUE(workFolders().isEmpty());
    // The ini and the zip are made in the build's work folder, never beside the program.
    EXPECT_FALSE(QFileInfo::exists(bin + "/setupinfo.ini"));
    EXPECT_FALSE(QFileInfo::exists(bin + "/DummyIns.ZIP"));
}

// A second window's whole build runs while the first one's is under way (inside its first
// handling of window messages); each writes its own setup program from its own files.
TEST_F(MakeInstaller, TwoBuildsAtTheSameTimeGiveTwoCorrectSetupPrograms)
{
    // Both windows share the one module.
    frmMakeInstaller second(module);
    fillForBuild(path("out/first"));
    second.Text1->setText(form->Text1->text());
    second.Text3->setText(path("out/second"));
    second.lstFiles->addItem(writeFile("other/other.bin", "the other program"));
    second.txtProgramName->setText("Other");
    second.txtVersion->setText("2.0");
    toLastPanel(second);
    toLastPanel(*form);

    QStringList secondBoxes;
    bool ran = false;
    // A zero-delay timer runs when the first build first handles window messages; the caption
    // check shows the build is then reading its first dependency.
    QTimer::singleShot(0, &second, [&] {
        ran = true;
        EXPECT_EQ(form->windowTitle(), "Reading dep.ocx...");
        // What is typed into the first window while it builds does not reach its build.
        form->txtAbout->setText("/typed/while/building/");
        answerBox(secondBoxes);
        second.Command3->click();
        // The first window's Done box comes only after this callback returns, so its answer is
        // queued last.
        answerBox(boxes);
    });
    form->Command3->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(secondBoxes, QStringList{"Done!|Done!|" + QString::number(information)});
    EXPECT_EQ(boxes, QStringList{"Done!|Done!|" + QString::number(information)});

    const ReadSetup first = readSetup(readFile(path("out/first")));
    const ReadSetup other = readSetup(readFile(path("out/second")));
    ASSERT_TRUE(first.ok && other.ok);
    EXPECT_EQ(entryNames(first).size(), 5);
    // The second window has no dependencies, so it has four entries with the ini first and the zip
    // at index 3.
    EXPECT_EQ(entryNames(other), QStringList({"setupinfo.ini", "Unzip32.dll", "Shortcut32.dll",
                                              "DummyIns.ZIP"}));
    EXPECT_TRUE(QString::fromUtf8(first.entries[1].data).contains("pname=My App"));
    EXPECT_EQ(first.pathField, padded("/opt/my app/", 256, '\t'));
    EXPECT_TRUE(QString::fromUtf8(other.entries[0].data).contains("pname=Other"));
    ziptest::writeBytes(path("check/first.zip"), first.entries[4].data);
    ziptest::writeBytes(path("check/second.zip"), other.entries[3].data);
    EXPECT_EQ(ziptest::runTool("unzip", {"-Z1", path("check/first.zip")}).text,
              "myapp.exe\nreadme.txt\n");
    EXPECT_EQ(ziptest::runTool("unzip", {"-Z1", path("check/second.zip")}).text, "other.bin\n");
    EXPECT_TRUE(workFolders().isEmpty());
}

TEST_F(MakeInstaller, AStoppedBuildKeepsTheEarlierOutputAndItsFilesOnlyInItsWorkFolder)
{
    const QString output = writeFile("out/setup", "an earlier setup program");
    fillForBuild(output);
    // The template path names no file, so the build stops after the ini and zip are made in the
    // work folder.
    form->Text1->setText(path("bin/no-template"));
    toLastPanel(*form);
    answerBox(boxes);
    form->Command3->click();
    ASSERT_EQ(boxes.size(), 1);
    // The message is matched on its start only, so any text after it does not matter.
    EXPECT_TRUE(boxes[0].startsWith("Error|" + missingPayloadText(path("bin/no-template"))));
    EXPECT_EQ(readFile(output), "an earlier setup program");
    EXPECT_FALSE(form->Frame5->isVisible());
    const QStringList folders = workFolders();
    ASSERT_EQ(folders.size(), 1);
    // The stopped build's work folder keeps the zip and the ini; the test removes it so that later
    // checks of the work folders start empty.
    EXPECT_EQ(QDir(buildsFolder() + folders[0]).entryList(QDir::Files),
              QStringList({"DummyIns.ZIP", "setupinfo.ini"}));
    QDir(buildsFolder() + folders[0]).removeRecursively();
}

// A program file that cannot be zipped stops the build with a message, and no setup program is
// said to be done: one named like the zip class's placeholder, and one gone since it was listed
// (the library's message, then the missing archive's).
TEST_F(MakeInstaller, FinishStopsForAProgramFileItCannotZip)
{
    // Each expected box is a pattern, so the title is escaped here and the other literal parts are
    // escaped by hand.
    const QString title = QRegularExpression::escape(win::kDefaultMsgBoxTitle);
    const QString gone = path("app/gone.bin");
    const QString work = buildsFolder() + "setup-build-";
    const struct {
        const char *name;
        QString file;     // the program file listed
        bool removed;     // deleted before Finish
        QStringList boxes;  // patterns of "title|text|icon"
    } cases[] = {
        {"a file named like the placeholder", writeFile("app/Querty", "q"), false,
         {title + "\\|-2147219503 Creating Installer::Compressing\\.\\.\\. File is already in "
                  "Zip List\\|" + QString::number(QMessageBox::NoIcon)}},
        {"a file gone since it was listed", writeFile("app/gone.bin", "g"), true,
         {title + "\\|zip error: name not matched: " + QRegularExpression::escape(gone)
              + " \\(No such file or directory\\)\n\\|" + QString::number(QMessageBox::NoIcon),
          "Error\\|" + QRegularExpression::escape(missingPayloadText(work))
              + "[^/]+/DummyIns\\.ZIP\\|"
              + QString::number(QMessageBox::Critical)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so files listed in the previous case do not carry over.
        form = std::make_unique<frmMakeInstaller>(module);
        const QString output = writeFile("out/setup", "an earlier setup program");
        fillForBuild(output);
        // The file is put straight into the list, past the Add handler's own checks.
        form->lstFiles->addItem(c.file);
        if (c.removed)
            ASSERT_TRUE(QFile::remove(c.file));
        toLastPanel(*form);
        boxes.clear();
        // One OK is queued for each box the case expects.
        for (int i = 0; i < c.boxes.size(); ++i)
            answerBox(boxes);
        form->Command3->click();
        ASSERT_EQ(boxes.size(), c.boxes.size()) << boxes.join('\n').toStdString();
        for (int i = 0; i < boxes.size(); ++i) {
            const QRegularExpression shown("^" + c.boxes[i] + "$");
            EXPECT_TRUE(shown.match(boxes[i]).hasMatch()) << boxes[i].toStdString();
        }
        EXPECT_FALSE(form->Frame5->isVisible());
        // The build must not reach "Make Installer", the title shown once a build is done.
        EXPECT_NE(form->windowTitle(), "Make Installer");
        EXPECT_EQ(readFile(output), "an earlier setup program");
        // Work folders left by a stopped build are removed before the next case.
        for (const QString &folder : workFolders())
            QDir(buildsFolder() + folder).removeRecursively();
    }
}

TEST_F(MakeInstaller, CloseHidesTheWindowAndTheCloseBoxEndsTheProgram)
{
    form->cmdNext->click();
    form->txtcompany->setText("Kept");
    // Command5 only hides the window: shown again, it keeps its panel and fields.
    form->Command5->click();
    EXPECT_FALSE(form->isVisible());
    form->show();
    EXPECT_EQ(state(), "1011 panel 2");
    EXPECT_EQ(form->txtcompany->text(), "Kept");

    int ended = -1;
    // The end-process hook is swapped for one that records the code and then put back, so the
    // window's close box does not end the test run.
    const auto previous = vb::setEndProcessHook([&](int code) { ended = code; });
    form->close();
    vb::setEndProcessHook(previous);
    EXPECT_EQ(ended, 0);
}

TEST_F(MakeInstaller, AMissingSupportLibraryBesideTheProgramStopsTheBuildBeforeWriting)
{
    const QString bin = qEnvironmentVariable("HOXLEY_PROGRAM_DIR");
    const QString program = path("program");
    ASSERT_TRUE(QDir().mkpath(program));
    // The program folder gets only zip32.dll and Unzip32.dll, so Shortcut32.dll is missing.
    for (const char *name : {"zip32.dll", "Unzip32.dll"})
        ASSERT_TRUE(QFile::copy(bin + "/" + name, program + "/" + name));
    setEnv("HOXLEY_PROGRAM_DIR", program);
    const QString output = path("out/setup");
    fillForBuild(output);
    toLastPanel(*form);
    answerBox(boxes);
    form->Command3->click();
    EXPECT_EQ(boxes, QStringList{"Error|" + missingPayloadText(program + "/Shortcut32.dll") + "|"
                                 + QString::number(QMessageBox::Critical)});
    // The missing library stops the build before any output is written; leftover work folders are
    // removed.
    EXPECT_FALSE(QFileInfo::exists(output));
    for (const QString &folder : workFolders())
        QDir(buildsFolder() + folder).removeRecursively();
}

// Each panel at 8, 12 and 16 points shows its texts, buttons and boxes whole.
TEST_F(MakeInstaller, EveryPanelFitsItsTextsAtTheDesktopsFont)
{
    const std::vector<hoxtest::WindowToFit> windows = {
        {"install creator", [this] { return std::make_unique<frmMakeInstaller>(module); },
         [](QWidget &window, int page) {
             // The callback ends the walk when the page number is past 3; otherwise it moves on
             // one panel with Next.
             if (page > 3)
                 return false;
             static_cast<frmMakeInstaller &>(window).cmdNext->click();
             return true;
         }},
    };
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}
