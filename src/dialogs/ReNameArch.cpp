/*
 * Dialog that renames the open archive: the constructor builds a current-name box and a new-name
 * box, and Form_Load fills the first from the session's archive title. OK, or Enter in the
 * new-name box, runs OKCmd_Click, which checks the name and passes the new path to renameTo.
 * renameTo copies the archive through archivefile::copyArchive and, in the callback it hands over,
 * moves the session to the new path and title.
 */
#include "ReNameArch.h"

#include "ArchiveFileCopy.h"
#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "common/mdbMsgBox.h"
#include "platform/ui/FitFont.h"
#include "platform/vb/Swallowed.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <exception>

namespace {

// Characters a new name may not hold.
const QString refused = QStringLiteral("\\/:*?<>|\"");

}  // namespace

ReNameArch::ReNameArch(ArchiveSession &session, MainWindowServices &main,
                       QString &dialogFileName, QWidget *owner)
    : ArchiveFileForm(session, main, dialogFileName, owner)
{
    setObjectName("ReNameArch");
    setWindowTitle("Rename Archive (<Archive>)");
    CurName = addBox(0, "Current Name:", 2655, true);
    CurName->setObjectName("CurName");
    NewName = addBox(1, "New Name:", 2655, false);
    NewName->setObjectName("NewName");
    NewName->installEventFilter(this);
    Form_Load();
    ui::fitWindowTexts(*this);
    NewName->setFocus();
}

void ReNameArch::Form_Load()
{
    const QString &title = state_.CurrentArchiveTitle;
    // The current name is the title up to its first dot, so "a.b.kvl" shows "a". A title with no
    // dot leaves the placeholder caption and an empty box.
    const qsizetype dot = title.indexOf('.');
    if (dot >= 0) {
        setWindowTitle("Rename Archive (" + title + ")");
        CurName->setText(title.left(dot));
    }
}

bool ReNameArch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NewName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key is consumed, so Enter does nothing but run OKCmd_Click.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OKCmd_Click();
            return true;
        }
    }
    return ArchiveFileForm::eventFilter(watched, event);
}

void ReNameArch::OKCmd_Click()
{
    try {
        const QString name = NewName->text();
        // An unchanged name closes the dialog without copying anything.
        if (CurName->text() == name) {
            accept();
            return;
        }
        if (name.isEmpty()) {
            showFailure("You must enter a new name for the archive before clicking OK.");
            return;
        }
        const QString &title = state_.CurrentArchiveTitle;
        // The extension comes from the last dot, so "a.b.kvl" renamed to "x" becomes "x.kvl"; a
        // title with no dot gives "x.".
        const qsizetype dot = title.lastIndexOf('.');
        const QString extension = dot < 0 ? QString() : title.mid(dot + 1);
        for (const QChar c : name) {
            if (refused.contains(c)) {
                showFailure("Error, invalid new archive name. Found invalid characters.");
                return;
            }
        }
        const QString source = archivePath();
        const QString newTitle = name + "." + extension;
        renameTo(joinPath(folderPartOf(source), newTitle), newTitle);
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        showFailure("Error, could not Rename file.");
    }
    // Reached after a rename, a failed one or a caught error alike. Only the empty-name and
    // refused-character checks leave the dialog open.
    accept();
}

void ReNameArch::renameTo(const QString &path, const QString &title)
{
    const archivefile::Result result = archivefile::copyArchive(
        archivePath(), path, true, archivefile::askInMessageBox(main_, state_), [&] {
            movedTo(path);
            state_.CurrentArchiveTitle = title;
            main_.ShowArchiveStatus();
        });
    // Another window holding the archive is named as the add names it.
    if (result.outcome == archivefile::Outcome::Failed)
        showFailure(result.refused ? "Error, could not Rename file: " + result.reason + "."
                                   : QString("Error, could not Rename file."));
}
