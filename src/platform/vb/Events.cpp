#include "Events.h"

#include <QCoreApplication>
#include <ctime>

namespace vb {

namespace {

std::function<long long()> &clockHook()
{
    static std::function<long long()> hook;
    return hook;
}

}  // namespace

void doEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void setSecondsClock(std::function<long long()> clock)
{
    clockHook() = std::move(clock);
}

long long secondsClock()
{
    if (clockHook())
        return clockHook()();
    return static_cast<long long>(std::time(nullptr));
}

void pauseSeconds(int seconds)
{
    const long long start = secondsClock();
    while (secondsClock() - start < seconds)
        doEvents();
}

}  // namespace vb
