#include "common/ProgramState.h"
#include "mainwindow/frmMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Every end of the program is explicit: closing the main window ends the process itself.
    QApplication::setQuitOnLastWindowClosed(false);
    ProgramState state;
    frmMain main(state);
    main.ReadyLights();
    main.show();
    return app.exec();
}
