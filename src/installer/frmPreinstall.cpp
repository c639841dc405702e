/*
 * Shows the pre-install window while the payload of the program's own file is checked and written
 * into a cleared work folder. load prepares the folder, shows the window and then calls extract.
 * extract maps the executable into memory, validates the payload and writes each file, naming it
 * in the status label as it goes.
 */
#include "frmPreinstall.h"
#include "FormLayout.h"

#include "ExtractPayload.h"
#include "Timepause.h"
#include "mFiles.h"
#include "modSelfExtract.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Error.h"

#include <QFile>
#include <QFrame>
#include <QLabel>

using installer::px;

namespace {

QLabel *addLabel(QWidget *parent, const QString &text, int x, int y, int w, int h)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(px(x), px(y), px(w), px(h));
    label->setWordWrap(true);
    return label;
}

QFrame *addBand(QWidget *parent, const QString &colour, int y)
{
    auto *band = new QFrame(parent);
    band->setGeometry(px(120), px(y), px(4815), px(1455));
    band->setStyleSheet("background-color: " + colour + "; color: white;");
    return band;
}

}  // namespace

// A tool window with its close box and without minimise and maximise boxes.
frmPreinstall::frmPreinstall(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    createControls();
}

void frmPreinstall::createControls()
{
    setObjectName("frmPreinstall");
    setWindowTitle("Pre Install");
    ui::exposeAs(this, QAccessible::Window);
    setFixedSize(px(5025), px(3075));
    QFrame *top = addBand(this, "#000080", 120);
    QLabel *title = addLabel(top, "Pre-Install", 120, 120, 4500, 255);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    addLabel(top,
             "This is a pre-install. When you cancel all temp files will be removed from you "
             "computer.",
             120, 480, 4500, 435);
    addLabel(top, "The Installer will now extract your files for easy installing. ", 120, 960,
             4500, 435);
    auto *bottom = new QFrame(this);
    bottom->setGeometry(px(120), px(1560), px(4815), px(1455));
    bottom->setStyleSheet("background-color: #c0c0c0;");
    addLabel(bottom, "Please wait until the Installer popups.", 120, 240, 4500, 255);
    addLabel(this, "Status :", 960, 2400, 720, 255);
    lblfiles_ = addLabel(this, {}, 1680, 2400, 3135, 255);
    lblfiles_->setObjectName("lblfiles");
    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

bool frmPreinstall::load()
{
    try {
        const QString work = setup::WorkFolder();
        // An empty name means no work folder could be claimed; this is treated like a damaged
        // payload.
        if (work.isEmpty())
            throw vb::Error(75, "frmPreinstall", "no work folder");
        // An existing folder is emptied first, so after extract it holds only this payload's
        // files.
        if (!setup::FolderExists(work))
            setup::CreatePath(work + "/");
        else
            setup::EmptyFolder(work + "/");
        // Shown before extraction, so the progress in the status label is visible.
        show();
        if (!extract())
            throw vb::Error(75, "frmPreinstall", "the payload could not be extracted");
        // Keeps the window up for two more seconds after the last file.
        setup::PauseSeconds(2);
        return true;
    } catch (const vb::Error &) {
        win::MsgBox(kDamagedSetupText, win::vbCritical, "Error", this);
        return false;
    }
}

bool frmPreinstall::extract()
{
    QFile own(setup::ownFilePath());
    if (!own.open(QIODevice::ReadOnly) || own.size() <= 0)
        return false;
    // Maps the whole file. fromRawData below wraps the mapping without copying, so file is valid
    // only while own stays open, which lasts until this function returns.
    uchar *mapped = own.map(0, own.size());
    if (!mapped)
        return false;
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), own.size());
    // No value means the payload does not check out, and nothing is written.
    const auto contents = setup::checkPayload(file);
    if (!contents)
        return false;
    return setup::ExtractPayload(file, *contents, setup::WorkFolder(), [this](const QString &n) {
        // repaint draws the name at once, because extraction runs without returning to the event
        // loop.
        lblfiles_->setText("Extracting " + n + "...");
        lblfiles_->repaint();
    });
}
