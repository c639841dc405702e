#pragma once

#include "platform/vb/Events.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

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

    // Paints now: the whole window the first time it is shown (and after direct changes), else
    // only the parts whose content changed since they were last painted; the rest of the
    // window already shows what it holds.
    void repaintNow();
    // The step text, the picture or the bar changed (each setter tells).
    void partChanged(QWidget *part);
    // A change made straight to the controls: the next repaintNow paints everything.
    void wholeChanged() { wholePainted_ = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect contentOf(QWidget *part) const;  // what changes when the part's content does

    bool hasPicture_ = false;     // setPicture has run
    qint64 pictureKey_ = 0;       // the cache key of the picture it set
    bool wholePainted_ = false;   // repaintNow painted the shown window whole
    std::vector<QWidget *> changed_;  // parts changed and not painted since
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
    // A batch's many short steps: the shown window is painted at most once every
    // vb::EventPacer::IntervalMs; a change in between is painted by the next paint that is
    // due or by the batch's next turn of events. A step text in between waits outside the
    // label, which takes the last one at that paint. Close ends it.
    void paceRepaints() { paced_ = true; }

private:
    frmBusy &window();
    void paintIfShown(frmBusy &w);
    void paintNow(frmBusy &w);
    void showText(frmBusy &w, const QString &text);
    void takeWaitingText(frmBusy &w);

    bool paced_ = false;
    std::optional<QString> waitingText_;
    vb::EventPacer paints_;
    StatusLights &lights_;
    QPointer<QWidget> mainWindow_;
    QPointer<frmBusy> window_;
};
