// Opening an entry with its associated program, quick view and virus scan, and the viewer and
// scanner option dialogs. The programs are the user's own: each gets the copies as arguments of
// their own (never through a shell), and hoxley neither waits for them nor learns when they end.
#include "frmMain.h"

#include "FileListView.h"
#include "ToolImage.h"
#include "archive/KvlSupport.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "dialogs/FrmProgramOpt.h"
#include "dialogs/ModFileType.h"
#include "platform/launch/HandedFolder.h"
#include "platform/launch/StartProgram.h"
#include "platform/vb/Error.h"
#include "platform/vb/Events.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Random.h"
#include "platform/vb/Swallowed.h"

#include <cmath>
#include <optional>

namespace {

const char *const noWorkingFolder = "Error, Could not find your main working folder. It is "
                                    "recomended that you restart the program.";
const char *const viewFailed = "Error, could not open file to view. If the error persists "
                               "check the QuickView options, the working folder or the "
                               "quickview aplication path maybe incorrect.";
const char *const scanFailed = "Error, could not open file(s) to VirusScan. If the error "
                               "persists check the VirusScan options, the working folder or the "
                               "VirusScan aplication path maybe incorrect.";
const char *const scanExtractFailed =
    "An error occured when trying to extract the file(s) for VirusScan!";

// How often another scan folder number is drawn when the name drawn is not ours to use.
constexpr int scanFolderDraws = 16;
// The scan loop counts its rows in a 16-bit signed integer.
constexpr int mostScanRows = 32767;

// The settings of one of the two programs, as the checks before each use read them.
struct HandOff {
    const QString &program;
    const QString &folder;
    int16_t useFolder;
    const char *notConfigured;
};

// Nothing, after the message, when the program cannot be used yet; else the folder to extract
// into.
std::optional<QString> baseFolder(frmMain &main, const HandOff &handOff)
{
    const QString &temp = main.state().TempFolder;
    if (handOff.program.isEmpty() || (handOff.useFolder != vbFalse && handOff.folder.isEmpty())) {
        main.ShowMessage(handOff.notConfigured, 0, 3);
        return std::nullopt;
    }
    if (handOff.useFolder == vbFalse && temp.isEmpty()) {
        main.ShowMessage(noWorkingFolder, 0, 0);
        return std::nullopt;
    }
    return handOff.useFolder != vbFalse ? handOff.folder : ScratchFolder(main.state());
}

// True when the question was answered Yes; after No the ready lights are back.
bool confirmed(frmMain &main, int16_t alert, const QString &question)
{
    if (alert == vbFalse)
        return true;
    main.ShowMessage(question, 2, 1);
    if (main.state().MessageResult == 2) {
        main.ReadyLights();
        return false;
    }
    return true;
}

void startOrRaise(const QStringList &argv)
{
    if (!launch::startDetached(argv))
        throw vb::Error(vb::errFileNotFound, "Shell", "File not found");
}

// A fresh scan folder under base: base & "/KvlVs" & n, n drawn from 0 to 9,999. A folder of
// ours of that name that holds files is emptied and removed first; a name that is anything
// else (a link, a file, another user's folder) is left alone and another number drawn.
QString scanFolder(const QString &base)
{
    vb::randomize();
    for (int draw = 0; draw < scanFolderDraws; ++draw) {
        const int n = int(std::floor(vb::rnd() * 10000));
        const QString folder = base + "/KvlVs" + QString::number(n);
        switch (launch::folderKind(folder)) {
        case launch::FolderKind::Missing:
            return folder;
        case launch::FolderKind::OwnFolder:
            if (PathExists(folder + "/") && !launch::emptyAndRemoveFolder(folder))
                throw vb::Error(vb::errPathFileAccess, "VirusScan", "Path/File access error");
            return folder;
        case launch::FolderKind::Other:
            break;
        }
    }
    throw vb::Error(vb::errPathFileAccess, "VirusScan", "No scan folder could be had");
}

// Extracts every row into the folder (ending with "/"), one batch of the engine; a row that
// fails stops the loop with its message.
void extractForScan(frmMain &main, BusyScope &busy, const QString &folder)
{
    ProgramState &state = main.state();
    const int rows = main.ListFiles->count();
    if (rows > mostScanRows)
        throw vb::Error(vb::errOverflow, "VirusScan", "Overflow");
    SessionBatch batch(main.session(), SessionBatch::Extractions, state.CurrentArchivePath);
    for (int i = 0; i < rows; ++i) {
        const kvlsupport::EntryName entry = main.ListFiles->rowName(i);
        const QString target = folder + entry.text();
        // A name that is not a plain file name would lead outside the folder: it fails like
        // an entry that cannot be extracted, before anything is written.
        const bool plain = entry.isPlain();
        if (!plain || !main.session().extract(state.CurrentArchivePath, entry, target)) {
            if (plain)
                main.ShowExtractFailure(entry.text(), target);
            main.ShowMessage(scanExtractFailed, 0, 0);
            busy.end(BusyScope::KeepLights);
            break;
        }
        vb::doEvents();
    }
}

}  // namespace

