#include "frmInstaller.h"
#include "frmPreinstall.h"
#include "modSelfExtract.h"
#include "platform/ui/CentredWindows.h"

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
    // Every window and message box of the setup program is centred on the screen.
    ui::keepWindowsCentred(app);
    const int code = run();
    setup::releaseWorkFolder();
    return code;
}
