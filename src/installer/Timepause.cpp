/*
 * Waits in short steps while keeping the window event loop running, measuring the pause on the
 * clock's whole seconds.
 */
#include "Timepause.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

namespace setup {

void PauseSeconds(int seconds)
{
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    // A seconds value of 0 or less returns at once.
    while (QDateTime::currentSecsSinceEpoch() - start < seconds) {
        // Events are handled for up to 20 ms, then the thread sleeps 10 ms, so the loop does not
        // spin at full speed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

}  // namespace setup
