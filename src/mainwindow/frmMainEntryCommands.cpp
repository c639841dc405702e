// The main window's smaller commands: entry properties, refresh, help and the items that only
// show another window.
#include "frmMain.h"

#include "FileListModel.h"
#include "FileListView.h"
#include "archive/ui/FrmCompression.h"
#include "archive/ui/FrmConvert.h"
#include "common/MainMod.h"
#include "common/SettingsFile.h"
#include "dialogs/FrmCopyArch.h"
#include "dialogs/FrmFileInfo.h"
#include "dialogs/FrmFreqQuestions.h"
#include "dialogs/FrmMoveArch.h"
#include "dialogs/FrmOptions.h"
#include "dialogs/FrmTips.h"
#include "dialogs/FrmUtility01.h"
#include "dialogs/ModalQuietly.h"
#include "dialogs/ReNameArch.h"
#include "dialogs/frmAbout.h"
#include "installcreator/InstallCreatorLauncher.h"
#include "installcreator/SplitterLauncher.h"
#include "platform/launch/StartProgram.h"
#include "platform/ui/Modal.h"
#include "platform/vb/Swallowed.h"

namespace {

// Extracts the selected entry to its temporary copy and shows the properties dialog, which
// reads the copy and deletes it. Any error ends it silently.
void ShowSelectedFileInfo(frmMain &main)
{
    ProgramState &state = main.state();
    try {
        const int row = main.ListFiles->selectedRow();
        const ListEntryRow *entryRow = main.ListFiles->model()->rowAt(row);
        const kvlsupport::EntryName entry = main.ListFiles->selectedName();
        if (!entryRow || entry.text().isEmpty())
            return;
        const QString copy = ScratchFolder(state) + entry.text();
        // A name that is not a plain file name would lead outside the temp folder: nothing is
        // written for it, and the dialog reports the missing copy. An older copy is replaced
        // once the entry is complete.
        if (entry.isPlain()) {
            BusyScope busy(main);
            main.session().extract(state.CurrentArchivePath, entry, copy);
            busy.end(BusyScope::KeepLights);
        }
        FrmFileInfo info(main.state(), main, *entryRow, row + 1, &main);
        if (info.isLoaded())
            ui::runModal(info);
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
    }
}

}  // namespace

// Actions, "Selected file properties..." and the tool image FileInfoPic.
void frmMain::ShowEntryProperties()
{
    // With no row selected there is nothing to show: the command ends, as the other commands
    // of the selected row do.
    const std::optional<QString> name = SelectedEntryText();
    if (!name)
        return;
    SetStatusText("Kordavel Opened fileInfo (" + *name + ") in (" + state_.CurrentArchiveTitle
                  + ")");
    ShowSelectedFileInfo(*this);
}

// Actions, "Refresh archive...": the open archive listed again; one that cannot be opened any
// more closes down to the no-archive state.
void frmMain::RefreshArchive()
{
    BusyLights();
    if (!session_.open(state_.CurrentArchivePath)) {
        ShowMessage("Their seems to be a problem with refreshing and re-opening the current "
                    "archive.",
                    0, 0);
        CloseArchive();
    }
    ReadyLights();
}

namespace {

// The help program beside the main program, started on its own with one switch.
void startHelp(frmMain &main, const char *command)
{
    if (!launch::startDetached({settings::ProgramFolder() + "/Wayfinder", command}))
        main.ShowMessage("Error, Help topics could not be found.", 0, 0);
}

}  // namespace

// Help, "Look for help on..." and "Contents...".
void frmMain::HelpSearch() { startHelp(*this, "-Srh"); }
void frmMain::HelpContents() { startHelp(*this, "-Cnt"); }
namespace {

// ListFiles as the options dialog sets it.
class ListFilesLook : public ListLook {
public:
    explicit ListFilesLook(FileListView &list) : list_(list) {}
    void setView(int view) override { list_.setView(view); }
    void setSorted(bool on) override { list_.setSorted(on); }
    void setGridLines(bool on) override { list_.setGridLines(on); }

private:
    FileListView &list_;
};

}  // namespace

// File, "Options...", and the tool image OptionsPic: the options dialog, modal and owned by
// the main window.
void frmMain::ShowOptions()
{
    ListFilesLook look(*ListFiles);
    dialogs::showModalQuietly<FrmOptions>(__func__, session_, *this, folders_, look, this);
}
// File, "Move Archive...", "Copy Archive..." and "Rename Archive...": modal, owned by the main
// window.
void frmMain::ShowMoveArchive()
{
    dialogs::showModalQuietly<FrmMoveArch>(__func__, session_, *this, folders_,
                                           CommonDialog.FileName, this);
}
void frmMain::ShowCopyArchive()
{
    dialogs::showModalQuietly<FrmCopyArch>(__func__, session_, *this, folders_,
                                           CommonDialog.FileName, this);
}
void frmMain::ShowRenameArchive()
{
    dialogs::showModalQuietly<ReNameArch>(__func__, session_, *this, CommonDialog.FileName,
                                          this);
}
// File, "&Archive Convertor": the converter, modal and owned by the main window. The command
// stays disabled until the converter and its progress window are both gone, since a second
// conversion must not start while one runs.
void frmMain::ShowConverter()
{
    Click15_1->setEnabled(false);
    QPointer<QAction> command = Click15_1;
    ShowFrmConvert(session_, *this, this, [command] {
        if (command)
            command->setEnabled(true);
    });
}
// File, "Coding Utility...": the coding utility, modal and owned by the main window.
void frmMain::ShowCodingUtility()
{
    dialogs::showModalQuietly<FrmUtility01>(__func__, this);
}
// Actions, "Compression options..." and the tool image CompressPic: the compression level,
// modal and without an owner.
void frmMain::ShowCompressionOptions()
{
    try {
        ShowFrmCompression(state_);
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
    }
}

// Help, "Tip of the Day...": the tip dialog, modal and without an owner. Its load always draws
// a tip here, since the main window is loaded; nothing it raises is reported.
void frmMain::ShowTipOfTheDay()
{
    try {
        FrmTips tips(state_);
        if (tips.isLoaded())
            ui::runModal(tips);
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
    }
}

// Help, "Frequently asked questions": modal, owned by the main window.
void frmMain::ShowFrequentQuestions()
{
    dialogs::showModalQuietly<FrmFreqQuestions>(__func__, this);
}

// Help, "About...": modal, owned by the main window.
void frmMain::ShowAbout()
{
    dialogs::showModalQuietly<frmAbout>(__func__, this);
}
// File, "File Splitter": the file splitter, modeless and without an owner; one at a time.
void frmMain::ShowFileSplitter()
{
    auto *launcher = findChild<SplitterLauncher *>(QString(), Qt::FindDirectChildrenOnly);
    if (!launcher)
        launcher = new SplitterLauncher(this);
    launcher->showSplitter();
}

// File, "Install Creator": the program's one Install Creator window, shown modeless.
void frmMain::ShowInstallCreator()
{
    auto *launcher = findChild<InstallCreatorLauncher *>(QString(), Qt::FindDirectChildrenOnly);
    if (!launcher)
        launcher = new InstallCreatorLauncher(this);
    launcher->showInstallCreator();
}
