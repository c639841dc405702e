// Extracts every entry of an archive into a folder through the main window's Extract All with a
// fixed extraction folder, in the real main window, offscreen, and prints
// "extract-all <seconds> <rows>"; with "engine", through the engine's batch alone into a window
// that draws nothing ("extract-engine <seconds> <rows>"), which shows the engine's own share.
// The archive is listed first (not timed).
//   extract_all_bench [engine] <archive> <folder>
#include "BenchWindow.h"

#include "archive/KvlExtract.h"
#include "archive/KvlOpen.h"
#include "common/ProgramState.h"
#include "mainwindow/frmMain.h"
#include "platform/fs/TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

int engineOnly(const QString &archive, const QString &folder)
{
    ProgramState state;
    state.TempFolder = fs::privateTempFolder();
    BenchWindow window;
    if (!KvlOpen(state, window, archive))
        return 1;
    QElapsedTimer clock;
    clock.start();
    KvlExtractBatch batch(state, window, archive);
    for (const ListEntryRow &row : window.rows) {
        if (!batch.extract(kvlsupport::EntryName::fromStored(row.storedName),
                              folder + "/" + row.name))
            return 1;
    }
    std::printf("extract-engine %.3f %d\n", clock.nsecsElapsed() / 1e9, int(window.rows.size()));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && argv[1] == QByteArray("engine"))
        return engineOnly(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    if (argc != 3) {
        std::fprintf(stderr, "usage: extract_all_bench [engine] <archive> <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProgramState state;
    state.TempFolder = fs::privateTempFolder();
    frmMain main(state);
    main.show();
    const QString archive = QFile::decodeName(argv[1]);
    state.CurrentArchiveTitle = "bench.Kvl";
    if (!KvlOpen(state, main, archive)) {
        std::fprintf(stderr, "cannot list %s\n", argv[1]);
        return 1;
    }
    app.processEvents();
    state.ExtractPath = QFile::decodeName(argv[2]);
    state.WarnBeforeExtract = vbFalse;

    QElapsedTimer clock;
    clock.start();
    main.ExtractAll();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("extract-all %.3f %d\n", seconds, main.ListRowCount());
    return 0;
}
