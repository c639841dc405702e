#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The setup window: the program's name, version and company from setupinfo.ini, the install
// folder, and the install sequence behind Install.
class frmInstaller : public QWidget {
    Q_OBJECT
public:
    explicit frmInstaller(QWidget *parent = nullptr);

    // Reads setupinfo.ini of the work folder. False after the damage message.
    bool load();

    // What ends the program (after Cancel, or a failed unpacking); by default the event loop's
    // exit.
    std::function<void()> endProgram;

    // The registration window's wait for each component, when set (tests shorten it).
    int registrationTimeoutMs = 0;

    QLineEdit *txtdirectory() const { return txtdirectory_; }
    QLabel *lblExtract() const { return lblExtract_; }
    QLabel *lblWelcome() const { return lblWelcome_; }
    QLabel *lblcompany() const { return lblcompany_; }
    QPushButton *cmdExtract() const { return cmdExtract_; }
    QPushButton *cmdCancel() const { return cmdCancel_; }

    void installSequence();
    void cancel();
    void about();
    // How a step of the install ended: the install goes on, it stops (the not-completed
    // message follows), or the program is ending.
    enum class StepOutcome { GoOn, Stopped, Ending };
    // The install's unpacking of DummyIns.ZIP of the work folder into the install folder.
    StepOutcome UnzipProgramFiles();

private:
    QLabel *lblWelcome_ = nullptr;
    QLabel *lblcompany_ = nullptr;
    QLabel *lblExtract_ = nullptr;
    QLabel *Label3_ = nullptr;
    QLineEdit *txtdirectory_ = nullptr;
    QPushButton *cmdExtract_ = nullptr;
    QPushButton *cmdCancel_ = nullptr;
    QPushButton *cmdAbout_ = nullptr;
    QPushButton *Command1_ = nullptr;

    void createControls();
    QString setupInfoFile() const;
    bool prepareFolder(const QString &folder);
    bool copyComponents();
    void installStopped();
    void showRegistration();
    void finishInstall();
    int message(const QString &prompt, int flags = 0, const QString &title = "Installer");
};

// The setup window's foot line: who made the setup program, and where to find it.
inline const char kCreatedWithText[] =
    "Installer created with Hoxley - https://hoxley.example.org/";

// The last message of an install that stopped at a failed step.
inline const char kInstallNotCompletedText[] =
    "The installation did not complete. Press Cancel to remove the temp files.";
