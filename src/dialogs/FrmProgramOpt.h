#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class ArchiveSession;
class FolderDialogs;
class MainWindowServices;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
struct ProgramState;

// What the program button asks of the Open dialog.
struct ProgramQuery {
    int32_t flags;
    QString title;
    QString filter;
    QString defaultExt;
};
// The program button's Open dialog, set up as the query says and shown: gives the chosen full
// path (the empty text for none); a cancel raises vb::Error 32755.
using OpenProgramDialog = std::function<QString(const ProgramQuery &)>;

// The Open dialog of a common dialog control (the main window's second one, Dlg): it keeps the
// last file chosen, so the next Open starts on it.
template <typename CommonDialog>
OpenProgramDialog openProgramThrough(CommonDialog &dialog)
{
    return [&dialog](const ProgramQuery &query) {
        dialog.Flags = query.flags;
        dialog.DialogTitle = query.title;
        dialog.Filter = query.filter;
        dialog.DefaultExt = query.defaultExt;
        dialog.CancelError = true;
        dialog.ShowOpen();
        return dialog.FileName;
    };
}

// The twin option windows of the programs the main window hands entries to: FrmQuickViewOpt
// (the viewer) and FrmVirusScanOpt (the virus scanner). One window, two configurations: each
// edits the program to start, whether entries go into a working folder of the user's choice or
// into the temp folder, that folder, and whether to ask first. The load shows the running
// program's settings; "&Close", the only way out, writes the section of Settings.ini and sets
// the settings.
class FrmProgramOpt : public QDialog {
    Q_OBJECT
public:
    enum Kind { QuickView, VirusScan };

    // `openProgram` is the main window's second common dialog, shared by both windows.
    FrmProgramOpt(Kind kind, ArchiveSession &session, MainWindowServices &main,
                  FolderDialogs &folders, OpenProgramDialog openProgram,
                  QWidget *owner = nullptr);

    Kind kind() const { return kind_; }

    QTabBar *TabMenu;
    QWidget *BackBoard01;
    QLabel *PathLabel;
    QLineEdit *ProgramPath;      // Qpath / Vpath
    QPushButton *ProgramBrowse;  // QBrowse / VBrowse
    QLabel *Label2;
    QWidget *BackBoard02;
    QGroupBox *Frame1;
    QRadioButton *Opt01, *Opt02;
    QLineEdit *WorkingFolder;
    QPushButton *WBrowse;
    QCheckBox *Alert;  // QAlert / VAlert
    QPushButton *OKCmd;

public slots:
    // Escape does not close the window: "&Close" is the only way out.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Config;
    Config config() const;
    void createControls();
    void createProgramPanel();
    void createOptionsPanel();
    void Form_Load();
    void selectOption(QRadioButton *option);
    void TabMenu_Click();
    void ProgramBrowse_Click();
    void WBrowse_Click();
    void OKCmd_Click();

    Kind kind_;
    ArchiveSession &session_;
    ProgramState &state_;
    MainWindowServices &main_;
    FolderDialogs &folders_;
    OpenProgramDialog openProgram_;
};

// The launchers of the Actions menu: the window is made, shown modally without an owner and
// destroyed; every error is ignored.
void ShowFrmQuickViewOpt(ArchiveSession &session, MainWindowServices &main,
                         FolderDialogs &folders, const OpenProgramDialog &openProgram);
void ShowFrmVirusScanOpt(ArchiveSession &session, MainWindowServices &main,
                         FolderDialogs &folders, const OpenProgramDialog &openProgram);
