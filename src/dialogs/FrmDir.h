#pragma once

#include "dialogs/FrmErrors.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include <cstdint>

class DirListBox;
class DriveListBox;
class FileListBox;
class ArchiveSession;
class MainWindowServices;
class QPushButton;
struct ProgramState;

// Folder dialog modes, kept in ProgramState::FolderBrowseTarget.
enum FolderBrowseMode : int16_t {
    FolderTargetExtractAll = 1,
    FolderTargetAddFolder = 2,
    FolderTargetExtractPath = 3,
    FolderTargetQuickViewFolder = 4,
    FolderTargetVirusScanFolder = 5,
    FolderTargetMoveArchive = 6,
    FolderTargetCopyArchive = 7,
};

class FolderDialogs;

// The folder chooser. In modes 1 and 2 its OK runs a batch over the open archive and lists the
// failures in FrmErrors; in modes 3 to 7 it fills the opener's folder box.
class FrmDir : public QDialog {
    Q_OBJECT
public:
    FrmDir(ArchiveSession &session, MainWindowServices &main, FolderDialogs &dialogs,
           QWidget *owner);

    // The opener's locked folder box (modes 3 to 7).
    void setTarget(QLineEdit *box) { target_ = box; }
    // The open folder: a full path without a trailing "/", except "/" itself.
    QString Folder() const;

    DriveListBox *DriveDir = nullptr;
    DirListBox *DirS = nullptr;
    FileListBox *FileAdd = nullptr;
    QPushButton *OK = nullptr;
    QPushButton *ExitCmd = nullptr;
    QString SavedDrive;

    static QString captionOf(int16_t mode);

public slots:
    // Escape and the close box cancel, as ExitCmd does.
    void reject() override;

private:
    void Form_Load();
    void DriveDir_Change();
    void DirS_Change();
    void OK_Click();
    void ExitCmd_Click();

    void ExtractAllBatch(const QString &folder);
    void AddFolderBatch(const QString &folder);
    void BatchFailed();
    void LogFailure(const QString &subject, const QString &reason);
    void ShowLogIfAny();
    void CloseAndDestroy();

    ArchiveSession &session_;
    ProgramState &state_;
    MainWindowServices &main_;
    FolderDialogs &dialogs_;
    QPointer<QLineEdit> target_;
    bool restoringDrive_ = false;
};

// The one folder dialog and the one error list of the program.
class FolderDialogs {
public:
    // Shows FrmDir in the mode that state.FolderBrowseTarget holds: modal (returns when it
    // closes) or modeless (returns at once). While a modeless one is open a second request is
    // refused: the open dialog comes to the front, FolderBrowseTarget gets its mode back and
    // false is returned. A dialog left hidden by a failed batch is shown again as it is.
    bool Show(ArchiveSession &session, MainWindowServices &main, QWidget *owner, bool modal,
              QLineEdit *target = nullptr);

    FrmDir *dialog() const { return dir_; }
    FrmErrors *errors() const { return errors_; }
    // A dialog that closed for good is not shown again, also before its deletion.
    void forget(FrmDir *dialog)
    {
        if (dir_ == dialog)
            dir_ = nullptr;
    }
    // The error list, made hidden on first use.
    FrmErrors &errorList(MainWindowServices &main);

private:
    QPointer<FrmDir> dir_;
    QPointer<FrmErrors> errors_;
    int16_t shownMode_ = 0;
};
