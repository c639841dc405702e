// Files dropped on ListFiles from a file manager (text/uri-list): a dropped archive opens in
// place of the open one; other files are added to the open archive, one after the other under
// the busy window, and the archive is listed again at the end.
#include "frmMain.h"

#include "FileListView.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "platform/fs/SameFile.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"
#include "platform/vb/Events.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Swallowed.h"

#include <QMimeData>
#include <QUrl>
#include <optional>

namespace {

const char *const unknownError = "An unknown error occured!";

// The file a local URL names, by the bytes its path encodes: QUrl's own decoding would turn a
// name that is not UTF-8 into another one.
QString localPathOf(const QUrl &url)
{
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString path = pathname::fromBytes(bytes);
    return url.host().isEmpty() ? path : "//" + url.host() + path;
}

// The local files of the drop, in the order of the drop. A drop without any raises error 5.
QStringList droppedPaths(const QMimeData &data)
{
    QStringList paths;
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            paths << localPathOf(url);
    }
    if (paths.isEmpty())
        throw vb::Error(vb::errInvalidCall, "OLEDragDrop", "The drop holds no files");
    return paths;
}


void openDroppedArchive(frmMain &main, const QString &path)
{
    ProgramState &state = main.state();
    const QString name = FileNameOf(path);
    main.SetStatusText("Hoxley (" + name + ")");
    state.CurrentArchiveTitle = name;
    if (!FileHasData(path))
        return;
    if (main.session().open(path)) {
        main.CommonDialog.FileName = path;
        state.CurrentArchivePath = path;
        main.SetMenusOpenArchive();
    } else {
        main.ResetToNoArchive();
    }
}

void addDroppedFile(frmMain &main, const QString &archive, const QString &path)
{
    ProgramState &state = main.state();
    // The same file reached under another name is still the open archive.
    if (fs::sameFile(path, archive)) {
        main.ShowMessage("You cannot add (" + path + ") as it is the current archive opened. "
                         "This file will be skipped.",
                         0, 0);
    } else if (vb::fileLen(path) != 0) {
        const QString name = FileNameOf(path);
        main.SetStatusText("Kordavel Dragged (" + name + ") into archive.");
        // The engine reports its own failures; it is silent only about a rule of ours.
        if (!main.session().add(archive, path, name) && !state.AddRefusal.isEmpty())
            main.ShowMessage("Error, could not add (" + path + ") to the archive: "
                                 + state.AddRefusal + ".",
                             0, 0);
    } else {
        main.ShowMessage("File (" + path + ") selected for adding to archive doesn't appear to "
                         "contain any data. Files must contain at lease (1) byte. This file "
                         "will not be included into the archive.",
                         0, 0);
    }
}

// The adds of one drop form one batch of the engine: the archive is locked once and its
// directory written once; the batch ends before the archive is listed again (also by an error).
void addDroppedFiles(frmMain &main, const QStringList &paths)
{
    const QString archive = main.state().CurrentArchivePath;
    SessionBatch batch(main.session(), SessionBatch::Adds, archive);
    for (const QString &path : paths) {
        addDroppedFile(main, archive, path);
        vb::doEvents();
    }
    batch.end();
}

}  // namespace

void frmMain::ListFiles_OLEDragDrop(const QMimeData &data)
{
    std::optional<BusyScope> busy;
    try {
        const QStringList paths = droppedPaths(data);
        const QString &first = paths.first();
        if (!first.contains('.')) {
            ShowMessage(unknownError, 0, 0);
            return;
        }
        if (first.endsWith("Hox")) {
            openDroppedArchive(*this, first);
            return;
        }
        if (state_.CurrentArchivePath.isEmpty()) {
            ShowMessage("You haven't opened any new or saved archive, do you want create a new "
                        "archive?",
                        2, 1);
            if (state_.MessageResult != 1)
                return;
            NewArchive();
            // No archive came of it (the Save dialog cancelled, the creation failed): the
            // drop ends as after No.
            if (state_.CurrentArchivePath.isEmpty())
                return;
        }
        busy.emplace(*this);
        addDroppedFiles(*this, paths);
        busyWindow.setStepText("Updating archive...");
        repaint();
        busyWindow.Repaint();
        session_.open(state_.CurrentArchivePath);
        ReadyLights();
        EnableArchiveTools();
        busy->end(BusyScope::KeepLights);
        state_.StartedFromCommandLine = vbFalse;
        state_.RowOnAdd = vbTrue;
        SetMenusOpenArchive();
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        ShowMessage(unknownError, 0, 0);
        busy.reset();
    }
}
