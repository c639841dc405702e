#include "archive/KvlSupport.h"

#include "common/MainMod.h"
#include "platform/vb/Error.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvlsupport {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

}  // namespace

bool FileHasData(const QString &path)
{
    return ::FileHasData(path);
}

bool TryDeleteFile(const QString &path)
{
    return ::TryDeleteFile(path);
}

void DeleteFileQuiet(const QString &path)
{
    ::DeleteFileQuiet(path);
}

QString FileNameOf(const QString &path)
{
    return ::FileNameOf(path);
}

QString FormatByteSize(int32_t bytes)
{
    return ::FormatByteSize(bytes);
}

bool IsPlainEntryName(const QString &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\\');
}

qint64 FileLength(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

void CreateFreshFile(const QString &path)
{
    const QByteArray name = native(path);
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        throw vb::Error(vb::errPathFileAccess, path, "Path/File access error");
    ::close(fd);
}

}  // namespace kvlsupport
