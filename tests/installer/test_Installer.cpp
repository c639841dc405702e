#include "FullTmpfs.h"
#include "ModalAnswer.h"
#include "ProgramFolder.h"
#include "WindowFit.h"
#include "TestEnv.h"
#include "common/Art.h"
#include "components/ShellLink.h"
#include "installer/frmInstaller.h"
#include "installer/frmPreinstall.h"
#include "installer/frmregister.h"
#include "installer/mFiles.h"
#include "installer/modSelfExtract.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>

namespace {

QStringList names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// A setup run's work folder as the pre-install window leaves it: the components, the support
// libraries of the program folder, setupinfo.ini and DummyIns.ZIP of the program files.
class Installer : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("HOXLEY_PROGRAM_DIR", qEnvironmentVariable("HOXLEY_PROGRAM_DIR"));
        setEnv("HOXLEY_TEST_MSGBOX", root() + "/boxes.log");
        // The work folder is the run's for the whole process: it is filled anew by each test.
        work_ = setup::WorkFolder();
        QDir().mkpath(work_);
        setup::EmptyFolder(work_ + "/");
        system_ = path("system");
        program_ = qEnvironmentVariable("HOXLEY_PROGRAM_DIR");
        for (const QString name : {"Unzip32.dll", HOX_SHORTCUT_LIBRARY_NAME})
            ASSERT_TRUE(QFile::copy(program_ + "/" + name, work_ + "/" + name));
        // Unzip32.dll is to come from the work folder, not from beside the running program.
        setEnv("HOXLEY_PROGRAM_DIR", path("elsewhere"));
        writeFile("payload/comp.ocx", "component");
        QFile::copy(path("payload") + "/comp.ocx", work_ + "/comp.ocx");
        writeFile("payload/hidden/.not-me.dll", "hidden");
        writeFile("files/app.bin", QByteArray("\x7f" "ELF program", 12));
        writeFile("files/readme.txt", "read me\r\n");
        QProcess zip;
        zip.start("zip", {"-q", "-j", work_ + "/DummyIns.ZIP", path("files") + "/app.bin",
                          path("files") + "/readme.txt"});
        ASSERT_TRUE(zip.waitForFinished() && zip.exitCode() == 0);
        target_ = root() + "/inst/My App";
        QFile ini(work_ + "/setupinfo.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[data]\r\ndir=" + target_ + "\r\ncompany=Acme\r\nversion=1.2\r\n"
                   "pname=My App\r\nexename=app.bin\r\n").toUtf8());
    }
    void TearDown() override
    {
        setup::EmptyFolder(work_ + "/");
        TestEnv::TearDown();
    }
    QStringList boxes() const
    {
        return QString::fromUtf8(readFile(root() + "/boxes.log")).split('\n', Qt::SkipEmptyParts);
    }
    QString program_;
    QString work_;
    QString system_;
    QString target_;
};

TEST_F(Installer, InstallUnpacksCopiesAndMakesTheMenuEntry)
{
    writeFile("system/Unzip32.dll", "an older library");
    setEnv("HOXLEY_TEST_ANSWERS", "no");
    setEnv("HOXLEY_TEST_REGISTER_LOG", root() + "/registered.log");
    ASSERT_TRUE(QFile::copy(hoxtest::buildProgramFolder() + "/../tests/register/register_ok.dll",
                            work_ + "/reg.dll"));
    frmInstaller window;
    window.endProgram = [] { ADD_FAILURE() << "the program ended"; };
    ASSERT_TRUE(window.load());
    EXPECT_EQ(window.lblWelcome()->text(), "My App 1.2");
    EXPECT_EQ(window.lblcompany()->text(), "Copyright (c) Acme");
    EXPECT_EQ(window.txtdirectory()->text(), target_);
    // Install ends in the registration window; its Close finishes the install.
    window.cmdExtract()->click();
    auto *registration = window.findChild<frmregister *>();
    ASSERT_TRUE(registration);
    EXPECT_EQ(window.lblExtract()->text(), "Installing...");
    EXPECT_EQ(readFile(root() + "/registered.log"), "register_ok\n");
    registration->Command1()->click();

    EXPECT_EQ(boxes(), QStringList{"3\t32\tThe file " + system_.toUpper()
                                   + "/Unzip32.dll already exists. Do you wish to overwrite it?"
                                   + "\tNo"});
    EXPECT_EQ(readFile(target_ + "/app.bin"), readFile(path("files") + "/app.bin"));
    EXPECT_EQ(readFile(target_ + "/readme.txt"), "read me\r\n");
    EXPECT_EQ(names(system_),
              (QStringList{HOX_SHORTCUT_LIBRARY_NAME, "Unzip32.dll", "comp.ocx", "reg.dll"}));
    EXPECT_EQ(readFile(system_ + "/Unzip32.dll"), "an older library");
    EXPECT_EQ(readFile(system_ + "/comp.ocx"), "component");
    EXPECT_FALSE(QFileInfo::exists(work_ + "/setupinfo.ini"));
    EXPECT_FALSE(QFileInfo::exists(work_ + "/DummyIns.ZIP"));
    EXPECT_EQ(window.lblExtract()->text(), "Installation is completed...");
    EXPECT_EQ(window.cmdCancel()->text(), "CLOSE");
    EXPECT_FALSE(window.cmdExtract()->isEnabled());

    QDirIterator entries(path("home/.local/share/applications"), {"*.desktop"}, QDir::Files);
    ASSERT_TRUE(entries.hasNext());
    const QString entry = entries.next();
    EXPECT_TRUE(readFile(entry).contains(QFile::encodeName(target_ + "/app.bin")));
    QProcess validate;
    validate.start("desktop-file-validate", {entry});
    ASSERT_TRUE(validate.waitForFinished());
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
}

