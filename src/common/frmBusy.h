#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class ctlProgress;
class StatusLights;

// The busy window every long operation shows: a step text, the archive-type picture and a
// progress bar. Modeless, with no close box; closing it destroys it.
class frmBusy : public QWidget {
    Q_OBJECT
public:
    explicit frmBusy(QWidget *parent = nullptr);

    QLabel *ViewPic1;  // the program's icon until the engine sets the archive-type picture
    QLabel *Label1;
    QLabel *ViewPic2;
    QLabel *lblFile;   // the step text
    ctlProgress *prgFile;

    // Sets ViewPic1's picture.
    void setPicture(const QPixmap &picture);
};

// The busy window as the program reaches it: touching it creates it when it does not exist,
// which sets BusyLights; closing destroys it and brings the main window to the front.
class BusyWindow {
public:
    explicit BusyWindow(StatusLights &lights, QWidget *mainWindow = nullptr);
    ~BusyWindow();
    BusyWindow(const BusyWindow &) = delete;
    BusyWindow &operator=(const BusyWindow &) = delete;

    // The window, created (hidden) when it does not exist yet.
    frmBusy &form();
    bool isLoaded() const { return !window_.isNull(); }
    // Shows it modeless, centred over the main window (or the screen).
    void Show();
    void Close();

    // The touches the archive engine and the commands make.
    void setStepText(const QString &text);
    void setPicture(const QPixmap &picture);
    void setProgressMax(int32_t max);
    void setProgressValue(int32_t value);
    void Repaint();

private:
    StatusLights &lights_;
    QPointer<QWidget> mainWindow_;
    QPointer<frmBusy> window_;
};
