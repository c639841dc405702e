// Linked into hoxley_bench_program beside the program's own main.cpp: drives the whole program
// as a user would and ends the process once the user's wait is over. HOXLEY_BENCH_DRIVE says
// what to do once the main window has painted its file list:
//   list                 nothing: the listed, painted archive is the end
//   extract-all          Extract All to Directory (the menu item), then the end
//   add-folder:<folder>  Add Directory (the menu item), <folder> chosen in the folder dialog and
//                        its OK clicked; the end is the file list painted after the batch
//   convert:<archive>    File, "&Archive Convertor" (the menu item): <archive> typed into the
//                        Open dialog, Convert, the first type picture and OK, then the progress
//                        window's OK once the conversion is complete; the end is the file list
//                        painted with the converted archive
// The splash window's fixed pause is left out (its timer fires at once). At the end
// "rows <n>" (the list's rows) is written to HOXLEY_BENCH_REPORT and the process ends at once,
// without tearing down its windows; a folder dialog left open by its OK, or an error list shown
// by a batch, ends it with status 1.
#include "archive/ui/FrmConvert.h"
#include "archive/ui/FrmConvertLoader.h"
#include "archive/ui/FrmConvertTo.h"
#include "dialogs/FrmDir.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/FrmSplash.h"
#include "mainwindow/frmMain.h"
#include "platform/dialogs/DirListBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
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
        else if (action_ == "convert")
            answerConverter(watched);
    }

    // Each of the converter's windows is answered once; one shown again ends the run.
    void answerConverter(QObject *watched)
    {
        auto once = [this](QObject *window, const char *name, auto answer) {
            if (answered_.contains(name))
                return end(1);
            answered_ << name;
            QTimer::singleShot(0, window, answer);
        };
        if (auto *open = qobject_cast<QFileDialog *>(watched)) {
            once(open, "open", [this, open] {
                open->findChild<QLineEdit *>("fileNameEdit")->setText(folder_);
                QMetaObject::invokeMethod(open, "accept");
            });
        } else if (auto *converter = qobject_cast<FrmConvert *>(watched)) {
            once(converter, "convert", [converter] { converter->OKCmd->click(); });
        } else if (auto *to = qobject_cast<FrmConvertTo *>(watched)) {
            once(to, "type", [to] {
                to->PicImage_Click(0);
                to->OKCmd->click();
            });
        }
    }

    // The conversion has run: the progress window's OK lists the converted archive.
    void openConverted(frmMain &main)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *loader = qobject_cast<FrmConvertLoader *>(w);
            if (loader && loader->isVisible() && loader->OKCmd->isEnabled()) {
                loader->OKCmd->click();
                phase_ = Phase::Listed;
                main.ListFiles->currentView()->viewport()->update();
                return;
            }
        }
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
        } else if (action_ == "convert") {
            main.Click15_1->trigger();
            openConverted(main);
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
    QStringList answered_;
    frmMain *main_ = nullptr;
    Phase phase_ = Phase::FirstPaint;
};

void installDriver()
{
    qApp->installEventFilter(new ProgramDriver);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installDriver)
