#include "common/ProgramState.h"
#include "common/SettingsFile.h"
#include "common/mdbMsgBox.h"
#include "mainwindow/FrmSplash.h"
#include "mainwindow/StartUp.h"
#include "mainwindow/frmMain.h"
#include "platform/instance/PrevInstance.h"
#include "platform/pathname/PathName.h"
#include "platform/ui/FitLog.h"

#include <QApplication>
#include <QStringList>

namespace {
ProgramState *runningState = nullptr;

// A setting that cannot be kept is said once; the program goes on with the value in use.
void reportSettingsNotSaved(const QString &path)
{
    if (runningState)
        ShowMessage(*runningState, nullptr,
                    "Your settings could not be saved in " + path
                        + ". They will be lost when you close Hoxley.",
                    msgbox::OK, msgbox::IconCaution);
}
}  // namespace

int main(int argc, char **argv)
{
    // Taken before Qt removes the options it knows: the command line is the archive path whole.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << pathname::fromBytes(argv[i]);
    QApplication app(argc, argv);
    SetUpApplication();
    ui::logWindowFitsFromEnvironment();
    ProgramState state;
    runningState = &state;
    settings::setWriteFailureHandler(reportSettingsNotSaved);
    state.CommandLineArguments = CommandLineOf(arguments);
    const instance::PrevInstance prevInstance;
    frmMain main(state);
    FrmSplash splash(state, main, prevInstance.anotherRunning());
    splash.Form_Load();
    return app.exec();
}
