// The extract commands of the main window: the selected entry (into the fixed extraction
// folder or where the Save dialog says) and every entry (into the fixed folder or through the
// folder dialog).
#include "frmMain.h"

#include "FileListView.h"
#include "archive/KvlLock.h"
#include "archive/KvlSupport.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "platform/vb/Error.h"
#include "platform/vb/Events.h"
#include "platform/vb/Swallowed.h"

#include <optional>

namespace {

const char *const extractFailed = "An error occured when trying to extract the file!";
const char *const extractAllFailed = "An error occured when trying to extract the file(s)!";

// After a single-entry extraction: the open archive is listed anew when the entry was itself
// an archive that the user tried to open.
void reopenIfAsked(frmMain &main, const QString &fileTitle)
{
    ProgramState &state = main.state();
    if (state.ExtractThenReopen == vbFalse)
        return;
    main.session().open(state.CurrentArchivePath);
    // The listing touches the busy window, which sets the busy lights when it loads it anew;
    // the extraction is over, so the ready lights come back.
    main.ReadyLights();
    state.ExtractThenReopen = vbFalse;
    main.SetStatusText("Kordavel Extracted (" + fileTitle + ")");
    main.takeFocus();
}

void ExtractSelectedToPath(frmMain &main, const QString &destination)
{
    ProgramState &state = main.state();
    try {
        state.CurrentArchiveTitle = FileNameOf(state.CurrentArchivePath);
        const kvlsupport::EntryName entry = main.ListFiles->selectedName();
        main.CommonDialog.FileName = destination;
        main.CommonDialog.FileTitle = entry.text();
        if (main.CommonDialog.FileName.isEmpty())
            return;
        main.SetStatusText("Kordavel Extracted (" + main.CommonDialog.FileTitle + ") from ("
                           + state.CurrentArchiveTitle + ")");
        // The entry's name comes from the archive: one that is not a plain file name would
        // lead outside the folder, so nothing is written for it. An existing file of that name
        // is replaced, once the entry is complete, without a question.
        const bool plain = entry.isPlain();
        BusyScope busy(main, BusyScope::KeepLights);
        if (!plain || !main.session().extract(state.CurrentArchivePath, entry, destination)) {
            if (plain)
                main.ShowExtractFailure(entry.text(), destination);
            main.ShowMessage(extractFailed, 0, 0);
        }
        busy.end();
        main.takeFocus();
        reopenIfAsked(main, main.CommonDialog.FileTitle);
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        main.ShowMessage("An unknown error occured while trying to extract the file(s). Please "
                         "check the path specified in the options dialog.",
                         0, 0);
    }
}

void ExtractSelectedWithDialog(frmMain &main)
{
    ProgramState &state = main.state();
    CommonDialogControl &dialog = main.CommonDialog;
    std::optional<BusyScope> busy;
    try {
        state.CurrentArchiveTitle = FileNameOf(state.CurrentArchivePath);
        const kvlsupport::EntryName entry = main.ListFiles->selectedName();
        dialog.Flags = 0xC0E;
        dialog.DialogTitle = "Save file";
        dialog.Filter = "All files (*.*)|*.*";
        dialog.DefaultExt = "";
        dialog.FileName = entry.text();
        dialog.CancelError = true;
        dialog.ShowSave();
        const QString chosen = dialog.FileName;
        if (chosen.isEmpty())
            return;
        main.SetStatusText("Kordavel Extracted (" + dialog.FileTitle + ") from ("
                           + state.CurrentArchiveTitle + ")");
        // The dialog has asked before it returned an existing file: the entry replaces it
        // once complete.
        busy.emplace(main, BusyScope::KeepLights);
        if (!main.session().extract(state.CurrentArchivePath, entry, chosen)) {
            main.ShowExtractFailure(entry.text(), chosen);
            main.ShowMessage(extractFailed, 0, 0);
        }
        busy->end();
        reopenIfAsked(main, dialog.FileTitle);
    } catch (const std::exception &error) {
        vb::noteSwallowed(__func__);
        busy.reset();
        const auto *raised = dynamic_cast<const vb::Error *>(&error);
        if (!raised || raised->number != vb::errCancel)
            main.ShowMessage("An unknown error occured!", 0, 0);
    }
}

void ExtractAllToFolder(frmMain &main, const QString &folder)
{
    ProgramState &state = main.state();
    ArchiveSession &session = main.session();
    if (!session.check(state.CurrentArchivePath))
        return;
    BusyScope busy(main);
    try {
        // One batch: the archive is locked once and its directory walked once for all rows.
        SessionBatch batch(session, SessionBatch::Extractions, state.CurrentArchivePath);
        const int rows = main.ListFiles->count();
        // Events and repaints at a steady rate, not per entry; always after the last one.
        main.PaceBusyRepaints();
        vb::EventPacer events;
        const QString status = "Kordavel Extracted file to (" + folder + ") from ("
                               + state.CurrentArchiveTitle + ")";
        // The rows in order, each into the folder under its name; the batch is told them
        // beforehand, so it can write the entries to come while it names the last ones.
        const auto rowAt = [&](qsizetype row, kvlsupport::EntryName &entry, QString &target) {
            if (row >= rows)
                return false;
            entry = main.ListFiles->rowName(int(row));
            target = folder + u'/' + entry.text();
            return true;
        };
        session.expectExtractions(state.CurrentArchivePath, rowAt);
        for (int i = 0; i < rows; ++i) {
            main.SetStatusText(status);
            kvlsupport::EntryName entry;
            QString target;
            rowAt(i, entry, target);
            // A name that is not a plain file name would lead outside the folder: it fails
            // like an entry that cannot be extracted, before anything is written. An existing
            // file is replaced, once the entry is complete, without a question.
            const bool plain = entry.isPlain();
            if (!plain || !session.extract(state.CurrentArchivePath, entry, target)) {
                if (plain)
                    main.ShowExtractFailure(entry.text(), target);
                main.ShowMessage(extractAllFailed, 0, 0);
                break;
            }
            events.doEvents(i == rows - 1);
        }
        batch.end();
        busy.end();
        main.takeFocus();
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        main.ShowMessage("An error occured when trying to extract the file(s)!, Please check "
                         "the specified path in the options dialog.",
                         0, 0);
        busy.end(BusyScope::KeepLights);
        main.takeFocus();
    }
}

}  // namespace

