// Helper of the two-window quick view test: a run of the program's main window that starts its
// scratch record in the temp folder (as the program's start does), opens the archive, selects
// the entry's row and runs Quick view with the viewer program, then ends as the program ends.
// Messages are answered through HOXLEY_TEST_MSGBOX.
//   view_child <archive> <temp folder> <entry> <viewer program>
// Exit status 0 when the command ran, 2 on bad arguments or an archive that does not open.
#include "mainwindow/FileListView.h"
#include "mainwindow/frmMain.h"

#include "archive/KvlOpen.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/vb/Process.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    ProgramState state;
    state.TempFolder = args[2];
    fs::startScratchRecord(state.TempFolder);
    state.QuickViewProgram = args[4];
    state.QuickViewUseFolder = vbFalse;
    state.QuickViewAlert = vbFalse;
    state.CurrentArchivePath = args[1];
    state.CurrentArchiveTitle = FileNameOf(args[1]);
    frmMain w(state);
    if (!KvlOpen(state, w, state.CurrentArchivePath))
        return 2;
    w.EnableArchiveTools();
    for (int row = 0; row < w.ListFiles->count(); ++row) {
        if (w.ListFiles->rowText(row) == args[3])
            w.ListFiles->selectRow(row);
    }
    w.QuickViewEntry();
    vb::endProcess(0);
    return 0;
}
