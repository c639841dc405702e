#include "Faults.h"

#include "Error.h"

#include <atomic>
#include <cstdlib>

namespace vb::faults {

namespace {

std::atomic<int> writes{0};
std::atomic<int> reads{0};
std::atomic<int> failWriteAt{0};  // absolute count at which a write fails; 0: none
std::atomic<int> failReadAt{0};

// Only a test build lets a child process be armed through its environment. Read once, through
// a local static rather than std::call_once, whose thread-local state would make every program
// that links this (the Installer template too) need the dynamic loader by name.
void readEnvironment()
{
#ifdef HOXLEY_TEST_HOOKS
    [[maybe_unused]] static const bool read = [] {
        if (const char *w = std::getenv("HOXLEY_FAIL_WRITE"); w && std::atoi(w) > 0)
            failWriteAt = writes + std::atoi(w);
        if (const char *r = std::getenv("HOXLEY_FAIL_READ"); r && std::atoi(r) > 0)
            failReadAt = reads + std::atoi(r);
        return true;
    }();
#endif
}

}  // namespace

void failNthWrite(int n)
{
    readEnvironment();
    failWriteAt = n > 0 ? writes + n : 0;
}

void failNthRead(int n)
{
    readEnvironment();
    failReadAt = n > 0 ? reads + n : 0;
}

void reset()
{
    readEnvironment();
    writes = 0;
    reads = 0;
    failWriteAt = 0;
    failReadAt = 0;
}

int writesSeen() { return writes; }

void beforeWrite(const QString &path)
{
    readEnvironment();
    const int n = ++writes;
    if (n == failWriteAt)
        throw Error(errDiskFull, path, "Disk full");
}

void beforeRead(const QString &path)
{
    readEnvironment();
    const int n = ++reads;
    if (n == failReadAt)
        throw Error(errDeviceIO, path, "Device I/O error");
}

}  // namespace vb::faults
