// The viewer and scanner options windows, driven as a user drives them.
#include "dialogs/FrmProgramOpt.h"

#include "ArchiveDialogTest.h"
#include "FakeArchiveWindow.h"
#include "FakeMainWindow.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "archive/ArchiveSession.h"
#include "common/ProgramState.h"
#include "dialogs/FrmDir.h"
#include "platform/vb/Error.h"
#include "platform/dialogs/DirListBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <memory>
#include <ostream>

// Lets gtest print a QString in a failed expectation as its text in quotes instead of as raw
// object bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// What tells the two windows apart, as a user sees it.
struct Look {
    // Picks which of the two windows load() builds for this entry.
    FrmProgramOpt::Kind kind;
    // Expected object names and texts of the window's controls; aboutStart is only compared as a
    // prefix of Label2's text.
    const char *name, *caption, *pathLabel, *pathBox, *pathButton, *aboutStart, *opt01;
    // openTitle is matched against the title the window passes to the Open dialog; section is the
    // Settings.ini section header written on Close.
    const char *alertBox, *alertCaption, *openTitle, *section;
    // The value state.FolderBrowseTarget must hold after the folder button is clicked.
    int16_t folderMode;
};

// One entry per Kind; each test loops over both entries, so every check runs against both windows.
const Look looks[] = {
    {FrmProgramOpt::QuickView, "FrmQuickViewOpt", "QuickView", "QuickView path:", "Qpath",
     "QBrowse", "QuickView is were you view or test your files",
     "Extract and QuickView in working folder", "QAlert", "Alert before QuickViewing file",
     "Open QuickView aplication", "QuickView", FolderTargetQuickViewFolder},
    {FrmProgramOpt::VirusScan, "FrmVirusScanOpt", "VirusScan", "Virus scanner:", "Vpath",
     "VBrowse", "The VirusScan can only be used when you have specified",
     "Extract and scan in working folder", "VAlert", "Alert before virus scanning",
     "Open VirusScan aplication", "VirusScan", FolderTargetVirusScanFolder},
};

class ProgramOptions : public ArchiveDialogTest {
protected:
    void SetUp() override
    {
        ArchiveDialogTest::SetUp();
        // Settings.ini is read back from root() by settingsFile(), so the program folder must
        // point there.
        setEnv("HOXLEY_PROGRAM_DIR", root());
        // The window shows this folder when the folder setting is empty, as the first test checks.
        state.TempFolder = path("tmp/");
        state.CurrentArchivePath = writeFile("open.Hox", "x");
    }
    void TearDown() override
    {
        // The dialog is destroyed and pending events run before the modal-answer check, so a
        // queued answer left unused is reported in this test.
        dialog.reset();
        QApplication::processEvents();
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }
    FrmProgramOpt &load(FrmProgramOpt::Kind kind)
    {
        // Replaces any earlier dialog; the window reads state when built, so setSettings must come
        // before load().
        dialog = std::make_unique<FrmProgramOpt>(kind, session, main, folders, openProgram);
        return *dialog;
    }
    // The settings of one window as a text: program | use folder | folder | alert.
    QString settingsOf(FrmProgramOpt::Kind kind) const
    {
        // For example, empty settings with both flags vbFalse give "|0||0", and vbTrue shows as
        // -1.
        if (kind == FrmProgramOpt::QuickView)
            return QString("%1|%2|%3|%4").arg(state.QuickViewProgram).arg(state.QuickViewUseFolder)
                .arg(state.QuickViewFolder).arg(state.QuickViewAlert);
        return QString("%1|%2|%3|%4").arg(state.VirusScanProgram).arg(state.VirusScanUseFolder)
            .arg(state.VirusScanFolder).arg(state.VirusScanAlert);
    }
    void setSettings(FrmProgramOpt::Kind kind, const QString &program, int16_t useFolder,
                     const QString &folder, int16_t alert)
    {
        if (kind == FrmProgramOpt::QuickView) {
            state.QuickViewProgram = program;
            state.QuickViewUseFolder = useFolder;
            state.QuickViewFolder = folder;
            state.QuickViewAlert = alert;
        } else {
            state.VirusScanProgram = program;
            state.VirusScanUseFolder = useFolder;
            state.VirusScanFolder = folder;
            state.VirusScanAlert = alert;
        }
    }
    // Compared byte for byte by the tests, including the "\r\n" line ends.
    QString settingsFile() const { return QString::fromUtf8(readFile(root() + "/Settings.ini")); }

    // The Open dialog as the windows ask for it: the queries, and the next answers.
    QList<ProgramQuery> queries;
    // Each Open dialog call takes the front answer, so a test queues one answer per click; an
    // answer may throw to act as a dialog error.
    QList<std::function<QString()>> answers;
    // Records the query before answering, so the tests can check flags, title and filter
    // afterwards.
    OpenProgramDialog openProgram = [this](const ProgramQuery &query) {
        queries << query;
        return answers.takeFirst()();
    };
    std::unique_ptr<FrmProgramOpt> dialog;
};

