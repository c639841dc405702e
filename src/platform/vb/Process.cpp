#include "Process.h"

#include <cstdio>
#include <unistd.h>

namespace vb {

namespace {

std::function<void(int)> &endHook()
{
    static std::function<void(int)> hook;
    return hook;
}

}  // namespace

void endProcess(int exitCode)
{
    if (endHook()) {
        endHook()(exitCode);
        return;
    }
    std::fflush(nullptr);
    ::_exit(exitCode);
}

std::function<void(int)> setEndProcessHook(std::function<void(int)> hook)
{
    std::function<void(int)> previous = std::move(endHook());
    endHook() = std::move(hook);
    return previous;
}

}  // namespace vb
