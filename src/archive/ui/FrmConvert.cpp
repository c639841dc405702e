/*
 * Runs the archive converter window: load asks for an old archive through the common dialog and
 * lists its entries, and Convert then walks a fixed order of steps. It makes a fresh work folder,
 * extracts every entry into it with progress shown in an FrmConvertLoader window, and lets the
 * user choose the new type. It writes the new archive in the work folder, checks it through
 * NewArchiveHolds and only then copies it over the old file. A failing step brings the converter
 * back modeless with a message, and an exception ends it with an error message. ShowFrmConvert
 * counts both windows and calls `finished` once both are destroyed.
 */
#include "archive/ui/FrmConvert.h"

#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "archive/ui/FrmConvertLoader.h"
#include "archive/ui/FrmConvertTo.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "platform/pathname/PathName.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Twips.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Events.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Random.h"
#include "platform/vb/Swallowed.h"

#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <sys/stat.h>

using ui::twipsRect;
using ui::twipsToPixels;

namespace {

const char *const MaybeCorruptText =
    "The archive you are trying to convert might be corrupt, if the problem continues then "
    "please read the help documents, which you can find in the menu.";
const char *const CannotExtractText =
    "This archive seems to be corrupt and cannot extract old file data.";
const char *const NoArchiveToConvertText = "Error, no archive to convert.";
const char *const NotWrittenText =
    "The new archive could not be written, so the old archive was left as it was.";

}  // namespace

FrmConvert::FrmConvert(ArchiveSession &session, MainWindowServices &main, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Dlg(main.mainWindow()), session_(session), main_(main)
{
    setObjectName("FrmConvert");
    setWindowTitle("Archive Conversion");
    setFixedSize(twipsToPixels(6135), twipsToPixels(3495));

    ListFiles = new QTreeWidget(this);
    ListFiles->setObjectName("ListFiles");
    ListFiles->setGeometry(twipsRect(120, 120, 5895, 2055));
    ListFiles->setRootIsDecorated(false);
    ListFiles->setColumnCount(0);
    ui::nameByCaption(ListFiles, "Files in the archive");
    Label1 = new QLabel("The archive selected for conversion containts the following listed "
                        "files above. Conversion of an archive could take from 10 seconds up "
                        "to 7 minutes depending on the file and archive structure.",
                        this);
    Label1->setGeometry(twipsRect(120, 2280, 5895, 585));
    Label1->setWordWrap(true);
    CmdCancel = new QPushButton("C&ancel", this);
    CmdCancel->setObjectName("CmdCancel");
    CmdCancel->setGeometry(twipsRect(3480, 3000, 1215, 375));
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    OKCmd = new QPushButton("&Convert", this);
    OKCmd->setObjectName("OKCmd");
    OKCmd->setGeometry(twipsRect(4800, 3000, 1215, 375));
    OKCmd->setDefault(true);
    connect(OKCmd, &QPushButton::clicked, this, &FrmConvert::OKCmd_Click);
    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

bool FrmConvert::load()
{
    // The busy lights stay on until the load returns false or, through done, the window closes.
    main_.BusyLights();
    try {
        Dlg.CancelError = true;
        Dlg.FileName.clear();
        try {
            // Any vb::Error from ShowOpen ends the load just as an empty choice does.
            Dlg.ShowOpen();
        } catch (const vb::Error &) {
            vb::noteSwallowed(__func__);
            main_.ReadyLights();
            return false;
        }
        if (Dlg.FileName.isEmpty()) {
            main_.ReadyLights();
            return false;
        }
        conv_.ConvArchivePath = Dlg.FileName;
        // The session's TempFolder is set again on every load, and conv_ is cleared before the new
        // archive is listed.
        session_.state().TempFolder = TempFolderOf(GetTempFolder());
        conv_.clear();
        ListFiles->setHeaderLabels({"Filename", "Size", "Offset"});
        ListFiles->setColumnWidth(0, twipsToPixels(2400));
        ListFiles->setColumnWidth(1, twipsToPixels(2100));
        ListFiles->setColumnWidth(2, twipsToPixels(1300));
        const bool listed = [&] {
            try {
                // When listing throws, the rows read so far are still shown before the exception
                // reaches the outer catch.
                return ListOldArchive(conv_, session_.window(), conv_.ConvArchivePath, listing_);
            } catch (...) {
                fillList();
                throw;
            }
        }();
        fillList();
        // A false listing closes the window without Convert ever being offered.
        if (!listed) {
            showMessage(MaybeCorruptText);
            main_.ReadyLights();
            return false;
        }
    } catch (...) {
        // The window opens with the rows listed so far; Convert will not replace the file.
        vb::noteSwallowed(__func__);
    }
    return true;
}

void FrmConvert::fillList()
{
    ListFiles->clear();
    // The rows go in at once: one insertion into the view, not one per row.
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(listing_.rows.size()));
    for (const OldEntryRow &row : listing_.rows) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, kvlsupport::storedText(row.storedName));
        item->setText(1, QString::number(row.storedSize));
        item->setText(2, QString::number(row.dataPosition));
        items << item;
    }
    ListFiles->addTopLevelItems(items);
}

