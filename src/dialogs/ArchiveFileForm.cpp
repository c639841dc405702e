/*
 * Builds the shared dialog that moves or copies the open archive into another folder.
 * ArchiveFileForm lays out, in twips, a sunken frame holding two captioned boxes, with Cancel and
 * OK below it. ArchiveFolderForm fills the first box with the archive's folder, and the folder
 * dialog fills the second. OK joins the chosen folder with the archive's file name and passes both
 * to archivefile::copyArchive, which asks about an existing target through the message box. For a
 * move, the program's path and the dialog file name are updated inside the callback while the lock
 * is still held. Once copyArchive returns, the dialog closes whatever the outcome.
 */
#include "ArchiveFileForm.h"

#include "ArchiveFileCopy.h"
#include "FrmDir.h"
#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "common/mdbMsgBox.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

using ui::twipsRect;

// The height is 2205 twips: the button row starts at 1680 and is 375 tall, and 150 more leaves a
// margin below it.
ArchiveFileForm::ArchiveFileForm(ArchiveSession &session, MainWindowServices &main,
                                 QString &dialogFileName, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      session_(session), state_(session.state()), main_(main), dialogFileName_(dialogFileName)
{
    // 4695 twips wide with the frame; tall enough inside for the buttons' row below the frame.
    setFixedSize(ui::twipsToPixels(4695 - ui::frameAllowanceWidthTwips),
                 ui::twipsToPixels(1680 + 375 + 150));
    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);
    Frame1->setGeometry(twipsRect(240, 240, 4215, 1215));
    FirstLabel = new QLabel(Frame1);
    SecondLabel = new QLabel(Frame1);
    CloseCmd = new QPushButton("&Cancel", this);
    CloseCmd->setObjectName("CloseCmd");
    // Cancel is not auto-default, so Enter goes to OK even while Cancel has the focus.
    CloseCmd->setAutoDefault(false);
    CloseCmd->setGeometry(twipsRect(2640, 1680, 855, 375));
    OKCmd = new QPushButton("&OK", this);
    OKCmd->setObjectName("OKCmd");
    OKCmd->setDefault(true);
    OKCmd->setGeometry(twipsRect(3600, 1680, 855, 375));
    connect(CloseCmd, &QPushButton::clicked, this, &QDialog::reject);
    // The click reaches the subclass's override of the pure virtual OKCmd_Click.
    connect(OKCmd, &QPushButton::clicked, this, [this] { OKCmd_Click(); });
    ui::centreOnScreen(*this);
}

// Row 0 sits at 240 twips and row 1 at 600. The caption is the row's fixed label, placed 30 twips
// below the box's top so the texts line up.
QLineEdit *ArchiveFileForm::addBox(int row, const QString &label, int widthTwips, bool locked)
{
    const int top = row == 0 ? 240 : 600;
    QLabel *caption = row == 0 ? FirstLabel : SecondLabel;
    caption->setText(label);
    caption->setGeometry(twipsRect(90, top + 30, 1335, 255));
    // Both captions are refitted on every call, so after the second call they share one font that
    // fits both texts.
    ui::fitLabelsFont({FirstLabel, SecondLabel});
    auto *box = new QLineEdit(Frame1);
    box->setGeometry(twipsRect(1440, top, widthTwips, 315));
    ui::nameByLabel(box, caption);
    if (locked) {
        box->setReadOnly(true);
        // A read-only box takes the button-face and button-text colours, so it looks locked.
        QPalette colours = box->palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Button));
        colours.setColor(QPalette::Text, colours.color(QPalette::ButtonText));
        box->setPalette(colours);
    }
    return box;
}

// For example, "a.kvl" with /tmp as the current folder becomes the two joined. A path that already
// has a folder part is returned as it is.
QString ArchiveFileForm::archivePath() const
{
    const QString &path = state_.CurrentArchivePath;
    // An empty path stays empty rather than becoming the current folder.
    if (folderPartOf(path).isEmpty() && !path.isEmpty())
        return joinPath(QDir::currentPath(), path);
    return path;
}

