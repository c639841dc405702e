#pragma once

#include <QObject>
#include <QPointer>

class splitter;

// The File menu's road to the file splitter: one window at a time, without an owner. The window
// is made afresh when none is open and destroyed when it closes; while it is open, another
// showSplitter() brings it to the front.
class SplitterLauncher : public QObject {
    Q_OBJECT
public:
    explicit SplitterLauncher(QObject *parent = nullptr);
    ~SplitterLauncher() override;

    void showSplitter();
    splitter *window() const;

private:
    QPointer<splitter> window_;
};
