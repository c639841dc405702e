#include "StartUp.h"

#include "FrmSplash.h"
#include "LoadSettings.h"
#include "frmMain.h"

#include "archive/KvlOpen.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "dialogs/ModFileType.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"
#include "platform/vb/Process.h"
#include "platform/vb/Swallowed.h"

#include <QApplication>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sys/stat.h>

namespace {

void LoadTempFolder(ProgramState &state)
{
    const QString folder = GetTempFolder();
    if (folder.contains('/') || folder.contains('\\'))
        state.TempFolder = TempFolderOf(folder);
    // What a killed run left in it goes now; this run's scratch files are recorded from here.
    fs::startScratchRecord(state.TempFolder);
}

// A path longer than the system takes may still name a file: it is not a missing one, and the
// open reports that it cannot be read. (A single name beyond the system's length names none.)
bool beyondSystemLength(const QString &path)
{
    const QByteArray bytes = pathname::toBytes(path);
    struct stat st {};
    return bytes.size() >= PATH_MAX && ::stat(bytes.constData(), &st) != 0
           && errno == ENAMETOOLONG;
}

// Steps 13 to 17: the archive named on the command line. The file is opened by the path
// without its "." parts and repeated "/", which names the same file and fits the system's
// length where the "./" parts made it too long; the title is taken from the path as given.
void LoadCommandLineArchive(frmMain &main, FrmSplash &splash, ProgramState &state)
{
    const QString given = state.CommandLineArguments;
    const QString command = pathname::withoutDotParts(given);
    splash.setProgress("Loading archive please wait...");
    state.StartedFromCommandLine = vbTrue;
    main.CommonDialog.FileName = command;
    if (given.contains('/') || given.contains('\\'))
        state.CurrentArchiveTitle = FileNameOf(given);
    main.ShowArchiveStatus();
    if (!FileHasData(command) && !beyondSystemLength(command))
        return;
    state.CurrentArchivePath = command;
    if (main.session().open(command)) {
        splash.setProgress("Archive loaded...");
        main.SetMenusOpenArchive();
    } else {
        splash.setProgress("Loading archive please wait...Error");
        main.ResetToNoArchive();
    }
    main.ReadyLights();
}

void FinishLoad(frmMain &main, FrmSplash &splash)
{
    splash.close();
    main.repaint();
}

}  // namespace

void SetUpApplication()
{
    // Every end of the program is explicit: closing the main window ends the process itself.
    QApplication::setQuitOnLastWindowClosed(false);
    // The entry of an install or the build tree's own, so that windows match their launcher.
    QGuiApplication::setDesktopFileName(OwnDesktopFileName());
}

QString CommandLineOf(const QStringList &arguments)
{
    return arguments.mid(1).join(' ');
}

void MainWindowLoad(frmMain &main, FrmSplash &splash, ProgramState &state)
{
    try {
        splash.setProgress("Loading Temp settings...");
        LoadTempFolder(state);
    } catch (const vb::Error &e) {
        vb::noteSwallowed(__func__);
        // No safe temp folder: nothing could be extracted or added, so the program ends here,
        // after saying why, as an error left unhandled at this step would.
        std::fprintf(stderr, "hoxley: %s\n", e.what());
        splash.close();
        win::MsgBox(QString("Run-time error '%1':\n\n%2").arg(e.number).arg(e.description),
                    win::vbCritical);
        vb::endProcess(1);
        return;
    }
    splash.setProgress("Registering archive types...");
    RegisterArchiveType();
    state.IsCompressed = vbFalse;
    state.IsEncrypted = vbFalse;
    state.IsSwap = vbFalse;
    state.RowOnAdd = vbFalse;
    state.MainWindowLoaded = vbTrue;
    splash.setProgress("Loading menu settings...");
    LoadSettings(state, *main.ListFiles);
    // The eleven columns of ListFiles are made with the list itself.
    main.SetStartPictures();
    main.ReadyLights();
    state.StartedFromCommandLine = vbFalse;
    if (state.CommandLineArguments.isEmpty()) {
        FinishLoad(main, splash);
        return;
    }
    try {
        LoadCommandLineArchive(main, splash, state);
        FinishLoad(main, splash);
    } catch (const vb::Error &e) {
        vb::noteSwallowed(__func__);
        FinishLoad(main, splash);
        if (e.number != vb::errCancel)
            main.ShowMessage("An unknown error occured!", 0, 0);
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        FinishLoad(main, splash);
        main.ShowMessage("An unknown error occured!", 0, 0);
    }
}
