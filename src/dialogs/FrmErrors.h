#pragma once

#include <QDialog>

class MainWindowServices;
class QPlainTextEdit;
class QPushButton;

// The error list of the folder dialog's batches. The log lives only here and is never saved.
class FrmErrors : public QDialog {
    Q_OBJECT
public:
    // Made hidden when a batch logs its first failure; says so in the status line.
    FrmErrors(MainWindowServices &main, QWidget *owner);

    // Appends CR LF, the subject and the reason.
    void AddLine(const QString &subject, const QString &reason);
    QString Log() const { return log_; }

    QPlainTextEdit *ErrorMessages = nullptr;
    QPushButton *OKCmd = nullptr;

public slots:
    // The window has no close box; only "&Close" ends it.
    void reject() override {}

private:
    void OKCmd_Click();

    MainWindowServices &main_;
    QString log_;
};
