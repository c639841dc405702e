/*
 * Checks and unpacks the payload that a setup program carries in its own file. checkPayload
 * rejects a payload that readPayload refuses or that has no entries. ExtractPayload then writes
 * each entry in order and stops at the first failure; entries written before that failure stay in
 * place.
 */
#include "ExtractPayload.h"

#include "platform/fs/FdIo.h"
#include "platform/pathname/PathName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {

namespace {

bool writeEntry(const QByteArray &file, const payload::Entry &entry, const QString &folder)
{
    const QByteArray target = pathname::toBytes(folder + "/" + QString::fromUtf8(entry.name));
    // The scratch name is the entry name with a dot in front and six X's that mkostemp replaces.
    // It sits in the same folder, so rename stays on one file system and replaces the target in
    // one step.
    QByteArray scratch = pathname::toBytes(folder + "/.") + entry.name + ".XXXXXX";
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // fchmod sets 0644 because mkostemp creates the file as 0600. A failed close also counts as
    // failure, since close can report write errors.
    const bool written = ::fchmod(fd, 0644) == 0
                         && fs::writeAllAt(fd, file.constData() + entry.offset, entry.size, 0);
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
