#pragma once

#include <QByteArray>
#include <QString>

// Replacing a file so that it holds its old or its new bytes at every moment, and the lock that
// lets writers in several running instances take turns on a file they read, change and write.
namespace fs {

// Permission bits of a replaced file: those of the file it replaces; a new file gets 0666 less
// the umask.
constexpr int kKeepMode = -1;

// The file a write of `path` goes to: the target of a symbolic link, else the path itself.
QString writeTarget(const QString &path);

// An exclusive lock (flock) on "<folder>/.<name>.lock" beside the file (the target of a symbolic
// link), held for as long as the object lives. The folder must exist.
class FileLock {
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool isLocked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes the bytes beside the file (the target of a symbolic link) as a new file (NewFile.h:
// nameless, or under a unique name noted before it is made), flushes them to disk and renames
// them into place. `mode` gives the permission bits, or kKeepMode.
// Returns false when that fails: the file is then as it was and no temporary file is left.
bool replaceFileAtomically(const QString &path, const QByteArray &bytes, int mode = kKeepMode);

}  // namespace fs