TEST_F(ProgramOptions, EachWindowShowsItsDesignAndCloseWritesItsSection)
{
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        // Removed first so the file holds only what this window's Close writes.
        QFile::remove(root() + "/Settings.ini");
        setSettings(look.kind, "", vbFalse, "", vbFalse);
        FrmProgramOpt &d = load(look.kind);
        EXPECT_EQ(d.objectName(), look.name);
        EXPECT_EQ(d.windowTitle(), look.caption);
        EXPECT_EQ(d.TabMenu->count(), 2);
        EXPECT_EQ(d.TabMenu->tabText(0), look.caption);
        EXPECT_EQ(d.TabMenu->tabText(1), "Options...");
        EXPECT_EQ(d.PathLabel->text(), look.pathLabel);
        EXPECT_EQ(d.ProgramPath->objectName(), look.pathBox);
        EXPECT_TRUE(d.ProgramPath->isReadOnly());
        EXPECT_EQ(d.ProgramBrowse->objectName(), look.pathButton);
        EXPECT_TRUE(d.Label2->text().startsWith(look.aboutStart));
        EXPECT_EQ(d.Opt01->text(), look.opt01);
        EXPECT_EQ(d.Opt02->text(), "Other...");
        EXPECT_EQ(d.Alert->objectName(), look.alertBox);
        EXPECT_EQ(d.Alert->text(), look.alertCaption);
        EXPECT_EQ(d.OKCmd->text(), "&Close");
        EXPECT_TRUE(d.OKCmd->isDefault());
        // The window has no close button in its title bar.
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        // As designed: the temp folder in the box, locked while the temp folder is chosen.
        EXPECT_TRUE(d.Opt01->isChecked());
        EXPECT_EQ(d.WorkingFolder->text(), state.TempFolder);
        EXPECT_FALSE(d.WorkingFolder->isEnabled());
        EXPECT_FALSE(d.WBrowse->isEnabled());
        EXPECT_FALSE(d.Alert->isChecked());

        d.show();
        // Events are processed so that the visibility of the two panels reflects the shown tab.
        QApplication::processEvents();
        EXPECT_TRUE(d.BackBoard01->isVisible());
        EXPECT_FALSE(d.BackBoard02->isVisible());
        hoxtest::screenshot(&d, look.name);
        // Switching tabs swaps which of BackBoard01 and BackBoard02 is visible.
        d.TabMenu->setCurrentIndex(1);
        EXPECT_FALSE(d.BackBoard01->isVisible());
        EXPECT_TRUE(d.BackBoard02->isVisible());
        hoxtest::screenshot(&d, QString(look.name) + "-options");
        // Choosing "Other..." unlocks the folder box and its button.
        d.Opt02->click();
        EXPECT_TRUE(d.WorkingFolder->isEnabled());
        EXPECT_TRUE(d.WBrowse->isEnabled());
        d.Alert->click();
        d.TabMenu->setCurrentIndex(0);
        EXPECT_TRUE(d.BackBoard01->isVisible());
        EXPECT_FALSE(d.BackBoard02->isVisible());

        // Escape and the window manager's close leave it open.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &escape);
        d.close();
        // Neither the Escape key nor close() hid the window; only OKCmd does.
        EXPECT_TRUE(d.isVisible());

        // Nothing counts before "&Close"; then the section is written in its order, and the
        // temp folder shown for an empty setting becomes the setting.
        EXPECT_EQ(settingsOf(look.kind), "|0||0");
        d.OKCmd->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
        // Keys come in this order: option, alert, program, other folder; with Opt02 chosen and
        // Alert ticked the option is "True" and the alert "1".
        const QString keys = look.kind == FrmProgramOpt::QuickView
                                 ? "QViewOpt=True\r\nQViewAlert=1\r\nQuickView=\r\nQViewOther="
                                 : "VScanOpt=True\r\nVScanAlert=1\r\nVirusScan=\r\nVScanOther=";
        EXPECT_EQ(settingsFile(),
                  "[" + QString(look.section) + "]\r\n" + keys + state.TempFolder + "\r\n");
        // The running settings follow the file: UseFolder and Alert become -1, and the shown temp
        // folder becomes the folder.
        EXPECT_EQ(settingsOf(look.kind), "|-1|" + state.TempFolder + "|-1");
    }
}

TEST_F(ProgramOptions, LoadShowsTheRunningSettingsAndCloseStoresWhatIsShown)
{
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        QFile::remove(root() + "/Settings.ini");
        // A program name read with its terminator shows only up to the zero character.
        setSettings(look.kind, QString("/opt/view er") + QChar(0) + "junk", vbTrue, "/work dir",
                    vbTrue);
        FrmProgramOpt &d = load(look.kind);
        EXPECT_EQ(d.ProgramPath->text(), "/opt/view er");
        EXPECT_TRUE(d.Opt02->isChecked());
        EXPECT_FALSE(d.Opt01->isChecked());
        EXPECT_EQ(d.WorkingFolder->text(), "/work dir");
        EXPECT_TRUE(d.WorkingFolder->isEnabled());
        EXPECT_TRUE(d.Alert->isChecked());
        // Going back to the working folder locks the folder button again, while the box keeps
        // "/work dir".
        d.Opt01->click();
        EXPECT_FALSE(d.WBrowse->isEnabled());
        d.Alert->click();
        d.OKCmd->click();
        const QString keys = look.kind == FrmProgramOpt::QuickView
                                 ? "QViewOpt=False\r\nQViewAlert=0\r\nQuickView=/opt/view er\r\n"
                                   "QViewOther=/work dir\r\n"
                                 : "VScanOpt=False\r\nVScanAlert=0\r\nVirusScan=/opt/view er\r\n"
                                   "VScanOther=/work dir\r\n";
        // With Opt01 chosen the option is "False", yet the folder shown is still written as the
        // other folder.
        EXPECT_EQ(settingsFile(), "[" + QString(look.section) + "]\r\n" + keys);
        EXPECT_EQ(settingsOf(look.kind), "/opt/view er|0|/work dir|0");
    }
}

