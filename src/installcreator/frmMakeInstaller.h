#pragma once

#include "installcreator/payload/modMake.h"
#include "platform/dialogs/CommonDialog.h"

#include <QWidget>

class CodeModule;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class cWizardEngine;

// The Install Creator: a four-step wizard (the template and output, the program files and
// dependencies, the program's details) whose Finish writes the setup program. Close hides the
// window with everything kept; the close box ends the program.
class frmMakeInstaller : public QWidget, private SetupWriterWindow {
    Q_OBJECT
public:
    explicit frmMakeInstaller(CodeModule &zipModule, QWidget *parent = nullptr);
    ~frmMakeInstaller() override;

    // The text after the last "/" or "\" of the path, or the whole path when it holds neither.
    QString OnlyFileName(const QString &path) const;

    // The header strip.
    QWidget *Picture1;
    QLabel *Label13, *Label14, *Image2;
    // The panels, in wizard order, and the Done panel above them.
    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4, *Frame5;
    QLabel *Label5;
    QLabel *Label2, *Label3, *Label12, *Image1;
    QLineEdit *Text1, *Text3;
    QPushButton *Command1, *Command4;
    QLabel *Label1, *Label15, *Label16, *Label18;
    QListWidget *lstFiles, *lstdep;
    QPushButton *Command2, *Command6, *Command9, *Command8;
    QLabel *lblProgramname, *lblVersion, *lblName, *Label4, *label17;
    QLineEdit *txtProgramName, *txtVersion, *txtcompany, *txtAbout, *txtexename;
    QLabel *Label10, *Label9;
    // The button row.
    QPushButton *cmdPrev, *cmdNext, *Command3, *Command5;
    // Hidden: the payload list of a build and the welcome text nothing fills.
    QListWidget *lstzip;
    QLineEdit *txtWelcome;
    CommonDialogControl CommonDialog1{this};

    void Command1_Click();
    void Command4_Click();
    void Command2_Click();
    void Command8_Click();
    void Command6_Click();
    void Command9_Click();
    void Command3_Click();
    void Command5_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createHeader();
    void createPanels();
    void createButtons();
    void Form_Load();
    bool chooseFile(const QString &filter, int32_t flags, bool save);
    bool sameNameListed(const QListWidget *list, const QString &name) const;
    void addListed(QListWidget *list, bool dependency);
    bool checksPass();
    bool buildSetup();
    bool zipProgramFiles(const QString &zipPath, const QStringList &files);

    void setCaption(const QString &caption) override;
    void refresh() override;
    void showMessage(const QString &prompt, int flags, const QString &title) override;

    CodeModule &zipModule_;
    cWizardEngine *engine_ = nullptr;
    bool building_ = false;
};
