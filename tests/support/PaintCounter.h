#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace hoxtest {

// Counts the paint events a widget receives for as long as the counter lives: work that runs
// without the event loop shows a change only when it was painted at once.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget *widget, int &count) : widget_(widget), count_(count)
    {
        widget_->installEventFilter(this);
    }
    ~PaintCounter() override
    {
        if (widget_)
            widget_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    QPointer<QWidget> widget_;
    int &count_;
};

}  // namespace hoxtest
