#include "common/ProgramState.h"
#include "mainwindow/FrmSplash.h"
#include "mainwindow/StartUp.h"
#include "mainwindow/frmMain.h"
#include "platform/instance/PrevInstance.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    // Taken before Qt removes the options it knows: the command line is the archive path whole.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QApplication app(argc, argv);
    // Every end of the program is explicit: closing the main window ends the process itself.
    QApplication::setQuitOnLastWindowClosed(false);
    ProgramState state;
    state.CommandLineArguments = CommandLineOf(arguments);
    const instance::PrevInstance prevInstance;
    frmMain main(state);
    FrmSplash splash(state, main, prevInstance.anotherRunning());
    splash.Form_Load();
    return app.exec();
}
