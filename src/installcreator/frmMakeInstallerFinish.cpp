// Finish: the checks, the build's private work folder, the zipping of the program files and the
// setup program's writing.
#include "frmMakeInstaller.h"

#include "components/ShellLink.h"
#include "common/SettingsFile.h"
#include "installcreator/payload/INIModule.h"
#include "installcreator/payload/SetupPayload.h"
#include "installcreator/zip/CGZipFiles.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/fs/TempFolder.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/vb/Error.h"
#include "platform/vb/Events.h"
#include "platform/vb/Swallowed.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <optional>

namespace {

const char kCompressingStep[] = "Creating Installer::Compressing...";

QStringList listed(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

}  // namespace

bool frmMakeInstaller::checksPass()
{
    const struct {
        QLineEdit *field;  // null for the list of program files
        const char *message;
        bool focus;
    } checks[] = {
        {Text1, "You must choose the extractor!", false},
        {Text3, "You must choose the output filename!", false},
        {nullptr, "You must add files!", false},
        {txtProgramName, "You must enter your Program Name", true},
        {txtVersion, "You must enter the Version of your program", true},
    };
    for (const auto &check : checks) {
        const bool empty = check.field ? check.field->text().isEmpty() : lstFiles->count() == 0;
        if (!empty)
            continue;
        win::MsgBox(check.message, win::vbExclamation, "Oops!", this);
        if (check.focus)
            check.field->setFocus();
        return false;
    }
    return true;
}

// A second Finish while a build runs (its window messages are handled) is ignored.
void frmMakeInstaller::Command3_Click()
{
    if (building_ || !checksPass())
        return;
    building_ = true;
    const bool built = buildSetup();
    building_ = false;
    if (!built)
        return;
    Frame5->show();
    Frame5->raise();
    setWindowTitle("Make Installer");
    win::MsgBox("Done!", win::vbInformation, "Done!", this);
}

// The scratch files live in a work folder of this build alone; a stopped build leaves them there.
// The build works on the fields and lists as they stood when it began, whatever is typed while
// its window messages are handled.
bool frmMakeInstaller::buildSetup()
{
    const QString templatePath = Text1->text(), outputPath = Text3->text();
    const QString welcome = txtWelcome->text(), installPath = txtAbout->text();
    const QStringList programFiles = listed(lstFiles);
    // In this run's own folder: a build killed part-way leaves its files to the next start.
    std::optional<QTemporaryDir> work;
    try {
        work.emplace(fs::runFolder(fs::privateTempFolder()) + "setup-build-XXXXXX");
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
    }
    if (!work || !work->isValid()) {
        showMessage(kSelfExtractorAborted, win::vbCritical, "Error");
        return false;
    }
    work->setAutoRemove(false);
    const QString setupInfo = work->filePath(payload::kSetupInfoName);
    const QString programZip = work->filePath(payload::kProgramZipName);
    lstzip->clear();
    lstzip->addItems(listed(lstdep));
    const QString values[] = {installPath, txtcompany->text(), txtVersion->text(),
                              txtProgramName->text(), txtexename->text()};
    for (int i = 0; i < 5; ++i)
        WriteINI(setupInfo, payload::kDataSection, payload::kSetupInfoKeys[i], values[i]);
    try {
        zipProgramFiles(programZip, programFiles);
        const QString folder = settings::ProgramFolder() + "/";
        lstzip->addItems({setupInfo, folder + payload::kZipLibraryName,
                          folder + HOX_SHORTCUT_LIBRARY_NAME, programZip});
        if (!MakeSelfExtractor(templatePath, listed(lstzip), outputPath, welcome, installPath,
                               *this))
            return false;
    } catch (const vb::Error &e) {
        showMessage(QString::number(e.number) + " " + kCompressingStep + " " + e.description,
                    win::vbOKOnly, {});
        return false;
    }
    work->remove();
    return true;
}

// The program files under their bare names in a new archive; the library's own failure is shown
// and the build goes on (it then stops at the missing archive).
bool frmMakeInstaller::zipProgramFiles(const QString &zipPath, const QStringList &files)
{
    CGZipFiles zip(zipModule_);
    zip.setZipFileName(zipPath);
    zip.setUpdatingZip(false);
    for (const QString &file : files)
        zip.AddFile(file);
    if (zip.MakeZipFile() != 0) {
        showMessage(zip.GetLastMessage(), win::vbOKOnly, {});
        return false;
    }
    return true;
}

void frmMakeInstaller::setCaption(const QString &caption) { setWindowTitle(caption); }

void frmMakeInstaller::refresh()
{
    repaint();
    vb::doEvents();
}

void frmMakeInstaller::showMessage(const QString &prompt, int flags, const QString &title)
{
    win::MsgBox(prompt, flags, title, this);
}
