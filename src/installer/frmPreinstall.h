#pragma once

#include <QWidget>

class QLabel;

// The pre-install window: its load prepares the work folder, checks the payload of the program's
// own file and writes every payload file into the work folder.
class frmPreinstall : public QWidget {
    Q_OBJECT
public:
    explicit frmPreinstall(QWidget *parent = nullptr);

    // The start-up steps. False after the damage message: the program is to end at once.
    bool load();

    QLabel *lblfiles() const { return lblfiles_; }

private:
    QLabel *lblfiles_ = nullptr;

    void createControls();
    bool extract();
};

// The message of a setup program whose payload cannot be read or written.
inline const char kDamagedSetupText[] = "This file is damaged or it doesn't include any files.";
