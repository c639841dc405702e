#include "frmInstaller.h"
#include "frmPreinstall.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    frmPreinstall preinstall;
    if (!preinstall.load())
        return 0;
    frmInstaller installer;
    if (!installer.load())
        return 0;
    installer.show();
    preinstall.close();
    return app.exec();
}
