#pragma once

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
struct ProgramState;

// "Tip of the Day": one random tip and the "Show tips at startup" setting, which is written to
// Settings.ini whenever the dialog closes. The constructor is the dialog's load: at start-up
// with tips switched off the dialog closes itself there (isLoaded() is then false).
class FrmTips : public QDialog {
    Q_OBJECT
public:
    explicit FrmTips(ProgramState &state, QWidget *parent = nullptr);

    bool isLoaded() const { return loaded_; }

    QLabel *TipBack;
    QLabel *Label1;
    QFrame *Line1;
    QLabel *lblTip;
    QCheckBox *TipChk;
    QPushButton *NextTip;
    QPushButton *CloseCmd;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void formLoad();
    void unload();

    ProgramState &state_;
    bool loaded_ = true;
};
