/*
 * Builds the setup window and drives the install behind its Install button. load fills the program
 * name, version, company and default folder from the setup info file in the work folder.
 * installSequence runs its steps in a fixed order: it checks and creates the install folder,
 * copies the components into the legacy system folder, unpacks the program archive, makes the
 * shortcut, deletes the info file and then opens the registration window. That window's Close
 * calls back into finishInstall. Each failing step shows a message and stops the sequence, while
 * Cancel and the X button empty the work folder and call endProgram.
 */
#include "frmInstaller.h"
#include "FormLayout.h"

#include "InstallSteps.h"
#include "common/Art.h"
#include "frmPreinstall.h"
#include "frmregister.h"
#include "installcreator/payload/SetupPayload.h"
#include "installcreator/zip/CGUnzipFiles.h"
#include "installcreator/zip/ui/ZipPromptWindows.h"
#include "mFiles.h"
#include "modSelfExtract.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/pathname/PathName.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using installer::px;
using installer::place;

namespace {

// Each pattern has five characters plus its terminator, so six bytes per entry fit; copyComponents
// copies one pattern after the other.
const char kPatterns[][6] = {"*.dll", "*.ocx", "*.ole"};

// Makes the widget's font bold and returns the same pointer, so it can wrap a place call inline.
template <typename W>
W *bold(W *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
    return widget;
}

}  // namespace

// By default endProgram leaves the event loop with code 0; a caller may replace it before any
// button is pressed.
frmInstaller::frmInstaller(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint),
      endProgram([] { QCoreApplication::exit(0); })
{
    createControls();
}

// Every widget is a child of the window or of one of its bands, so Qt deletes them all with the
// window.
void frmInstaller::createControls()
{
    setObjectName("frmInstaller");
    setWindowTitle("Installer");
    ui::exposeAs(this, QAccessible::Window);
    setFixedSize(px(6360), px(3885));
    auto *strip = place(new QLabel(this), "Picture2", 0, 0, 6375, 350);
    strip->setStyleSheet("background: white;");
    bold(place(new QLabel("Installer", strip), "Label6", 105, 50, 2000, 255));
    Command1_ = bold(place(new QPushButton("X", strip), "Command1", 6080, 40, 255, 255));
    auto *band = place(new QLabel(this), "Shape1", 0, 360, 6375, 1455);
    band->setStyleSheet("background: rgb(0,0,128); color: white;");
    place(new QLabel(band), "imgIcon", 720, 120, 480, 480)->setPixmap(art::SetupPicture(32));
    // The picture is decoration beside the welcome text.
    ui::exposeAs(band, QAccessible::Client);
    ui::keepFromReaders(band->findChild<QLabel *>("imgIcon"));
    bold(place(new QLabel("Welcome. The Installer will guide you to install :", band), "Label4",
               1320, 120, 4800, 255));
    lblWelcome_ =
        bold(place(new QLabel("Program Info ", band), "lblWelcome", 960, 600, 5040, 400));
    lblcompany_ = place(new QLabel(band), "lblcompany", 960, 1080, 5040, 255);
    auto *grey = place(new QLabel(this), "Shape2", 0, 1800, 6375, 1575);
    grey->setStyleSheet("background: rgb(224,224,224);");
    auto *folderCaption =
        place(new QLabel("Install to directory:", this), "Label2", 240, 1920, 2000, 255);
    txtdirectory_ = place(new QLineEdit("C:\\Program Files\\MyFolder", this), "txtdirectory",
                          240, 2160, 4815, 255);
    ui::nameByLabel(txtdirectory_, folderCaption);
    lblExtract_ = place(new QLabel(this), "lblExtract", 240, 2640, 3975, 255);
    auto *credit = place(new QLabel(kCreatedWithText, this), "Label1", 0, 3480, 2775, 375);
    credit->setTextFormat(Qt::PlainText);
    credit->setWordWrap(true);
    QFont small = credit->font();
    small.setPointSizeF(6.75);
    credit->setFont(small);
    cmdExtract_ = place(new QPushButton("Install", this), "cmdExtract", 5280, 1920, 975, 375);
    cmdExtract_->setDefault(true);
    cmdCancel_ = place(new QPushButton("Cancel", this), "cmdCancel", 5280, 2280, 975, 375);
    cmdAbout_ = place(new QPushButton("Info", this), "cmdAbout", 5280, 2640, 975, 375);
    // Label3_ sits beyond the window's right edge and stays hidden, yet copyComponents still
    // writes each copy's progress text into it.
    Label3_ = place(new QLabel(this), "Label3", 7000, 0, 100, 100);
    Label3_->hide();
    ui::centreOnScreen(*this);
    connect(cmdExtract_, &QPushButton::clicked, this, &frmInstaller::installSequence);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmInstaller::cancel);
    // The X of the white strip runs the same handler as Cancel.
    connect(Command1_, &QPushButton::clicked, this, &frmInstaller::cancel);
    connect(cmdAbout_, &QPushButton::clicked, this, &frmInstaller::about);
}

