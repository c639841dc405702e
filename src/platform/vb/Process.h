#pragma once

#include <functional>

// "End the process now": Visual Basic's End. Every end of the program goes through endProcess,
// so tests can see it happen.
namespace vb {

// Ends the process with the exit code: by default flushes the standard streams and leaves at
// once (_exit), running no destructors and no further event. When a test has installed a hook,
// the hook runs instead; a hook may throw (which unwinds the caller) or record and return, in
// which case endProcess returns too and the caller must return at once.
void endProcess(int exitCode = 0);

// Adds a last tidying step (removing a file or folder of this run) that the default end runs,
// the last added first; a normal return from main runs them too. A hook's end runs none.
void atEndProcess(std::function<void()> action);

// Installs the hook (an empty function restores the default) and returns the previous one.
std::function<void(int)> setEndProcessHook(std::function<void(int)> hook);

}  // namespace vb
