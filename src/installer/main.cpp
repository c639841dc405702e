#include "frmInstaller.h"
#include "frmPreinstall.h"
#include "modSelfExtract.h"

#include <QApplication>

namespace {

int run()
{
    frmPreinstall preinstall;
    if (!preinstall.load())
        return 0;
    frmInstaller installer;
    if (!installer.load())
        return 0;
    installer.show();
    preinstall.close();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int code = run();
    setup::releaseWorkFolder();
    return code;
}
