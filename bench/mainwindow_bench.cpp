// Timing program for the main window:
//   mainwindow_bench list <file> [sorted]   KvlOpen into a shown frmMain, until every row is in
//                                           the view; prints "list <seconds> <rows>"
#include "archive/KvlOpen.h"
#include "common/ProgramState.h"
#include "mainwindow/FileListModel.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <chrono>
#include <cstdio>

namespace {

double now()
{
    using namespace std::chrono;
    // Seconds on the steady clock; only the difference of two calls is used.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int list(const char *path, bool sorted)
{
    ProgramState state;
    frmMain window(state);
    window.ListFiles->setSorted(sorted);
    window.show();
    // Handles the first show's events before the clock starts, so only the listing is timed.
    QApplication::processEvents();

    const double t0 = now();
    if (!KvlOpen(state, window, QFile::decodeName(path)))
        return 1;
    // The flush and the event pass are inside the timing, as is the repaint after scrolling to the
    // last rows, which paints at once.
    window.ListFiles->model()->flush();
    QApplication::processEvents();
    window.ListFiles->reportView()->scrollToBottom();
    window.repaint();
    const double t = now() - t0;
    // The row count is read from the view's model, so it counts what reached the view.
    std::printf("list %.6f %d\n", t, window.ListFiles->reportView()->model()->rowCount());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // An offscreen platform is set only when none is given, so a caller can still choose a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QByteArray command = argc > 1 ? argv[1] : "";
    if (command == "list" && (argc == 3 || argc == 4))
        return list(argv[2], argc == 4 && QByteArray(argv[3]) == "sorted");
    std::fprintf(stderr, "usage: mainwindow_bench list <file> [sorted]\n");
    return 2;
}
