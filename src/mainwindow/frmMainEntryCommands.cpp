// The main window's smaller commands: entry properties, refresh, help and the items that only
// show another window. Those not written yet do nothing.
#include "frmMain.h"

#include "dialogs/FrmFreqQuestions.h"
#include "FileListView.h"
#include "dialogs/FrmCopyArch.h"
#include "dialogs/FrmMoveArch.h"
#include "dialogs/FrmOptions.h"
#include "dialogs/FrmTips.h"
#include "dialogs/FrmUtility01.h"
#include "dialogs/ModalQuietly.h"
#include "dialogs/ReNameArch.h"
#include "dialogs/frmAbout.h"
#include "installcreator/InstallCreatorLauncher.h"
#include "installcreator/SplitterLauncher.h"
#include "platform/ui/Modal.h"
#include "platform/vb/Swallowed.h"

void frmMain::ShowEntryProperties() {}
void frmMain::RefreshArchive() {}
void frmMain::HelpSearch() {}
void frmMain::HelpContents() {}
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
    dialogs::showModalQuietly<FrmMoveArch>(__func__, session_, *this, folders_, CommonDialog,
                                           this);
}
void frmMain::ShowCopyArchive()
{
    dialogs::showModalQuietly<FrmCopyArch>(__func__, session_, *this, folders_, CommonDialog,
                                           this);
}
void frmMain::ShowRenameArchive()
{
    dialogs::showModalQuietly<ReNameArch>(__func__, session_, *this, CommonDialog, this);
}
void frmMain::ShowConverter() {}
// File, "Coding Utility...": the coding utility, modal and owned by the main window.
void frmMain::ShowCodingUtility()
{
    dialogs::showModalQuietly<FrmUtility01>(__func__, this);
}
void frmMain::ShowCompressionOptions() {}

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
