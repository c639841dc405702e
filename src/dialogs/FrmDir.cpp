#include "FrmDir.h"

#include "FrmErrors.h"
#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "archive/KvlSupport.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "platform/dialogs/DirListBox.h"
#include "platform/dialogs/DriveListBox.h"
#include "platform/dialogs/FileListBox.h"
#include "platform/fs/FindData.h"
#include "platform/pathname/PathName.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/Events.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Swallowed.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

const char *const extractFailed =
    "Error extracting (Data could of been lost or extraction folder could be missing or corrupt)";

bool endsWithSeparator(const QString &folder)
{
    return folder.endsWith('/') || folder.endsWith('\\');
}

// The batch indexes are 16-bit: a larger count overflows before the first file.
int16_t batchCount(int count)
{
    return vb::cint(double(count));
}

// A file's device and inode (links followed), when it can be read.
struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity identityOf(const QString &path)
{
    struct stat st {};
    if (::stat(pathname::toBytes(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

// A file of the add batch from one look at it, which the add is given in turn: whether it is
// the open archive, else its length. A file that is gone, or a folder, raises what FileLen
// raises.
struct SourceFile {
    bool isArchive = false;
    fs::FileLook look;
};

SourceFile sourceFile(const QString &path, const FileIdentity &archive)
{
    SourceFile source{false, fs::lookAt(path)};
    if (archive.known && source.look.isFile(archive.device, archive.inode)) {
        source.isArchive = true;
        return source;
    }
    if (!source.look.found || source.look.isDirectory)
        throw vb::Error(vb::errFileNotFound, "FileLen", "File not found");
    return source;
}

}  // namespace

FrmDir::FrmDir(ArchiveSession &session, MainWindowServices &main, FolderDialogs &dialogs,
               QWidget *owner)
    : QDialog(owner), session_(session), state_(session.state()), main_(main), dialogs_(dialogs)
{
    setObjectName("FrmDir");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(ui::twipsToPixels(4215), ui::twipsToPixels(4290));
    // The hidden file list and drive caption are not there for a screen reader.
    ui::exposeAs(this, QAccessible::Dialog);

    DriveDir = new DriveListBox(this);
    DriveDir->setObjectName("DriveDir");
    // A drive box is named by its label to assistive tools: this one has no visible label.
    auto *driveName = new QLabel(DriveDir->accessibleName(), this);
    driveName->setBuddy(DriveDir);
    driveName->hide();
    DirS = new DirListBox(this);
    DirS->setObjectName("DirS");
    FileAdd = new FileListBox(this);
    FileAdd->setObjectName("FileAdd");
    FileAdd->setVisible(false);
    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    ExitCmd = new QPushButton("Cancel", this);
    ExitCmd->setObjectName("ExitCmd");

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(ExitCmd);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DriveDir);
    layout->addWidget(DirS, 1);
    layout->addLayout(buttons);

    connect(DriveDir, &DriveListBox::Change, this, &FrmDir::DriveDir_Change);
    connect(DirS, &DirListBox::Change, this, &FrmDir::DirS_Change);
    connect(OK, &QPushButton::clicked, this, &FrmDir::OK_Click);
    connect(ExitCmd, &QPushButton::clicked, this, &FrmDir::ExitCmd_Click);
    Form_Load();
}

QString FrmDir::captionOf(int16_t mode)
{
    switch (mode) {
    case FolderTargetExtractAll:
        return "Save to Directory";
    case FolderTargetAddFolder:
        return "Add directory";
    case FolderTargetMoveArchive:
        return "Move archive to folder";
    case FolderTargetCopyArchive:
        return "Copy archive to folder";
    default:
        return "Browse folder";
    }
}

void FrmDir::Form_Load()
{
    SavedDrive = DriveDir->Drive();
    setWindowTitle(captionOf(state_.FolderBrowseTarget));
    FileAdd->setPath(DirS->Path());
    ui::centreOnScreen(*this);
}

QString FrmDir::Folder() const
{
    return DirS->Path();
}

void FrmDir::DriveDir_Change()
{
    const QString drive = DriveDir->Drive();
    const QString here = QDir::currentPath();
    const QString folder = DriveDir->volumeOf(here) == drive ? here : drive;
    try {
        DirS->setPath(folder);
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
        main_.ShowMessage("Current drive not avialable.", 0, 0);
        if (!restoringDrive_) {
            restoringDrive_ = true;
            DriveDir->setDrive(SavedDrive);
            restoringDrive_ = false;
        }
    }
}

void FrmDir::DirS_Change()
{
    try {
        FileAdd->setPath(DirS->Path());
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
        main_.ShowMessage("Error, directory not responding.", 0, 0);
    }
}

void FrmDir::ExitCmd_Click()
{
    CloseAndDestroy();
}

void FrmDir::reject()
{
    CloseAndDestroy();
}

void FrmDir::CloseAndDestroy()
{
    dialogs_.forget(this);
    done(QDialog::Rejected);
    deleteLater();
}

void FrmDir::OK_Click()
{
    if (!session_.check(state_.CurrentArchivePath)) {
        CloseAndDestroy();
        return;
    }
    const QString folder = Folder();
    try {
        switch (state_.FolderBrowseTarget) {
        case FolderTargetExtractAll:
            ExtractAllBatch(folder);
            break;
        case FolderTargetAddFolder:
            AddFolderBatch(folder);
            break;
        default:
            if (target_)
                target_->setText(folder);
            CloseAndDestroy();
            break;
        }
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        BatchFailed();
    }
}

void FrmDir::BatchFailed()
{
    main_.ShowMessage("An unknown error occured.", 0, 0);
    main_.ReadyLights();
    main_.setMainEnabled(true);
    main_.closeBusy();
}

void FrmDir::LogFailure(const QString &subject, const QString &reason)
{
    dialogs_.errorList(main_).AddLine(subject, reason);
}

void FrmDir::ExtractAllBatch(const QString &folder)
{
    hide();
    BusyScope busy(main_);
    const int16_t n = batchCount(main_.listCount());
    const QString reason = endsWithSeparator(folder) ? QString(" -  - ") + extractFailed
                                                     : QString(" - ") + extractFailed;
    // The extractions form one batch of the engine, ended before the dialog closes (and also
    // when an error leaves the loop).
    SessionBatch batch(session_, SessionBatch::Extractions, state_.CurrentArchivePath);
    // Events and repaints at a steady rate, not per file; always after the last one.
    session_.window().PaceBusyRepaints();
    vb::EventPacer events;
    // The rows in order, each into the folder under its name; the batch is told them
    // beforehand, so it can write the entries to come while it names the last ones.
    const auto rowAt = [&](qsizetype row, kvlsupport::EntryName &entry, QString &destination) {
        if (row >= n)
            return false;
        entry = kvlsupport::EntryName::fromStored(main_.listStoredName(int(row)));
        destination = joinPath(folder, entry.text());
        return true;
    };
    session_.expectExtractions(state_.CurrentArchivePath, rowAt);
    for (int i = 1; i <= n; ++i) {
        kvlsupport::EntryName entry;
        QString destination;
        rowAt(i - 1, entry, destination);
        const QString &name = entry.text();
        main_.SetStatusText("Kordavel Extracting to (" + folder + ") from ("
                            + state_.CurrentArchiveTitle + ") file (" + name + ")");
        // The name comes from the archive: one that is not a plain file name would reach
        // outside the folder, so nothing is written for it. An existing file is replaced
        // without asking, once the entry is complete.
        if (!entry.isPlain() || !session_.extract(state_.CurrentArchivePath, entry, destination))
            LogFailure(name, reason);
        events.doEvents(i == n);
    }
    batch.end();
    busy.end();
    CloseAndDestroy();
    main_.takeFocus();
    ShowLogIfAny();
}

void FrmDir::AddFolderBatch(const QString &folder)
{
    if (FileAdd->ListCount() == 0) {
        main_.ShowMessage(
            "Error, it seems that theirs no files to add in selected directory.", 0, 0);
        return;
    }
    hide();
    BusyScope busy(main_);
    const int16_t count = batchCount(FileAdd->ListCount());
    // The adds form one batch of the engine, ended before the archive is listed again (and
    // also when an error leaves the loop).
    SessionBatch batch(session_, SessionBatch::Adds, state_.CurrentArchivePath);
    // Events and repaints at a steady rate, not per file; always after the last one.
    session_.window().PaceBusyRepaints();
    vb::EventPacer events;
    // The batch holds the archive locked: it stays the same file throughout.
    const FileIdentity archive = identityOf(state_.CurrentArchivePath);
    for (int i = 0; i < count; ++i) {
        const QString name = FileAdd->List(i);
        const QString full = joinPath(folder, name);
        const SourceFile source = sourceFile(full, archive);
        if (source.isArchive) {
            LogFailure(full, " - Could not add to archive (Current archive opened)");
        } else if (source.look.size == 0) {
            LogFailure(full, " - Could not add to archive (Containts no data)");
        } else if (!kvlsupport::EntryName(name).isPlain()) {
            // A name that could never be extracted again is not stored.
            LogFailure(full, " - Could not add to archive (File name not allowed)");
        } else {
            main_.SetStatusText("Kordavel Adding (" + name + ") to ("
                                + state_.CurrentArchiveTitle + ")");
            if (!session_.add(state_.CurrentArchivePath, full, name, &source.look))
                LogFailure(full, " - Could not add to archive (File access error)");
        }
        events.doEvents(i == count - 1);
    }
    batch.end();
    session_.window().SetBusyStepText("Updating archive...");
    vb::doEvents();
    session_.open(state_.CurrentArchivePath);
    busy.end();
    CloseAndDestroy();
    main_.SetMenusFilesPresent();
    main_.takeFocus();
    ShowLogIfAny();
}

void FrmDir::ShowLogIfAny()
{
    FrmErrors *errors = dialogs_.errors();
    if (errors && !errors->Log().isEmpty())
        errors->exec();
}

bool FolderDialogs::Show(ArchiveSession &session, MainWindowServices &main, QWidget *owner,
                         bool modal, QLineEdit *target)
{
    ProgramState &state = session.state();
    if (dir_ && dir_->isVisible()) {
        dir_->raise();
        dir_->activateWindow();
        state.FolderBrowseTarget = shownMode_;
        return false;
    }
    if (!dir_)
        dir_ = new FrmDir(session, main, *this, owner);
    else if (dir_->parentWidget() != owner)
        dir_->setParent(owner, dir_->windowFlags());
    dir_->setTarget(target);
    shownMode_ = state.FolderBrowseTarget;
    if (modal) {
        dir_->setWindowModality(Qt::ApplicationModal);
        dir_->exec();
    } else {
        dir_->setWindowModality(Qt::NonModal);
        dir_->show();
        // The window just asked for takes the keyboard, also where no window manager gives it.
        dir_->activateWindow();
    }
    return true;
}

FrmErrors &FolderDialogs::errorList(MainWindowServices &main)
{
    if (!errors_)
        errors_ = new FrmErrors(main, main.mainWindow());
    return *errors_;
}
