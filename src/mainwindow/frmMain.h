#pragma once

#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "common/frmBusy.h"
#include "dialogs/FrmDir.h"
#include "platform/dialogs/CommonDialog.h"

#include <QMainWindow>
#include <QPixmap>
#include <cstdint>
#include <map>

class ClickLabel;
class FileListView;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMimeData;
class QStatusBar;
class ToolImage;

// The archive manager's main window: menus, the nine tool images, the file list ListFiles and
// the status bar with its status line and two lights. It owns the window states the commands
// and the archive engine switch between; it is the engine's ArchiveWindow and the commands' and
// dialogs' MainWindowServices, and owns the program's ArchiveSession and folder dialog.
//
// Where each part lives:
//   frmMain.cpp                 the frame: controls, menus, tool images, layout rule, window
//                               states, SubMenuMod's menu sets, lights, status line, closing
//   frmMainArchiveCommands.cpp  new, open, close, delete archive; add file, add directory
//   frmMainExtractCommands.cpp  extract selected, extract all
//   frmMainEntryCommands.cpp    entry properties, refresh, help, the dialog launchers
//   frmMainOpenCommands.cpp     open with the associated program, quick view, virus scan and
//                               their option dialogs
//   frmMainDrop.cpp             files dropped on ListFiles
//   frmMainBusy.cpp             the engine's writes into the busy window
// Each command file defines the member functions declared for it below; a command may add
// private helpers of its own as free functions in its file.
class frmMain : public QMainWindow, public ArchiveWindow, public MainWindowServices {
    Q_OBJECT

public:
    explicit frmMain(ProgramState &state, QWidget *parent = nullptr);
    ~frmMain() override;

    ProgramState &state() { return state_; }
    // The archive the commands and dialogs work on.
    ArchiveSession &session() { return session_; }
    // The one folder dialog and error list of the program.
    FolderDialogs &folderDialogs() { return folders_; }

    // ---- Controls ----
    QFrame *MenuBoarder = nullptr;
    ClickLabel *LabelExpand = nullptr;
    ToolImage *NewPic = nullptr;       // 0
    ToolImage *OpenPic = nullptr;      // 1
    ToolImage *AddPic = nullptr;       // 2
    ToolImage *ExtractPic = nullptr;   // 3
    ToolImage *FileInfoPic = nullptr;  // 4
    ToolImage *CompressPic = nullptr;  // 5
    ToolImage *OptionsPic = nullptr;   // 6
    ToolImage *Wayfinder = nullptr;    // 7
    ToolImage *ExitPic = nullptr;      // 8
    FileListView *ListFiles = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *Panel1 = nullptr;  // the status line
    QLabel *Panel2 = nullptr;  // first light
    QLabel *Panel3 = nullptr;  // second light
    CommonDialogControl CommonDialog;  // the Open and Save dialogs of the main window's commands
    CommonDialogControl Dlg;           // the viewer and scanner option dialogs
    // The busy window frmBusy of long operations; the commands show and close it (BusyScope),
    // the engine writes it.
    BusyWindow busyWindow;

    // The tool image with this number (0 to 8); null otherwise.
    ToolImage *toolImage(int number) const;

    // ---- Menus (Menu01 and Menu02 are pop-ups only) ----
    QMenu *Menu01 = nullptr, *Menu02 = nullptr;  // "Extract", "Add"
    QMenu *Menu04 = nullptr, *Menu05 = nullptr, *Menu06 = nullptr;  // File, Actions, Help
    QAction *Click01 = nullptr, *Click02 = nullptr, *Click03 = nullptr, *Click04 = nullptr;
    QAction *Click07 = nullptr, *Click08 = nullptr, *Click09 = nullptr, *Click10 = nullptr;
    QAction *Click11 = nullptr, *Click12 = nullptr, *Click13 = nullptr, *Click14 = nullptr;
    QAction *Click15 = nullptr, *mnuFileInstallmaker = nullptr, *mnuFileFilesplitter = nullptr;
    QAction *Click15_1 = nullptr, *Click15_2 = nullptr;
    QAction *Click16 = nullptr, *Click17 = nullptr, *Click18 = nullptr, *Click19 = nullptr;
    QAction *Click20 = nullptr, *Click21 = nullptr, *Click21Opt = nullptr, *Click22 = nullptr;
    QAction *Click22Opt = nullptr, *Click23 = nullptr, *Click232 = nullptr, *Click233 = nullptr;
    QAction *Click24 = nullptr, *Click25 = nullptr, *Click26 = nullptr, *Click28 = nullptr;
    QAction *Click29 = nullptr;

