#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

// "About Hoxley": the product and its maker, who the system is registered to and which system
// runs the program, read from the registry (its system view) when the window loads.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    QGroupBox *Frame1;
    QLabel *Label1;
    QLabel *UserName;
    QLabel *Label3;
    QLabel *OsLabel;
    QGroupBox *Frame2;
    QLabel *Image1;
    QLabel *Label2;
    QPushButton *OK;

private:
    void createControls();
    void formLoad();
    void fitRegistrationLines();
};