void frmMain::ExtractSelected()
{
    try {
        if (ListFiles->selectedRow() < 0 || ListFiles->selectedText().isEmpty())
            return;
        if (state_.WarnBeforeExtract != vbFalse) {
            ShowMessage("Are you sure you want to extract the file selected?", 2, 1);
            if (state_.MessageResult != 1)
                return;
        }
        if (!state_.ExtractPath.isEmpty())
            ExtractSelectedToPath(*this, state_.ExtractPath + "/" + ListFiles->selectedText());
        else
            ExtractSelectedWithDialog(*this);
    } catch (const std::exception &error) {
        vb::noteSwallowed(__func__);
        const auto *raised = dynamic_cast<const vb::Error *>(&error);
        if (!raised || raised->number != vb::errCancel)
            ShowMessage("An unknown error occured!", 0, 0);
    }
}

void frmMain::ShowExtractFailure(const QString &entry, const QString &destination)
{
    if (!state_.ExtractFailure.isEmpty()) {
        ShowMessage("Error, could not extract (" + entry + ") to (" + destination
                        + "): " + state_.ExtractFailure + ".",
                    0, 0);
        return;
    }
    // An archive that another window is writing cannot be read meanwhile: it says so, as the
    // open does.
    kvllock::ArchiveLock reading;
    if (reading.take(state_.CurrentArchivePath, kvllock::Mode::Shared) == kvllock::Outcome::Busy)
        ShowMessage(kvllock::busyText(state_.CurrentArchivePath), 0, 3);
}

void frmMain::ExtractAll()
{
    state_.FolderBrowseTarget = FolderTargetExtractAll;
    if (state_.WarnBeforeExtract != vbFalse) {
        ShowMessage("Are you sure you want to extract all?", 2, 1);
        if (state_.MessageResult != 1)
            return;
    }
    if (!state_.ExtractPath.isEmpty()) {
        ExtractAllToFolder(*this, state_.ExtractPath);
        return;
    }
    folders_.Show(session_, *this, this, false);
}