// The program button asks the Open dialog for a program; a cancel or an empty name keeps the
// box, another error gives the message and keeps it too.
TEST_F(ProgramOptions, ProgramButtonAsksTheOpenDialog)
{
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        queries.clear();
        window.messages.clear();
        FrmProgramOpt &d = load(look.kind);
        // In click order: a name, an empty name, a cancel, and a different error.
        answers = {[] { return QString("/opt/my viewer"); },
                   [] { return QString(); },
                   []() -> QString { throw vb::Error(vb::errCancel, "CommonDialog"); },
                   []() -> QString { throw vb::Error(vb::errPathNotFound, "CommonDialog"); }};
        for (int click = 0; click < 4; ++click) {
            d.ProgramBrowse->click();
            // After all four clicks the box still holds the name from the first answer.
            EXPECT_EQ(d.ProgramPath->text(), "/opt/my viewer");
        }
        ASSERT_EQ(queries.size(), 4);
        // The flags value is compared as it stands.
        EXPECT_EQ(queries[0].flags, 3086);
        EXPECT_EQ(queries[0].title, look.openTitle);
        EXPECT_EQ(queries[0].filter, "Programs|*.exe|All files (*.*)|*.*");
        // Only the last answer gives a message; the cancel and the empty name stay silent.
        EXPECT_EQ(window.messages, QStringList{"An unknown error occured!"});
        d.OKCmd->click();
        EXPECT_TRUE(settingsOf(look.kind).startsWith("/opt/my viewer|"));
    }
}

// The folder button opens the folder dialog in the window's mode, owned by the window; its OK
// fills the box, which counts once "&Close" is clicked.
TEST_F(ProgramOptions, FolderButtonFillsTheWorkingFolderBox)
{
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        // UseFolder is vbTrue, so the folder button is enabled from the start.
        setSettings(look.kind, "/bin/true", vbTrue, "/before", vbFalse);
        FrmProgramOpt &d = load(look.kind);
        QString folder = path(QString("chosen ") + look.name + "/");
        // The trailing separator is cut off, so the expected box text ends in the folder's name.
        folder.chop(1);
        // Runs on the next modal window before it is answered with OK: it must be a FrmDir owned
        // by the options window, and its list is set to the chosen folder.
        hoxtest::answerNextModal("OK", [&](QWidget *w) {
            auto *dir = qobject_cast<FrmDir *>(w);
            ASSERT_NE(dir, nullptr);
            EXPECT_EQ(dir->parentWidget(), &d);
            dir->DirS->setPath(folder);
        });
        d.WBrowse->click();
        EXPECT_EQ(state.FolderBrowseTarget, look.folderMode);
        EXPECT_EQ(d.WorkingFolder->text(), folder);
        // The box changed, but the running settings hold the old folder until Close.
        EXPECT_EQ(settingsOf(look.kind), "/bin/true|-1|/before|0");
        d.OKCmd->click();
        EXPECT_EQ(settingsOf(look.kind), "/bin/true|-1|" + folder + "|0");
    }
}

TEST_F(ProgramOptions, LaunchersShowTheWindowWithoutAnOwner)
{
    // Each launcher is paired with the object name of the window it must show.
    const struct {
        void (*launch)(ArchiveSession &, MainWindowServices &, FolderDialogs &,
                       const OpenProgramDialog &);
        const char *name;
    } launchers[] = {{ShowFrmQuickViewOpt, "FrmQuickViewOpt"},
                     {ShowFrmVirusScanOpt, "FrmVirusScanOpt"}};
    for (const auto &l : launchers) {
        // Ticks Alert, then answers "Close", so the launcher's window stores the change.
        hoxtest::answerNextModal("Close", [&](QWidget *w) {
            EXPECT_EQ(w->objectName(), l.name);
            EXPECT_EQ(w->parentWidget(), nullptr);
            qobject_cast<FrmProgramOpt *>(w)->Alert->click();
        });
        l.launch(session, main, folders, openProgram);
    }
    // Both alerts end up vbTrue, which shows that each launcher's Close stored its own section.
    EXPECT_EQ(state.QuickViewAlert, vbTrue);
    EXPECT_EQ(state.VirusScanAlert, vbTrue);
}

}  // namespace
