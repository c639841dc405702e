#pragma once

// The child side of the kill tests (SyscallKill.h): the lines by which a test finds where the
// operation begins among the child's system calls.

#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace hoxtest {

// "go" on a line of its own, just before the operation: the calls before it are the start-up's.
inline void markOperationStart()
{
    std::printf("go\n");
    std::fflush(stdout);
}

// For a test that attaches strace to the running child (runAttached): lets a tracer that is no
// ancestor attach, says "ready" and waits for the test's line. Exits with status 3 when the
// test went away.
inline void awaitTracer()
{
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        _exit(3);
}

}  // namespace hoxtest
