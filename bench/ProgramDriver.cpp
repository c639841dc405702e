// Linked into hoxley_bench_program beside the program's own main.cpp: drives the whole program
// as a user would and ends the process once the user's wait is over. HOXLEY_BENCH_DRIVE says
// what to do once the main window has painted its file list:
//   list                 nothing: the listed, painted archive is the end
//   extract-all          Extract All to Directory (the menu item), then the end
//   add-folder:<folder>  Add Directory (the menu item), <folder> chosen in the folder dialog and
//                        its OK clicked; the end is the file list painted after the batch
// The splash window's fixed pause is left out (its timer fires at once). At the end
// "rows <n>" (the list's rows) is written to HOXLEY_BENCH_REPORT and the process ends at once,
// without tearing down its windows; a folder dialog left open by its OK, or an error list shown
// by a batch, ends it with status 1.
#include "dialogs/FrmDir.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/FrmSplash.h"
#include "mainwindow/frmMain.h"
#include "platform/dialogs/DirListBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

class ProgramDriver : public QObject {
public:
    ProgramDriver()
    {
        const QString drive = qEnvironmentVariable("HOXLEY_BENCH_DRIVE", "list");
        action_ = drive.section(':', 0, 0);
        folder_ = drive.section(':', 1);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            shown(watched);
        else if (event->type() == QEvent::Paint && phase_ != Phase::Acting)
            painted(watched);
        return false;
    }

private:
    enum class Phase { FirstPaint, Acting, Listed };

    void shown(QObject *watched)
    {
        if (auto *splash = qobject_cast<FrmSplash *>(watched))
            splash->Timer->setInterval(0);
        else if (auto *dialog = qobject_cast<FrmDir *>(watched))
            QTimer::singleShot(0, dialog, [this, dialog] { chooseFolder(dialog); });
        else if (watched->objectName() == "FrmErrors")
            end(1);
    }

    void painted(QObject *watched)
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *main = widget ? qobject_cast<frmMain *>(widget->window()) : nullptr;
        if (!main || widget != main->ListFiles->currentView()->viewport())
            return;
        main_ = main;
        if (phase_ == Phase::Listed || action_ == "list") {
            // The paint ends before the posted call runs.
            QTimer::singleShot(0, main, [this] { end(0); });
            phase_ = Phase::Acting;
            return;
        }
        phase_ = Phase::Acting;
        QTimer::singleShot(0, main, [this, main] { act(*main); });
    }

    void act(frmMain &main)
    {
        if (action_ == "extract-all") {
            main.Click19->trigger();
            end(0);
        } else if (action_ == "add-folder") {
            main.Click17->trigger();
            phase_ = Phase::Listed;
            main.ListFiles->currentView()->viewport()->update();
        } else {
            std::fprintf(stderr, "HOXLEY_BENCH_DRIVE: unknown action %s\n",
                         qPrintable(action_));
            end(2);
        }
    }

    void chooseFolder(FrmDir *dialog)
    {
        dialog->DirS->setPath(folder_);
        dialog->OK->click();
        // A batch that ends closes the dialog; one that could not start leaves it open.
        if (dialog->isVisible())
            end(1);
    }

    void end(int status)
    {
        const QByteArray report = qgetenv("HOXLEY_BENCH_REPORT");
        if (!report.isEmpty()) {
            if (std::FILE *f = std::fopen(report.constData(), "w")) {
                std::fprintf(f, "rows %d\n", main_ ? main_->ListRowCount() : -1);
                std::fclose(f);
            }
        }
        std::fflush(nullptr);
        std::_Exit(status);
    }

    QString action_, folder_;
    frmMain *main_ = nullptr;
    Phase phase_ = Phase::FirstPaint;
};

void installDriver()
{
    qApp->installEventFilter(new ProgramDriver);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installDriver)
