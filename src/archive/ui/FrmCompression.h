#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <array>

struct ProgramState;

// Lets the user choose the zlib level of entries added to compressed archives from now on;
// OK sets CompressionLevel and writes it to Settings.ini. The close box changes nothing.
class FrmCompression : public QDialog {
    Q_OBJECT
public:
    explicit FrmCompression(ProgramState &state, QWidget *parent = nullptr);

    QGroupBox *Frame1;
    std::array<QRadioButton *, 6> CmOpt01{};
    QPushButton *OKCmd;

protected:

private:
    void OKCmd_Click();
    ProgramState &state_;
};

// Shows FrmCompression modally.
void ShowFrmCompression(ProgramState &state, QWidget *owner = nullptr);
