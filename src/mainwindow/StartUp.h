#pragma once

#include <QString>
#include <QStringList>

class FrmSplash;
class frmMain;
struct ProgramState;

// The main window's load: temp folder, file-type registration, flags, settings, start
// pictures and lights, then the archive named on the command line. Reports its progress in the
// splash window's label and closes the splash window when it ends.
void MainWindowLoad(frmMain &main, FrmSplash &splash, ProgramState &state);

// The application-wide choices of the running program, made once its QApplication exists: its
// windows carry the id of the desktop entry it was started under, and only the program itself
// ends it, never the close of its last window.
void SetUpApplication();

// The command line as the program sees it: its arguments joined by single spaces, unchanged.
QString CommandLineOf(const QStringList &arguments);