// A full disk at any step stops the install there: its message, then the not-completed one; no
// menu entry, no registration, and the install is never called complete.
TEST_F(Installer, AFullDiskStopsTheInstallAndSaysItDidNotComplete)
{
    const QString menu = path("home/.local/share/applications");
    const QString notCompleted = QString("0\t16\t") + kInstallNotCompletedText + "\tOK";
    const struct {
        const char *what;
        QString full;
        QString failure;
    } cases[] = {
        // In the order of the steps: each case gets as far as its full folder.
        // (The log keeps no CR and writes LF as "\\n".)
        {"system folder", system_,
         "0\t48\tThese files could not be copied into " + system_
             + ":reg.dll" HOX_SHORTCUT_LIBRARY_NAME "Unzip32.dllcomp.ocx\tOK"},
        {"install folder", root() + "/inst",
         "0\t0\tunzip: cannot write " + target_ + "/app.bin (No space left on device)\\n\tOK"},
        {"menu folder", menu, "0\t0\tThe menu entry My App could not be made.\tOK"},
    };
    setEnv("HOXLEY_TEST_REGISTER_LOG", root() + "/registered.log");
    ASSERT_TRUE(QFile::copy(hoxtest::buildProgramFolder() + "/../tests/register/register_ok.dll",
                            work_ + "/reg.dll"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(system_).removeRecursively();
        QDir(root() + "/inst").removeRecursively();
        const hoxtest::FullTmpfs disk(c.full);
        if (!disk.isMounted())
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        disk.fill();
        QFile::remove(root() + "/boxes.log");
        frmInstaller window;
        window.endProgram = [] { ADD_FAILURE() << "the program ended"; };
        ASSERT_TRUE(window.load());
        window.cmdExtract()->click();

        EXPECT_EQ(boxes(), (QStringList{c.failure, notCompleted}));
        EXPECT_FALSE(window.findChild<frmregister *>());
        EXPECT_FALSE(QFileInfo::exists(root() + "/registered.log"));
        EXPECT_EQ(QDir(menu).entryList({"*.desktop"}, QDir::Files), QStringList());
        EXPECT_NE(window.lblExtract()->text(), "Installation is completed...");
        EXPECT_EQ(window.cmdCancel()->text(), "Cancel");
        EXPECT_FALSE(window.cmdExtract()->isEnabled());
    }
}

TEST_F(Installer, AFolderThatIsNoFullPathIsRefusedBeforeAnythingIsCopied)
{
    for (const QString folder : {"", "  ", "relative/App", "..\\App"}) {
        SCOPED_TRACE(folder.toStdString());
        QFile::remove(root() + "/boxes.log");
        frmInstaller window;
        ASSERT_TRUE(window.load());
        window.txtdirectory()->setText(folder);
        window.cmdExtract()->click();
        EXPECT_EQ(boxes(), QStringList{"0\t48\tPlease enter the full path of the folder to "
                                       "install to.\tOK"});
        EXPECT_TRUE(window.cmdExtract()->isEnabled());
        EXPECT_EQ(names(system_), QStringList());
        EXPECT_TRUE(QFileInfo::exists(work_ + "/DummyIns.ZIP"));
    }
}

TEST_F(Installer, CancelEmptiesTheWorkFolderAndEndsTheProgram)
{
    QDir().mkpath(work_ + "/sub");
    QFile::link(path("payload"), work_ + "/link");
    frmInstaller window;
    bool ended = false;
    window.endProgram = [&] { ended = true; };
    ASSERT_TRUE(window.load());
    window.cmdCancel()->click();
    EXPECT_TRUE(ended);
    EXPECT_EQ(names(work_), QStringList());
    EXPECT_EQ(readFile(path("payload") + "/comp.ocx"), "component");
    EXPECT_EQ(boxes(),
              QStringList{"0\t0\tAll tempfiles have now been removed from your computer.\tOK"});
}

// A work folder that cannot be emptied (a folder in it is a mount point, busy) is reported, and
// the program never says that every temp file was removed.
TEST_F(Installer, CancelThatCannotEmptyTheWorkFolderSaysSoAlone)
{
    const hoxtest::FullTmpfs busy(work_ + "/busy");
    if (!busy.isMounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    frmInstaller window;
    bool ended = false;
    window.endProgram = [&] { ended = true; };
    ASSERT_TRUE(window.load());
    window.cmdCancel()->click();
    EXPECT_TRUE(ended);
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("0\t48\tSome temp files could not be removed:"))
        << shown[0].toStdString();
}

// The setup window's foot line names its maker and the maker's web site, whole in its place,
// and imgIcon shows the set-up package.
TEST_F(Installer, TheSetupWindowNamesItsMakerAndShowsItsPicture)
{
    frmInstaller window;
    ASSERT_TRUE(window.load());
    const auto *label1 = window.findChild<QLabel *>("Label1");
    ASSERT_TRUE(label1);
    EXPECT_EQ(label1->text().toStdString(),
              "Installer created with Hoxley - https://hoxley.example.org/");
    const QRect needed = QFontMetrics(label1->font())
                             .boundingRect(QRect(0, 0, label1->width(), 10000), Qt::TextWordWrap,
                                           label1->text());
    EXPECT_LE(needed.width(), label1->width());
    EXPECT_LE(needed.height(), label1->height());

    const auto *icon = window.findChild<QLabel *>("imgIcon");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isVisibleTo(&window));
    EXPECT_EQ(QRect(icon->mapTo(&window, QPoint()), icon->size()), QRect(48, 32, 32, 32));
    ASSERT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->pixmap().toImage(), art::SetupPicture(32).toImage());
}