void FrmConvert::done(int result)
{
    QDialog::done(result);
    main_.ReadyLights();
}

void FrmConvert::showMessage(const QString &message)
{
    main_.ShowMessage(message, mbOk, miError);
}

// The work folder: Conv<n> in this run's scratch folder, made here and new, never one that is
// there.
void FrmConvert::makeWorkFolder()
{
    // Names run from Conv0 to Conv999. mkdir with mode 0700 fails with EEXIST on a taken name, so
    // only a folder this call created is used, and a repeated draw is simply tried again.
    vb::randomize();
    const QString folder = ScratchFolder(session_.state());
    for (int draw = 0; draw < WorkFolderDraws; ++draw) {
        const QString name = QString("Conv%1").arg(int(vb::rnd() * 1000));
        if (::mkdir(pathname::toBytes(folder + name).constData(), 0700) == 0) {
            workFolder_ = folder + name;
            return;
        }
        // Any error other than an existing name stops the drawing at once.
        if (errno != EEXIST)
            break;
    }
    // Reached after WorkFolderDraws taken names or after one other mkdir error.
    throw vb::Error(vb::errPathFileAccess, "FrmConvert", "No work folder can be made");
}

// Extracts every listed entry into the work folder; the names of the files, in list order.
bool FrmConvert::extractAll(QStringList &files)
{
    FrmConvertLoader &loader = *loader_;
    // The bar moves one step per listed entry, and the increments below stop at the maximum.
    loader.setProgressMax(int(listing_.rows.size()));
    loader.setProgressValue(0);
    vb::doEvents();
    // A listing that stopped before the end of the directory left entries behind.
    if (!listing_.complete)
        return false;
    // Two entries whose names match under the lookup's case rule would share one file (and
    // the second would be found as the first).
    QSet<QString> extracted;
    OldEntryExtractor extractor(conv_, session_.state(), session_.window(),
                                conv_.ConvArchivePath);
    // Events at a steady rate, not per entry; always after the last one.
    vb::EventPacer events;
    qsizetype left = listing_.rows.size();
    for (const OldEntryRow &row : listing_.rows) {
        const auto name = kvlsupport::EntryName::fromStored(row.storedName);
        if (extracted.contains(name.lookupKey()))
            return false;
        extracted.insert(name.lookupKey());
        const QString file = workFolder_ + "/" + name.text();
        if (!extractor.extract(name, file))
            return false;
        files << name.text();
        // The size recorded is that of the extracted file, which NewArchiveHolds later checks
        // against the new archive.
        extracted_.push_back({name.text(), QFileInfo(file).size()});
        if (loader_->progressValue() < loader_->progressMax())
            loader_->setProgressValue(loader_->progressValue() + 1);
        loader_->setStep("Checking files...This may take a while.");
        events.doEvents(--left == 0);
    }
    return true;
}

