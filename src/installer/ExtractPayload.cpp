#include "ExtractPayload.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {

namespace {

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 24)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool writeEntry(const QByteArray &file, const payload::Entry &entry, const QString &folder)
{
    const QByteArray target = QFile::encodeName(folder + "/" + QString::fromUtf8(entry.name));
    QByteArray scratch = QFile::encodeName(folder + "/.") + entry.name + ".XXXXXX";
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0644) == 0
                         && writeAll(fd, file.constData() + entry.offset, entry.size);
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(scratch.constData(), target.constData()) == 0)
        return true;
    ::unlink(scratch.constData());
    return false;
}

}  // namespace

QString ownFilePath()
{
    return QStringLiteral("/proc/self/exe");
}

std::optional<payload::Contents> checkPayload(const QByteArray &file)
{
    auto contents = payload::readPayload(file);
    if (!contents || contents->entries.isEmpty())
        return std::nullopt;
    return contents;
}

bool ExtractPayload(const QByteArray &file, const payload::Contents &contents,
                    const QString &folder, const std::function<void(const QString &)> &progress)
{
    for (const payload::Entry &entry : contents.entries) {
        if (progress)
            progress(QString::fromUtf8(entry.name));
        if (!writeEntry(file, entry, folder))
            return false;
    }
    return true;
}

}  // namespace setup
