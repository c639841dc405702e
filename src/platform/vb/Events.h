#pragma once

#include <functional>

namespace vb {

// DoEvents: handles the pending window and timer events, then returns.
void doEvents();

// Paces the event handling of a long loop: pending events are handled at most once every
// IntervalMs (the first time at once) and always when the loop says it is its last turn.
class EventPacer {
public:
    static constexpr int IntervalMs = 40;

    // True when IntervalMs have passed since it last said so, or the first time.
    bool due();
    // The clock has just been served (a paint, a turn of events): the next due() waits.
    void served();
    // doEvents() when due() or `last`.
    void doEvents(bool last = false);

private:
    long long last_ = 0;
    bool started_ = false;
};

// The clock of the pacers: milliseconds of a steady clock. Tests install a fake; an empty
// function puts the real clock back.
void setMillisecondsClock(std::function<long long()> clock);
long long millisecondsClock();

// PauseSeconds: turns (handling events, never sleeping) until the local clock, read to the whole
// second at the start and on every turn, has moved on by `seconds`. A pause of 2 lasts between
// one and two seconds. A count of 0 or less returns at once.
void pauseSeconds(int seconds);

// The clock pauseSeconds reads: whole seconds of local time. Tests install a fake; an empty
// function puts the real clock back.
void setSecondsClock(std::function<long long()> clock);
long long secondsClock();

}  // namespace vb
