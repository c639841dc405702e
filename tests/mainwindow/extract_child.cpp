// Helper of the extraction kill test: the main window with an archive open and a fixed
// extraction folder runs Extract All, or Extract Selected on the row of one entry. It first opens
// the archive, prints "ready" and waits for a line on its standard input, so that the test can
// attach to it before the extraction starts. Messages are answered through HOXLEY_TEST_MSGBOX.
// It keeps a scratch record in the temp folder, as the program does, and refuses nameless files
// when HOXLEY_TEST_NO_UNNAMED_FILES is set (NoUnnamedFiles.h).
//   extract_child <archive> <folder> <temp folder> [entry]
// Exit status 0 when the command ran, 2 on bad arguments or an archive that does not open.
#include "KillChild.h"
#include "NoUnnamedFiles.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/frmMain.h"

#include "archive/KvlOpen.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "platform/fs/ScratchRecord.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    if (qEnvironmentVariableIsSet(hoxtest::kNoUnnamedFiles) && !hoxtest::refuseUnnamedFiles())
        return 2;
    ProgramState state;
    state.TempFolder = args[3];
    fs::startScratchRecord(state.TempFolder);
    state.ExtractPath = args[2];
    state.CurrentArchivePath = args[1];
    state.CurrentArchiveTitle = FileNameOf(args[1]);
    frmMain w(state);
    if (!KvlOpen(state, w, state.CurrentArchivePath))
        return 2;
    w.EnableArchiveTools();
    if (args.size() > 4) {
        for (int row = 0; row < w.ListFiles->count(); ++row) {
            if (w.ListFiles->rowText(row) == args[4])
                w.ListFiles->selectRow(row);
        }
    }
    hoxtest::awaitTracer();

    if (args.size() > 4)
        w.ExtractSelected();
    else
        w.ExtractAll();
    return 0;
}