// Both strings are held by reference, so the program's path and the main window's dialog name
// change at once.
void ArchiveFileForm::movedTo(const QString &path)
{
    state_.CurrentArchivePath = path;
    dialogFileName_ = path;
}

void ArchiveFileForm::showFailure(const QString &text)
{
    main_.ShowMessage(text, msgbox::OK, msgbox::IconError);
}

// Both boxes are locked, so the new folder can only come through "...". Row 1's box is 2175 twips
// wide: it ends at 1440 + 2175 = 3615, which leaves room for the 375-twip button at 3720 inside
// the 4215-twip frame.
ArchiveFolderForm::ArchiveFolderForm(ArchiveSession &session, MainWindowServices &main,
                                     FolderDialogs &folders, QString &dialogFileName,
                                     QWidget *owner, const Texts &texts, int16_t browseMode,
                                     bool move)
    : ArchiveFileForm(session, main, dialogFileName, owner), folders_(folders), texts_(texts),
      browseMode_(browseMode), move_(move)
{
    CurArchPath = addBox(0, "Current location:", 2655, true);
    CurArchPath->setObjectName("CurArchPath");
    NewArchLoc = addBox(1, texts.secondLabel, 2175, true);
    NewArchLoc->setObjectName("NewArchLoc");
    NBrowse = new QPushButton("...", Frame1);
    NBrowse->setObjectName("NBrowse");
    NBrowse->setAutoDefault(false);
    NBrowse->setGeometry(twipsRect(3720, 600, 375, 375));
    connect(NBrowse, &QPushButton::clicked, this, &ArchiveFolderForm::NBrowse_Click);
    // Form_Load runs before ui::fitWindowTexts, so the title and boxes already hold their texts
    // when fitting happens.
    Form_Load();
    ui::fitWindowTexts(*this);
}

// Splits the archive's path: the folder goes in the first box and the name is kept for OK. The
// title is the caption, the name and ")", e.g. "Copy Archive (" + "a.kvl" + ")".
void ArchiveFolderForm::Form_Load()
{
    const QString path = archivePath();
    CurArchPath->setText(folderPartOf(path));
    archiveName_ = lastPartOf(path);
    setWindowTitle(texts_.caption + archiveName_ + ")");
}

void ArchiveFolderForm::NBrowse_Click()
{
    // FrmDir takes its caption and the action of its OK from FolderBrowseTarget, so the mode is
    // set before it is shown. Modes 6 and 7 fall into its default branch, which writes the chosen
    // folder into NewArchLoc.
    state_.FolderBrowseTarget = browseMode_;
    folders_.Show(session_, main_, this, true, NewArchLoc);
}

void ArchiveFolderForm::OKCmd_Click()
{
    const QString folder = NewArchLoc->text();
    // With no folder chosen, a message is shown and the dialog stays open.
    if (folder.isEmpty()) {
        main_.ShowMessage(texts_.noFolder, msgbox::OK, msgbox::IconInformation);
        return;
    }
    const QString source = archivePath();
    const QString target = joinPath(folder, archiveName_);
    // The callback captures `target` by reference; it stays valid because copyArchive calls the
    // callback before it returns. For a copy the callback does nothing.
    const archivefile::Result result = archivefile::copyArchive(
        source, target, move_, archivefile::askInMessageBox(main_, state_), [&] {
            if (move_)
                movedTo(target);
        });
    // For example: "Error, could not copy the archive to (/x/a.kvl): " followed by the reason.
    // Copied and Declined show nothing.
    if (result.outcome == archivefile::Outcome::Failed)
        showFailure(QString("Error, could not %1 the archive to (%2): %3.")
                        .arg(texts_.verb, target, result.reason));
    // Reached for every outcome, so a failed or declined copy also closes the dialog.
    accept();
}
