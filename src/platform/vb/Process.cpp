/*
 * Implements End: endProcess hands the exit code to a test hook if one is set, otherwise runs the
 * actions from atEndProcess, newest first, and leaves through _exit. The first atEndProcess
 * registers the same runner with atexit, so a normal return from main runs them too.
 */
#include "Process.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace vb {

namespace {

std::function<void(int)> &endHook()
{
    static std::function<void(int)> hook;
    return hook;
}

struct EndActions {
    std::mutex mutex;
    std::vector<std::function<void()>> actions;
};

EndActions &endActions()
{
    static EndActions *a = new EndActions;  // outlives every static destructor
    return *a;
}

void runEndActions()
{
    EndActions &a = endActions();
    std::vector<std::function<void()>> actions;
    {
        const std::lock_guard guard(a.mutex);
        // Swapped out under the lock, so actions run unlocked and a second run finds none.
        actions.swap(a.actions);
    }
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        (*it)();
}

}  // namespace

void atEndProcess(std::function<void()> action)
{
    EndActions &a = endActions();
    const std::lock_guard guard(a.mutex);
    static const bool registered = std::atexit(runEndActions) == 0;
    (void)registered;
    a.actions.push_back(std::move(action));
}

void endProcess(int exitCode)
{
    if (endHook()) {
        endHook()(exitCode);
        return;
    }
    runEndActions();
    // _exit skips stdio flushing.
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
