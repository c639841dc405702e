#pragma once

#include <QString>

// Whether an earlier instance of the program is running. Every running instance holds a shared
// flock on one file, "instances" in $XDG_RUNTIME_DIR/hoxley (or in the private temp folder when
// XDG_RUNTIME_DIR is not set). A starting instance takes its turn under the lock beside that
// file, tries it exclusively (which succeeds exactly when no running instance holds it) and then
// holds it shared for its whole run; so of instances that start together exactly one is the
// first. Neither file is ever deleted: a flock ends with its process, so what an instance that
// was killed leaves behind counts for nothing.
namespace instance {

class PrevInstance {
public:
    // Takes this instance's lock and looks for the others once. When no lock can be had the
    // instance counts as the only one.
    PrevInstance();
    ~PrevInstance();
    PrevInstance(const PrevInstance &) = delete;
    PrevInstance &operator=(const PrevInstance &) = delete;

    // The answer found when this instance started.
    bool anotherRunning() const { return another_; }

private:
    int fd_ = -1;
    bool another_ = false;
};

// The folder of the lock files (created 0700 when missing); empty when none can be had.
QString lockFolder();

}  // namespace instance
