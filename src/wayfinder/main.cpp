/*
 * Opens the help window, starting with the search or the contents as the arguments after the
 * program's own name ask.
 */
#include "WayfinderWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WayfinderWindow window(WayfinderWindow::startOf(app.arguments().mid(1)));
    window.show();
    return app.exec();
}
