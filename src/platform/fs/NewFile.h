#pragma once

#include <QString>

#include <sys/types.h>

// A file that others look for, or that replaces another, appears whole or not at all: it is
// written in the folder of its final name without any name (O_TMPFILE) where the file system
// allows, else under a unique name ".<name>.XXXXXX" noted in the run's scratch record before it
// is made exclusively (so a killed run's file goes at the next start). Only once it is complete
// and flushed does it take its final name. A file that never took it goes with the object.
namespace fs {

// Gives the unnamed file open as `fd` (made with O_TMPFILE) the name `path`, as linkat(2) does:
// 0, or -1 with errno (EEXIST when the name is taken). The descriptor itself is linked where the
// kernel lets an unprivileged process do so (from Linux 6.10); elsewhere its /proc link is.
int linkUnnamed(int fd, const char *path);

class NewFile {
public:
    // How the permission bits given are taken.
    enum class Bits { Exact, LessUmask };
    // A new file for `target` with the permission bits `mode`: exactly those, or those less
    // the umask (as a file made by open(2) has them). ok() says whether it could be made; errno
    // tells why not.
    NewFile(const QString &target, mode_t mode, Bits bits = Bits::Exact);
    // A nameless file made with O_TMPFILE in the target's folder, its bits already set.
    struct Unnamed {
        int fd;
    };
    // Takes over the nameless file as the new file for `target`.
    NewFile(const QString &target, Unnamed unnamed);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Copies every byte of the open file `from` into it from the offset `at` on, in pieces of
    // 1 MiB (vb::copyFileBytes), each piece one read and one write of the file layer (whose
    // fault seam can make either fail), and returns their number. Raises vb::Error 57 when a
    // read fails, 61 when a write fails.
    qint64 copyFrom(int from, qint64 at = 0);
    // Writes the bytes at the offset `at` as one write of the file layer. Raises vb::Error 61
    // when it fails.
    void writeAt(const QByteArray &bytes, qint64 at);

    // Flushes it and gives it the target's name, which must be free: false (errno EEXIST) when
    // anything is there, which stays as it was. The folder is flushed too: when that fails the
    // name is taken back and the answer is false.
    bool linkInPlace();
    // The same without flushing the file or the folder, for a file that only this run reads
    // back, where a power cut costs the run anyway, or one that takes a name nothing held.
    bool linkUnflushed();
    // Flushes it and renames it over the target, replacing a file or link there (never writing
    // through it), then flushes the folder. False when that fails: the target is then as it was.
    bool replaceTarget();
    // The same for a file whose bytes the caller has already made durable (a flush of the
    // whole file system after a batch of such files were written), flushing neither the file
    // nor the folder: the target holds its old bytes or these at every moment.
    bool replaceFlushedTarget();

private:
    void place(const QString &target);
    bool flush();
    void makeUniquely(const QByteArray &base, mode_t mode);
    bool nameUniquely();
    void forgetName();

    QByteArray target_;
    QByteArray folder_;
    QByteArray named_;  // the unique name while it has one
    quint64 note_ = 0;
    int fd_ = -1;
};

}  // namespace fs
