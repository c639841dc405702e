/*
 * Supplies DoEvents, a millisecond clock for EventPacer and a whole-second clock for pauseSeconds,
 * each replaceable through a function-local static hook. Both due and served record the time in
 * last_, so either one restarts the pacer's interval.
 */
#include "Events.h"

#include <QCoreApplication>
#include <chrono>
#include <ctime>

namespace vb {

namespace {

std::function<long long()> &clockHook()
{
    static std::function<long long()> hook;
    return hook;
}

std::function<long long()> &millisecondsHook()
{
    static std::function<long long()> hook;
    return hook;
}

}  // namespace

void doEvents()
{
    // Without an application object there is no event loop, and nothing happens.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void setMillisecondsClock(std::function<long long()> clock)
{
    millisecondsHook() = std::move(clock);
}

long long millisecondsClock()
{
    if (millisecondsHook())
        return millisecondsHook()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool EventPacer::due()
{
    const long long now = millisecondsClock();
    // With last_ at 1000, a call at 1030 returns false; at 1040 it returns true and sets last_ to
    // 1040.
    if (started_ && now - last_ < IntervalMs)
        return false;
    started_ = true;
    last_ = now;
    return true;
}

void EventPacer::served()
{
    started_ = true;
    last_ = millisecondsClock();
}

void EventPacer::doEvents(bool last)
{
    // due() runs first, so a last turn restarts the interval too.
    if (due() || last)
        vb::doEvents();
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
