// Runs one GIO look-up in a process of its own:
//   desktop_probe open <file>       prints the shell result code
//   desktop_probe handler <name>    prints the default handler's desktop id
//   desktop_probe register <prog>   registers the archive type for <prog>
#include "platform/desktop/DesktopBridge.h"
#include "platform/desktop/ShellExecute.h"

#include <QString>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString arg = QString::fromLocal8Bit(argv[2]);
    if (!std::strcmp(argv[1], "open"))
        std::printf("%d\n", desktop::shellExecuteOpen(arg));
    else if (!std::strcmp(argv[1], "handler"))
        std::printf("%s\n", desktop::defaultHandlerFor(arg).toUtf8().constData());
    else if (!std::strcmp(argv[1], "register"))
        desktop::registerKvlHandler(arg);
    else
        return 2;
    return 0;
}