// The setup window's title strip, greeting, program name and "X" are drawn bold; the other
// texts are not.
TEST_F(Installer, TheSetupWindowsTitleGreetingProgramAndXAreBold)
{
    frmInstaller window;
    ASSERT_TRUE(window.load());
    for (const char *name : {"Label6", "Label4", "lblWelcome", "Command1", "Label2", "lblExtract",
                             "cmdExtract", "cmdCancel", "cmdAbout", "Label1"}) {
        const auto *control = window.findChild<QWidget *>(name);
        ASSERT_TRUE(control) << name;
        const bool bold = QByteArray("Label6 Label4 lblWelcome Command1").contains(name);
        EXPECT_EQ(control->font().bold(), bold) << name;
    }
}

// Whether the window's frame is centred on the screen: to the pixel that halving an odd size
// loses, and the frame's width (the window is placed before the desktop has framed it).
testing::AssertionResult centred(const QWidget *window)
{
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QRect frame = window->frameGeometry();
    const QSize border = frame.size() - window->size();
    const QPoint off = frame.center() - screen;
    if (std::abs(off.x()) <= border.width() / 2 + 1 && std::abs(off.y()) <= border.height() / 2 + 1)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << window->windowTitle().toStdString() << " at "
                                       << frame.x() << "," << frame.y() << ", off by "
                                       << off.x() << "," << off.y();
}

// The pre-install window, the setup window and the registration window open centred on the
// screen, and so do the boxes they show.
TEST_F(Installer, TheSetupWindowsAndTheirMessagesOpenCentredOnTheScreen)
{
    unsetEnv("HOXLEY_TEST_MSGBOX");
    frmPreinstall preinstall;
    frmInstaller window;
    ASSERT_TRUE(window.load());
    frmregister registration(&window);
    for (QWidget *shown : std::initializer_list<QWidget *>{&preinstall, &window, &registration}) {
        shown->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(centred(shown));
        shown->hide();
    }
    // The setup window's Info box, and the damage message of a program without a payload (this
    // one) over the pre-install window.
    window.show();
    QStringList boxes;
    const auto inspect = [&](QWidget *box) {
        boxes << box->windowTitle();
        EXPECT_TRUE(centred(box));
    };
    hoxtest::answerNextModal("OK", inspect);
    window.about();
    window.hide();
    hoxtest::answerNextModal("OK", inspect);
    EXPECT_FALSE(preinstall.load());
    EXPECT_EQ(boxes, QStringList({"About...", "Error"}));
    EXPECT_EQ(hoxtest::answerFailures(), "");
}

}  // namespace

namespace {

// The pre-install window, the setup window and the registration window at 8, 12 and 16 points.
TEST_F(Installer, TheSetupWindowsFitTheirTextsAtTheDesktopsFont)
{
    frmInstaller owner;
    ASSERT_TRUE(owner.load());
    const std::vector<hoxtest::WindowToFit> windows = {
        {"pre-install", [] { return std::make_unique<frmPreinstall>(); }},
        {"setup", [] {
             auto window = std::make_unique<frmInstaller>();
             EXPECT_TRUE(window->load());
             return window;
         }},
        {"registration", [&owner] { return std::make_unique<frmregister>(&owner); }},
    };
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}

}  // namespace