bool FrmConvert::writeNewArchive(const QStringList &files, QString &newArchive)
{
    // The new archive lies inside the work folder, named from that folder with the extension .con,
    // so the old file is untouched until the copy.
    newArchive = workFolder_ + "/" + FileNameOf(workFolder_) + ".con";
    // A false from CreateNewArchive stops the write before the progress window is shown again.
    if (!CreateNewArchive(conv_, session_.state(), newArchive))
        return false;
    loader_->show();
    vb::doEvents();
    loader_->setProgressMax(int(files.size()));
    loader_->setProgressValue(0);
    NewArchiveWriter writer(conv_, session_.state(), newArchive);
    vb::EventPacer events;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        // Each file is added under its bare name, and the first failing add stops the write.
        if (!writer.add(workFolder_ + "/" + file, file))
            return false;
        if (loader_->progressValue() < loader_->progressMax())
            loader_->setProgressValue(loader_->progressValue() + 1);
        events.doEvents(i == files.size() - 1);
    }
    // finish decides the result: even when every add succeeded, a failing finish counts as
    // failure.
    return writer.finish();
}

// The conversion stops with the old archive as it was: the converter window comes back.
void FrmConvert::stopAndComeBack(const QString &message)
{
    showMessage(message);
    // The converter is shown again modeless, so ShowFrmConvert finds it visible and keeps it. The
    // progress window is closed, which deletes it.
    setWindowModality(Qt::NonModal);
    show();
    if (loader_)
        loader_->close();
}

void FrmConvert::OKCmd_Click()
{
    try {
        makeWorkFolder();
        hide();
        loader_ = new FrmConvertLoader(session_, main_, conv_.ConvArchivePath);
        loader_->show();
        // This makes ShowFrmConvert count the progress window too, so `finished` waits for its
        // deletion.
        emit progressWindowShown(loader_);
        QStringList files;
        extracted_.clear();
        if (!extractAll(files))
            return stopAndComeBack(CannotExtractText);
        loader_->setProgressValue(loader_->progressMax());
        // The progress window is hidden while the modal type chooser runs; writeNewArchive shows
        // it again.
        loader_->hide();
        {
            FrmConvertTo chooser(conv_);
            ui::runModal(chooser);
        }
        QString newArchive;
        // The old archive goes only for a new one that the engine reads back whole.
        if (!writeNewArchive(files, newArchive)
            || !NewArchiveHolds(session_.state(), newArchive, extracted_))
            return stopAndComeBack(NotWrittenText);
        loader_->setStep("Copying data to new location...");
        // Files the VB layer holds open are closed before the old archive's file is replaced.
        vb::closeAllFiles();
        ReplaceWithCopy(newArchive, conv_.ConvArchivePath);
        loader_->setStep("File conversion complete");
        loader_->setProgressValue(loader_->progressMax());
        // reject ends the converter and done turns the ready lights on. The progress window stays
        // until its OK is pressed.
        reject();
        loader_->OKCmd->setEnabled(true);
        loader_->OKCmd->setFocus();
        // Its OK is the only way on: the window takes the keyboard, once this window's modal
        // loop has ended (which gives the keyboard back to the main window).
        QTimer::singleShot(0, loader_, [loader = loader_.data()] {
            loader->raise();
            loader->activateWindow();
        });
    } catch (...) {
        vb::noteSwallowed(__func__);
        // Every exception in these steps, including a failure to make the work folder, ends with
        // this message and closes both windows.
        showMessage(NoArchiveToConvertText);
        reject();
        if (loader_)
            loader_->close();
    }
}

void ShowFrmConvert(ArchiveSession &session, MainWindowServices &main, QWidget *owner,
                    std::function<void()> finished)
{
    // Both windows count; `finished` runs when the last of them goes.
    auto open = std::make_shared<int>(1);
    auto gone = [open, finished] {
        if (--*open == 0 && finished)
            finished();
    };
    QPointer<FrmConvert> converter = new FrmConvert(session, main, owner);
    // The destroyed signals are the count's only decrements, so each window must be deleted before
    // `finished` runs.
    QObject::connect(converter, &QObject::destroyed, gone);
    QObject::connect(converter, &FrmConvert::progressWindowShown,
                     [open, gone](FrmConvertLoader *loader) {
        ++*open;
        QObject::connect(loader, &QObject::destroyed, gone);
    });
    try {
        if (converter->load())
            ui::runModal(*converter);
    } catch (...) {
        vb::noteSwallowed(__func__);
    }
    // A converter window shown again after a stopped conversion stays, modeless.
    if (converter && converter->isVisible()) {
        // The window is deleted when it is closed, and that deletion counts it as gone.
        converter->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        // The QPointer is null if the converter was already destroyed, and deleting null does
        // nothing.
        delete converter;
    }
}
