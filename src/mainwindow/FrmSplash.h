#pragma once

#include <QWidget>

class frmMain;
class QLabel;
class QTimer;
struct ProgramState;

// The first window of the program: a picture without title bar with the progress label of the
// main window's load, and the one-shot timer that shows the tip of the day and then the main
// window. The main window is loaded (MainWindowLoad) the first time it is needed.
class FrmSplash : public QWidget {
    Q_OBJECT
public:
    // `anotherInstance`: an earlier instance of the program runs. `timerInterval` is 3,000 ms
    // in the program; tests pass a shorter one.
    FrmSplash(ProgramState &state, frmMain &main, bool anotherInstance,
              int timerInterval = 3000);

    // The splash window's load: shows the splash and starts the timer, or with an empty command
    // line while another instance runs shows the main window at once.
    void Form_Load();

    // The main window, loaded on first use.
    frmMain &mainWindow();
    bool mainWindowLoaded() const { return loaded_; }

    QLabel *lblProgress;
    QTimer *Timer;

    // Sets the label's text, sizes it to the text and repaints it at once.
    void setProgress(const QString &text);

private:
    QRect progressRoom() const;
    void Timer_Timer();

    ProgramState &state_;
    frmMain &main_;
    bool another_;
    bool loaded_ = false;
};
