#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>

namespace hoxtest {

// A small tmpfs mounted on a folder for as long as the object lives; fill() takes up its room,
// so that every later write into it fails with ENOSPC. Mounting needs root (as CI runs):
// elsewhere isMounted() is false.
class FullTmpfs {
public:
    explicit FullTmpfs(const QString &folder) : folder_(folder)
    {
        QDir().mkpath(folder);
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                           "size=64k") == 0;
    }
    ~FullTmpfs()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    FullTmpfs(const FullTmpfs &) = delete;
    FullTmpfs &operator=(const FullTmpfs &) = delete;

    bool isMounted() const { return mounted_; }

    // Writes ".filler" in the folder until no room is left.
    void fill() const
    {
        QFile filler(folder_ + "/.filler");
        if (!mounted_ || !filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QString folder_;
    bool mounted_ = false;
};

}  // namespace hoxtest