int frmInstaller::message(const QString &prompt, int flags, const QString &title)
{
    return win::MsgBox(prompt, flags, title, this);
}

QString frmInstaller::setupInfoFile() const
{
    return setup::WorkFolder() + "/" + payload::kSetupInfoName;
}

bool frmInstaller::load()
{
    try {
        lblExtract_->clear();
        // The trailing separator makes CreatePath create the work folder itself, not only its
        // parents: "/tmp/w/" makes /tmp and /tmp/w, while "/tmp/w" makes only /tmp.
        if (!setup::FolderExists(setup::WorkFolder()))
            setup::CreatePath(setup::WorkFolder() + "/");
        const QString ini = setupInfoFile();
        txtdirectory_->setText(setup::ReadINI(ini, payload::kDataSection, "dir"));
        lblcompany_->setText("Copyright (c) " + setup::ReadINI(ini, payload::kDataSection,
                                                              "company"));
        const QString version = setup::ReadINI(ini, payload::kDataSection, "version");
        const QString pname = setup::ReadINI(ini, payload::kDataSection, "pname");
        lblWelcome_->setText(pname + " " + version);
        // Runs after the texts are set, so it works on the final program name and company.
        ui::fitWindowTexts(*this);
        return true;
    } catch (const vb::Error &) {
        message(kDamagedSetupText, win::vbCritical, "Error");
        return false;
    }
}

bool frmInstaller::prepareFolder(const QString &folder)
{
    // Backslashes become slashes for this test only, so a path typed with either separator is
    // judged the same way; blank text and relative paths are refused before anything is created.
    if (folder.trimmed().isEmpty() || !QDir::isAbsolutePath(QString(folder).replace('\\', '/'))) {
        message("Please enter the full path of the folder to install to.", win::vbExclamation);
        return false;
    }
    try {
        setup::CreatePath(folder);
        return true;
    } catch (const vb::Error &e) {
        message("The folder " + folder + " cannot be created.\r\r" + e.description,
                win::vbCritical);
        return false;
    }
}

void frmInstaller::installSequence()
{
    const QString folder = txtdirectory_->text();
    if (!prepareFolder(folder))
        return;
    // Install stays disabled from here on, even after a failed step, so a second click cannot
    // restart the sequence over a half-done install.
    cmdExtract_->setEnabled(false);
    if (!copyComponents()) {
        installStopped();
        return;
    }
    // Stopped gets the not-completed message; Ending has already called endProgram, so nothing
    // more is shown.
    const StepOutcome unzipped = UnzipProgramFiles();
    if (unzipped != StepOutcome::GoOn) {
        if (unzipped == StepOutcome::Stopped)
            installStopped();
        return;
    }
    try {
        const QString ini = setupInfoFile();
        const QString exename = setup::ReadINI(ini, payload::kDataSection, "exename");
        const QString target = folder + "/" + exename;
        const QString pname = setup::ReadINI(ini, payload::kDataSection, "pname");
        setup::CreateShortcut(setup::WorkFolder(), target, "..", {}, pname, -1, "$(Programs)");
        // Failing to remove the info file raises error 53, which is reported like any other
        // failure in this block and keeps the registration window from opening.
        if (!QFile::remove(ini))
            throw vb::Error(53, "frmInstaller", "File not found");
        showRegistration();
    } catch (const vb::Error &e) {
        message(e.description);
        installStopped();
    }
}

