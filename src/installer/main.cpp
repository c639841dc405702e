#include "frmPreinstall.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    frmPreinstall preinstall;
    if (!preinstall.load())
        return 0;
    preinstall.close();
    return 0;
}
