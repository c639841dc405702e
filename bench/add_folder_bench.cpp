// Adds every file of a folder to a new plain archive through the folder dialog's add-folder
// batch, in the real main window, and prints the seconds the batch took.
//   add_folder_bench <folder> <archive>
#include "archive/KvlWrite.h"
#include "common/ProgramState.h"
#include "dialogs/FrmDir.h"
#include "mainwindow/frmMain.h"
#include "platform/dialogs/DirListBox.h"
#include "platform/fs/TempFolder.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: add_folder_bench <folder> <archive>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString archive = QString::fromLocal8Bit(argv[2]);

    ProgramState state;
    state.TempFolder = fs::privateTempFolder();
    state.ArchiveKey = "QUIVERLY";
    frmMain main(state);
    main.show();
    if (!KvlCreate(state, main, [&] { state.NewArchiveType = 0; }, archive)) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    state.CurrentArchiveTitle = "bench.Hox";

    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        FrmDir *dialog = main.folderDialogs().dialog();
        dialog->DirS->setPath(folder);
        // A failed file would open the error list: close it at once and say so.
        auto *closer = new QTimer(&app);
        QObject::connect(closer, &QTimer::timeout, [&] {
            if (QWidget *m = QApplication::activeModalWidget(); m && m != dialog) {
                std::fprintf(stderr, "the batch logged failures\n");
                for (auto *b : m->findChildren<QAbstractButton *>())
                    b->click();
            }
        });
        closer->start(50);
        clock.start();
        dialog->OK->click();
    });
    state.FolderBrowseTarget = FolderTargetAddFolder;
    main.folderDialogs().Show(main.session(), main, &main, true);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%.3f %d\n", seconds, main.ListRowCount());
    return 0;
}
