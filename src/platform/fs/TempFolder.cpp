#include "TempFolder.h"

#include "platform/vb/Error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

QString baseFolder()
{
    QString base = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    if (!base.startsWith('/'))
        base = QStringLiteral("/tmp");
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    return base == QLatin1String("/") ? QString() : base;
}

[[noreturn]] void refuse(const QString &folder, const QString &reason)
{
    throw vb::Error(vb::errPathFileAccess, folder,
                    QStringLiteral("Cannot use the temp folder %1: %2").arg(folder, reason));
}

}  // namespace

QString privateTempFolder()
{
    const QString folder = baseFolder() + QStringLiteral("/hoxley-%1").arg(::getuid());
    const QByteArray native = folder.toLocal8Bit();
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        refuse(folder, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        refuse(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        refuse(folder, QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        refuse(folder, QStringLiteral("it is not a folder"));
    if (st.st_uid != ::getuid())
        refuse(folder, QStringLiteral("it belongs to another user"));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        refuse(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return folder + '/';
}

}  // namespace fs