void frmInstaller::installStopped()
{
    message(kInstallNotCompletedText, win::vbCritical);
}

// Copies the component files of the work folder into the legacy system folder, pattern by pattern,
// and collects every name that failed; returns true only when none failed.
bool frmInstaller::copyComponents()
{
    const QString system = setup::legacySystemFolder();
    QStringList failed;
    try {
        if (!setup::FolderExists(system))
            setup::CreatePath(system + "/");
    } catch (const vb::Error &) {
        // Every copy below fails and is reported.
    }
    // The first callback shows progress in the hidden Label3_ and repaints at once, because the
    // copy runs without returning to the event loop. The second asks a yes/no/cancel question with
    // the second button as default and hands the answer back to CopyFiles.
    const setup::CopyHost host{
        [this](const QString &text) {
            Label3_->setText(text);
            Label3_->repaint();
        },
        [this](const QString &question) {
            return message(question, win::vbYesNoCancel | win::vbQuestion | win::vbDefaultButton2);
        }};
    for (const char *pattern : kPatterns)
        setup::CopyFiles(setup::WorkFolder(), system, pattern, host, failed);
    if (failed.isEmpty())
        return true;
    message("These files could not be copied into " + system + ":\r\r" + failed.join("\r"),
            win::vbExclamation);
    return false;
}

frmInstaller::StepOutcome frmInstaller::UnzipProgramFiles()
{
    try {
        // Unzip32.dll is the one the payload carried: the work folder is searched first.
        qputenv("HOXLEY_PROGRAM_DIR", pathname::toBytes(setup::WorkFolder()));
        {
            ZipPromptWindows prompts("Installer", this);
            CodeModule module(prompts);
            CGUnzipFiles unzip(module);
            unzip.setZipFileName(setup::WorkFolder() + "/" + payload::kProgramZipName);
            unzip.setExtractDir(txtdirectory_->text());
            unzip.setHonorDirectories(false);
            if (unzip.Unzip() != 0) {
                // Some program file was not unpacked: the install goes no further.
                message(unzip.GetLastMessage());
                return StepOutcome::Stopped;
            }
        }
        lblExtract_->setText("Installing...");
        if (!QFile::remove(setup::WorkFolder() + "/" + payload::kProgramZipName))
            throw vb::Error(53, "UnzipProgramFiles", "File not found");
        return StepOutcome::GoOn;
    } catch (const vb::Error &e) {
        // Errors here, including a failed removal of the zip, show the error number and end the
        // program, so Ending is returned and installSequence does nothing more.
        message(QString::number(e.number) + " Extracting fail... " + e.description);
        endProgram();
        return StepOutcome::Ending;
    }
}

void frmInstaller::showRegistration()
{
    // The window deletes itself when closed. It runs all registrations inside load, then waits for
    // its Close button, whose callback finishes the install.
    auto *window = new frmregister(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A value of zero or less keeps the window's own timeout.
    if (registrationTimeoutMs > 0)
        window->timeoutMs = registrationTimeoutMs;
    window->closed = [this] { finishInstall(); };
    window->load();
}

void frmInstaller::finishInstall()
{
    // Cancel keeps its handler under the new caption, so CLOSE also empties the work folder and
    // ends the program.
    lblExtract_->setText("Installation is completed...");
    cmdCancel_->setText("CLOSE");
}

void frmInstaller::cancel()
{
    try {
        if (setup::FolderExists(setup::WorkFolder()))
            setup::EmptyFolder(setup::WorkFolder() + "/");
        message("All tempfiles have now been removed from your computer.");
    } catch (const vb::Error &e) {
        message("Some temp files could not be removed:\r\r" + e.description, win::vbExclamation);
    }
    // Runs whether or not the removal succeeded.
    endProgram();
}

void frmInstaller::about()
{
    message("Installer created with Hoxley.\r\rVisit the Hoxley web site to get Hoxley and many "
            "other utilities.",
            win::vbInformation, "About...");
}
