#pragma once

#include <QDialog>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;
struct ProgramState;
class StatusLights;

// The program's own message box. Made anew for every message by ShowMessage, destroyed once a
// button is clicked. Creating it sets the busy lights; a click sets the ready lights and leaves
// the caption's answer code in ProgramState::MessageResult.
class frmMessageBox : public QDialog {
    Q_OBJECT

public:
    frmMessageBox(ProgramState &state, StatusLights *lights);

    // Fills the window for one message (steps 2 to 5 of ShowMessage). The icon must be 0 to 4.
    void fill(const QString &message, int32_t buttons, int32_t icon);
    // True once a button was clicked.
    bool answered() const { return answered_; }

    QPushButton *PctButton[3] = {};  // 0 right (bold), 1 middle, 2 left
    QLabel *lblMessage = nullptr;
    QFrame *Shape1 = nullptr;
    QLabel *imgIcon[4] = {};

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    // Escape and the window manager's close do nothing: only a button ends the box.
    void reject() override {}

private:
    void PctButton_Click(int index);
    void focusLeftmostButton();

    ProgramState &state_;
    StatusLights *lights_;
    bool answered_ = false;
};