void frmMain::OpenEntryWithAssociation()
{
    if (state_.CurrentArchivePath.isEmpty() || !ExtractPic->isToolEnabled())
        return;
    if (ListFiles->selectedRow() < 0 || ListFiles->selectedText().isEmpty())
        return;
    const kvlsupport::EntryName entry = ListFiles->selectedName();
    if (entry.text().endsWith("Kvl")) {
        ShowMessage("You cannot open this type of file form here. You have to extract it "
                    "first. Would you like to extract now?",
                    1, 1);
        if (state_.MessageResult == 3) {
            state_.ExtractThenReopen = vbFalse;
            return;
        }
        state_.ExtractThenReopen = vbTrue;
        ExtractSelected();
        return;
    }
    state_.ExtractThenReopen = vbFalse;
    std::optional<BusyScope> busy;
    try {
        // A name that is not a plain file name builds no path: the user may still extract the
        // entry where they choose. An older copy is replaced once the entry is complete.
        const bool plain = entry.isPlain();
        const QString copy = ScratchFolder(state_) + entry.text();
        busy.emplace(*this, BusyScope::KeepLights);
        if (plain && session_.extract(state_.CurrentArchivePath, entry, copy)) {
            OpenWithAssociation(state_, this, copy);
            busy->end();
            takeFocus();
            return;
        }
        busy->end(BusyScope::KeepLights);
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        busy.reset();
        ShowMessage("An unknown error occured!", 0, 0);
        return;
    }
    ExtractSelected();
}

void frmMain::QuickViewEntry()
{
    std::optional<BusyScope> busy;
    try {
        const std::optional<QString> base = baseFolder(
            *this, {state_.QuickViewProgram, state_.QuickViewFolder, state_.QuickViewUseFolder,
                    "Before using this feature please configure the QuickView settings."});
        if (!base)
            return;
        BusyLights();
        if (!confirmed(*this, state_.QuickViewAlert,
                       "You are about to extract and view this file, are you sure you want to "
                       "view it now?"))
            return;
        busy.emplace(*this, BusyScope::KeepLights);
        if (ListFiles->selectedRow() < 0)
            throw vb::Error(vb::errInvalidCall, "QuickView", "No entry selected");
        const kvlsupport::EntryName entry = ListFiles->selectedName();
        const QString target = *base + "/" + entry.text();
        // An older copy is replaced once the entry is complete.
        const bool plain = entry.isPlain();
        if (!plain || !session_.extract(state_.CurrentArchivePath, entry, target)) {
            if (plain)
                ShowExtractFailure(entry.text(), target);
            ShowMessage(viewFailed, 0, 0);
            busy->end(BusyScope::KeepLights);
            takeFocus();
            return;
        }
        busy->end(BusyScope::KeepLights);
        takeFocus();
        QStringList argv = launch::commandWords(state_.QuickViewProgram);
        argv << target;
        startOrRaise(argv);
        ReadyLights();
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        busy.reset();
        ShowMessage(viewFailed, 0, 0);
        takeFocus();
    }
}

void frmMain::VirusScanArchive()
{
    std::optional<BusyScope> busy;
    try {
        const std::optional<QString> base = baseFolder(
            *this, {state_.VirusScanProgram, state_.VirusScanFolder, state_.VirusScanUseFolder,
                    "Before using this feature please configure the VirusScan settings."});
        if (!base)
            return;
        BusyLights();
        if (!confirmed(*this, state_.VirusScanAlert,
                       "You are about to extract and scan all file(s), are you sure you want to "
                       "do so now?"))
            return;
        busy.emplace(*this, BusyScope::KeepLights);
        const QString folder = scanFolder(*base);
        vb::mkDir(folder);
        extractForScan(*this, *busy, folder + "/");
        if (busy->active())
            busy->end(BusyScope::KeepLights);
        takeFocus();
        startOrRaise({state_.VirusScanProgram, folder + "/", "/AUTOSCAN"});
        ReadyLights();
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        busy.reset();
        ShowMessage(scanFailed, 0, 0);
        takeFocus();
    }
}

void frmMain::ShowQuickViewOptions()
{
    ShowFrmQuickViewOpt(session_, *this, folders_, openProgramThrough(Dlg));
}

void frmMain::ShowVirusScanOptions()
{
    ShowFrmVirusScanOpt(session_, *this, folders_, openProgramThrough(Dlg));
}
