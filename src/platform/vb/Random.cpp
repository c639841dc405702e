#include "Random.h"

#include <QTime>
#include <cstring>
#include <mutex>

namespace vb {

namespace {

std::mutex randomMutex;
constexpr uint32_t initialState = 0x50000;  // VB's seed before any Randomize
uint32_t state = initialState;
std::function<double()> timerHook;
std::function<double()> generatorHook;

}  // namespace

void setTimerClock(std::function<double()> clock)
{
    std::lock_guard lock(randomMutex);
    timerHook = std::move(clock);
}

void setRandomGenerator(std::function<double()> generator)
{
    std::lock_guard lock(randomMutex);
    generatorHook = std::move(generator);
}

double timer()
{
    {
        std::lock_guard lock(randomMutex);
        if (timerHook)
            return timerHook();
    }
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void randomize(double seed)
{
    // As VB: the seed's double bits are folded into the middle 16 bits of the state. The low
    // byte starts afresh too, so one seed always gives the same sequence.
    uint64_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    const uint32_t hi = uint32_t(bits >> 32);
    const uint32_t folded = (hi ^ (hi >> 16)) & 0xFFFF;
    std::lock_guard lock(randomMutex);
    state = (folded << 8) | (initialState & 0xFF);
}

void randomize()
{
    randomize(timer());
}

double rnd()
{
    std::lock_guard lock(randomMutex);
    if (generatorHook)
        return generatorHook();
    state = (state * 1140671485u + 12820163u) & 0xFFFFFF;
    return state / 16777216.0;
}

}  // namespace vb
