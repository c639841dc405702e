// Lists a Kvl archive through the real main window, offscreen, and prints
// "list-frmMain <seconds> <rows>": KvlOpen into frmMain's ListFiles, then the window's pending
// events (layout and painting) handled once.
#include "archive/KvlOpen.h"
#include "common/ProgramState.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QFile>
#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_frmmain_bench <archive>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProgramState state;
    frmMain window(state);
    window.show();
    app.processEvents();

    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    const bool listed = KvlOpen(state, window, QFile::decodeName(argv[1]));
    app.processEvents();
    const double seconds = std::chrono::duration<double>(clock::now() - t0).count();
    if (!listed)
        return 1;
    std::printf("list-frmMain %.6f %d\n", seconds, window.ListRowCount());
    return 0;
}
