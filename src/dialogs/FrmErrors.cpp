/*
 * Shows the failures that the folder dialog's batches log. AddLine appends a line and shows the
 * whole log again, and Close clears the log, restores the archive's status line and closes the
 * window, which then deletes itself.
 */
#include "FrmErrors.h"

#include "common/MainWindowServices.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Twips.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrmErrors::FrmErrors(MainWindowServices &main, QWidget *owner)
    : QDialog(owner), main_(main)
{
    setObjectName("FrmErrors");
    setWindowTitle("Errors");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Closing deletes the window. FolderDialogs holds it in a QPointer, so the next errorList call
    // makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ui::twipsToPixels(7245), ui::twipsToPixels(3990));

    ErrorMessages = new QPlainTextEdit(this);
    ErrorMessages->setObjectName("ErrorMessages");
    ErrorMessages->setReadOnly(true);
    ErrorMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    ErrorMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ErrorMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui::nameByCaption(ErrorMessages, windowTitle());
    OKCmd = new QPushButton("&Close", this);
    OKCmd->setObjectName("OKCmd");
    OKCmd->setDefault(true);
    connect(OKCmd, &QPushButton::clicked, this, &FrmErrors::OKCmd_Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ErrorMessages);
    layout->addWidget(OKCmd, 0, Qt::AlignRight);

    ui::centreOnScreen(*this);
    main_.SetStatusText("Kordavel Found errors, Loading Log...");
}

void FrmErrors::AddLine(const QString &subject, const QString &reason)
{
    // Each line, the first included, starts with CR LF. ShowLogIfAny shows the window whenever
    // Log() is not empty, so any added line makes it appear.
    log_ += "\r\n" + subject + reason;
    ErrorMessages->setPlainText(log_);
}

void FrmErrors::OKCmd_Click()
{
    // ShowArchiveStatus replaces the status text set by the constructor. done ends the exec
    // started by ShowLogIfAny, and close then deletes the window.
    log_.clear();
    ErrorMessages->clear();
    main_.ShowArchiveStatus();
    done(QDialog::Accepted);
    close();
}
