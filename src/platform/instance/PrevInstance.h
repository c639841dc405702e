#pragma once

#include <QString>

// Whether an earlier instance of the program is running. Every running instance holds an
// exclusive flock on a lock file of its own, "hoxley-<pid>.lock" in $XDG_RUNTIME_DIR/hoxley
// (or in the private temp folder when XDG_RUNTIME_DIR is not set); another instance runs
// exactly when one of the other lock files there is locked. Files left by instances that
// ended are removed on the way.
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
    QString lockFile() const { return path_; }

private:
    int fd_ = -1;
    QString path_;
    bool another_ = false;
};

// The folder of the lock files (created 0700 when missing); empty when none can be had.
QString lockFolder();
// True when a lock file other than `own` in the folder is locked by a running process.
bool otherLockHeld(const QString &folder, const QString &own);

}  // namespace instance
