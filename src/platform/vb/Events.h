#pragma once

#include <functional>

namespace vb {

// DoEvents: handles the pending window and timer events, then returns.
void doEvents();

// PauseSeconds: turns (handling events, never sleeping) until the local clock, read to the whole
// second at the start and on every turn, has moved on by `seconds`. A pause of 2 lasts between
// one and two seconds. A count of 0 or less returns at once.
void pauseSeconds(int seconds);

// The clock pauseSeconds reads: whole seconds of local time. Tests install a fake; an empty
// function puts the real clock back.
void setSecondsClock(std::function<long long()> clock);
long long secondsClock();

}  // namespace vb
