#pragma once

#include <QString>

// The lock every reader and writer of an archive holds on the archive file for as long as it
// works on it, so that two running instances take turns: shared to open, list and extract,
// exclusive to create, add and run a batch. An unfinished add's journal is rolled back only
// under the exclusive lock, so never while the add that wrote it is still running.
//
// The lock is an advisory flock on the archive file itself. It belongs to the open file, not
// to the process: a second lock taken on another descriptor of the same file conflicts with the
// first, also in the same process. So a public operation (or a batch) takes it once, and what
// it calls within does not lock again. Nothing ever waits for a lock: an archive in use is
// refused.
namespace kvllock {

enum class Mode { Shared, Exclusive };

enum class Outcome {
    Held,    // the lock is held
    Busy,    // another window holds a lock that conflicts: nothing was locked
    NoFile,  // the file cannot be opened (missing, a folder, ...): nothing to lock
};

class ArchiveLock {
public:
    ArchiveLock() = default;
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock &) = delete;
    ArchiveLock &operator=(const ArchiveLock &) = delete;

    // Locks the file at `path` (a symbolic link's target). With `create`, a missing file is
    // made first (empty, 0666 less the umask), as a new archive is. Any lock held before is
    // released first. The lock is held only on the file the path names once it is locked: a
    // file deleted or replaced between the open and the lock (by another window's delete or
    // rename) is let go, and the path taken again (NoFile when it names nothing now).
    Outcome take(const QString &path, Mode mode, bool create = false);
    // Turns the lock held into the other mode. Busy when that conflicts; the lock is then held
    // in its old mode again when that can be had, else not at all (see held()).
    Outcome change(Mode mode);
    void release();

    bool held() const { return fd_ >= 0 && locked_; }
    Mode mode() const { return mode_; }
    // The locked file, open for reading; -1 when nothing is held.
    int fd() const { return held() ? fd_ : -1; }

private:
    int fd_ = -1;
    bool locked_ = false;
    Mode mode_ = Mode::Shared;
};

// What a second window is told when the archive is in use: the message of an open, and the
// reason an add gives (for "Error, could not add (...) to the archive: <reason>.").
QString busyText(const QString &archivePath);
QString busyReason();

}  // namespace kvllock
