#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The registration window: each component of the work folder is looked up in the system folder,
// its version block read for the company, and its DllRegisterServer run on a worker thread of
// its own while the window waits for it a bounded time. Every result goes to the log Status.
class frmregister : public QWidget {
    Q_OBJECT
public:
    explicit frmregister(QWidget *parent = nullptr);

    // The steps of the load: the list of components, the pause, the registrations.
    void load();

    // How long a registration may take; a worker still running then is left running and its
    // library is never unloaded.
    int timeoutMs = 10000;
    // Run by Close, before the window closes.
    std::function<void()> closed;

    // The log as it was written, line ends included.
    const QString &statusText() const { return statusText_; }
    QPushButton *Command1() const { return Command1_; }
    QLabel *Label3() const { return Label3_; }

    bool ReadVersionInfo(const QString &path);
    void CheckProductVersion(const QString &path);
    void RegisterServer(const QString &path);

private:
    QString CurrentFile;
    QString FileCompany;
    QString FileProductVersion;
    QString statusText_;
    QPlainTextEdit *Status_ = nullptr;
    QLabel *Label3_ = nullptr;
    QPushButton *Command1_ = nullptr;

    void createControls();
    void setStatus(const QString &text);
    void appendStatus(const QString &text);
};
