#pragma once

#include <functional>

// Randomize and Rnd. Rnd is Visual Basic's 24-bit linear congruential generator
// (x := (x * 1140671485 + 12820163) mod 2^24, result x / 2^24, in [0, 1)); Randomize seeds it
// from the clock (Timer, the seconds since midnight) or from a given number; one seed always
// gives the same sequence.
namespace vb {

void randomize();
void randomize(double seed);
// The next number in [0, 1).
double rnd();

// Tests: the clock Randomize reads (seconds since midnight) and a generator that replaces Rnd
// entirely. An empty function restores the built-in one.
void setTimerClock(std::function<double()> clock);
void setRandomGenerator(std::function<double()> generator);
// Seconds since local midnight (VB's Timer), or the installed clock's value.
double timer();

}  // namespace vb