    // ---- Window states ----
    void ResetToNoArchive() override;
    void ResetToNoArchiveKeepCompressPic() override;
    void EnableArchiveTools() override;
    // SubMenuMod: the four menu sets.
    void SetMenusNewArchive() override;
    void SetMenusOpenArchive() override;
    void SetMenusFilesPresent() override;
    void SetMenusNoArchive() override;
    // Puts the resting pictures back on every tool image but `which` (-1: on all of them).
    void ResetToolImages(int16_t which, bool restoreEnabled);
    // The start pictures of the tool images, given by the window's load.
    void SetStartPictures();

    // ---- Status bar ----
    void BusyLights() override;
    void ReadyLights() override;
    // The Lights picture shown in panel 2 or 3 (0 before any).
    int lightShown(int panel) const;
    void SetStatusText(const QString &text) override;
    QString StatusText() const override;
    // The entry name of ListFiles' selected row; nothing when no row is selected.
    std::optional<QString> SelectedEntryText() const override;
    // The status line: the open archive's title, or the no-archive hint without a title.
    void ShowArchiveStatus() override;
    static QString NoArchiveHint();

    // ---- The rest of the window services ----
    QWidget *mainWindow() override { return this; }
    int listCount() const override;
    QByteArray listStoredName(int row) const override;
    void setMainEnabled(bool enabled) override;
    void takeFocus() override;
    void showBusy() override { busyWindow.Show(); }
    void closeBusy() override { busyWindow.Close(); }

    // ---- The engine's other operations ----
    void ShowMessage(const QString &message, int buttons, int icon) override;
    void SetCompressPic(bool enabled, PictureList list, int picture) override;
    void SetCompressionMenuEnabled(bool enabled) override;
    void ClearList() override;
    void AppendListRow(const ListEntryRow &row) override;
    void AppendListRecord(const ListEntryRecord &record) override;
    int ListRowCount() const override;
    // frmMainBusy.cpp
    void SetBusyStepText(const QString &text) override;
    void SetBusyProgressMax(int max) override;
    void SetBusyProgressValue(int value) override;
    int BusyProgressValue() const override;
    void RepaintBusy() override;
    void PaceBusyRepaints() override;
    void SetBusyPicture(int imageListPicture) override;

    // ---- Size in twips: the window's outer size, as the layout rule counts it ----
    int outerWidthTwips() const;
    int outerHeightTwips() const;
    void setOuterSizeTwips(int width, int height);

    // ---- Commands (the files named at the top) ----
    // frmMainArchiveCommands.cpp
    void NewArchive();
    void OpenArchive();
    void CloseArchive();
    void DeleteArchive();
    void AddSingleFile();
    void AddDirectory();
    // frmMainExtractCommands.cpp
    void ExtractSelected();
    void ExtractAll();
    // After a failed extraction whose file could not be made or written: names the entry, the
    // file and the system's reason (the state's ExtractFailure). After one from an archive that
    // another window is writing: says so (kvllock::busyText). Nothing otherwise.
    void ShowExtractFailure(const QString &entry, const QString &destination);
    // frmMainEntryCommands.cpp
    void ShowEntryProperties();
    void RefreshArchive();
    void HelpSearch();
    void HelpContents();
    void ShowOptions();
    void ShowMoveArchive();
    void ShowCopyArchive();
    void ShowRenameArchive();
    void ShowConverter();
    void ShowCodingUtility();
    void ShowCompressionOptions();
    void ShowTipOfTheDay();
    void ShowFrequentQuestions();
    void ShowAbout();
    void ShowFileSplitter();
    void ShowInstallCreator();
    // frmMainOpenCommands.cpp
    void OpenEntryWithAssociation();
    void QuickViewEntry();
    void VirusScanArchive();
    void ShowQuickViewOptions();
    void ShowVirusScanOptions();
    // frmMainDrop.cpp
    void ListFiles_OLEDragDrop(const QMimeData &data);

    // Exit: ends the process at once (the Exit image, "E&xit" and closing the window).
    void EndProgram();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeControls();
    void makeToolImages();
    void makeMenus();
    void makeStatusBar();
    void wireToolImages();
    void wireList();
    void ApplyLayoutRule();
    void LabelExpand_Click();
    void ToolImage_MouseMove(ToolImage *image);
    void setLights(int panel2, int panel3);
    void positionStatusPanels(int panel1Width);

    ProgramState &state_;
    ArchiveSession session_{state_, *this};
    FolderDialogs folders_;
    ToolImage *tools_[9] = {};
    int lights_[2] = {0, 0};
    bool centred_ = false;
    bool inLayout_ = false;
    int busyProgressValue_ = 0;
    std::map<int, QPixmap> busyPictures_;  // SetBusyPicture's pictures, by index
};
